#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "magazine/pcx_format.h"

namespace magazine {
namespace {

using Bytes = std::vector<uint8_t>;

// The rule written out plainly: every code in order, a count byte repeating
// the byte after it, all pixels in one flat row-major run, cut at the last.
Bytes ReferencePixels(const Bytes& data, uint32_t width, uint32_t rows) {
    const size_t total = size_t(width) * rows;
    Bytes pixels;
    for (size_t i = 0; i < data.size() && pixels.size() < total; ++i) {
        uint32_t count = 1;
        if (data[i] > 0xC0) {
            if (i + 1 == data.size()) break;  // a count byte without its value
            count = data[i] - 0xC0u;
            ++i;
        }
        for (uint32_t k = 0; k < count && pixels.size() < total; ++k) pixels.push_back(data[i]);
    }
    return pixels;
}

// What the decoder makes of the data fed in pieces of the given sizes (cycled):
// the kept columns of every finished row, and the pixels it says it put.
struct Decoded {
    Bytes keptColumns;
    uint64_t pixelsPut;
    bool done;
};

Decoded Decode(const Bytes& data, uint32_t width, uint32_t kept, uint32_t rows, const std::vector<size_t>& pieces) {
    Bytes row(kept + 1, 0xEE);  // one guard byte past the kept columns
    Decoded out{{}, 0, false};
    PcxRowDecoder decoder(width, kept, rows, row.data());
    auto rowDone = [&] {
        EXPECT_EQ(row[kept], 0xEE) << "a byte written past the kept columns";
        out.keptColumns.insert(out.keptColumns.end(), row.begin(), row.begin() + kept);
        return row.data();
    };
    size_t at = 0, piece = 0;
    while (at < data.size() && !decoder.Done()) {
        const size_t size = std::min(pieces[piece++ % pieces.size()], data.size() - at);
        const size_t taken = decoder.Feed(data.data() + at, size, rowDone);
        EXPECT_TRUE(taken == size || decoder.Done());
        at += taken;
    }
    out.pixelsPut = decoder.PixelsPut();
    out.done = decoder.Done();
    return out;
}

Bytes KeptOf(const Bytes& pixels, uint32_t width, uint32_t kept) {
    Bytes columns;
    for (size_t start = 0; start + width <= pixels.size(); start += width)
        columns.insert(columns.end(), pixels.begin() + long(start), pixels.begin() + long(start + kept));
    return columns;
}

// Codes of every kind: literals (0xC0 included), short repeats and the
// longest, which cross rows of narrow pictures; `literalTenths` of the codes
// are literals (9: long runs of them, as in dithered pictures).
Bytes RandomCodes(std::mt19937& random, size_t count, int literalTenths) {
    Bytes data;
    std::uniform_int_distribution<int> kind(0, 9), byte(0, 255), literal(0, 0xC0), repeat(0xC1, 0xFF);
    for (size_t i = 0; i < count; ++i) {
        const int k = kind(random);
        if (k < literalTenths) {
            data.push_back(uint8_t(literal(random)));
        } else {
            data.push_back(uint8_t(k == 9 ? 0xFF : repeat(random)));
            data.push_back(uint8_t(byte(random)));
        }
    }
    return data;
}

TEST(PcxRowDecoderTest, MatchesThePlainRuleForAnyRowsAndPieces) {
    struct Case {
        uint32_t width, kept, rows;
    };
    const Case cases[] = {{1, 1, 50}, {2, 2, 40}, {5, 5, 30}, {64, 64, 12}, {700, 640, 3}, {9, 4, 20}, {640, 640, 2}};
    const std::vector<std::vector<size_t>> pieceSizes = {{1}, {2}, {3, 1, 7}, {4096}, {5, 64, 1, 1}};
    std::mt19937 random(14);
    for (const Case& c : cases) {
        for (const auto& pieces : pieceSizes) {
            for (int literalTenths : {5, 9}) {
                const size_t codes = size_t(c.width) * c.rows / (literalTenths == 9 ? 1 : 3) + 20;
                const Bytes data = RandomCodes(random, codes, literalTenths);
                // Whole data, and data cut off short (also right after a count byte).
                for (size_t length : {data.size(), data.size() / 2, size_t(1)}) {
                    Bytes cut(data.begin(), data.begin() + long(length));
                    const Bytes reference = ReferencePixels(cut, c.width, c.rows);
                    const Decoded decoded = Decode(cut, c.width, c.kept, c.rows, pieces);
                    SCOPED_TRACE(testing::Message() << "width " << c.width << " kept " << c.kept << " length " << length
                                                    << " first piece " << pieces[0] << " literals " << literalTenths);
                    EXPECT_EQ(decoded.pixelsPut, reference.size());
                    EXPECT_EQ(decoded.done, reference.size() == size_t(c.width) * c.rows);
                    EXPECT_EQ(decoded.keptColumns, KeptOf(reference, c.width, c.kept));
                }
            }
        }
    }
}

TEST(PcxRowDecoderTest, ACountByteAtAPieceEndTakesItsValueFromTheNext) {
    const Bytes data = {0xC3, 0x07, 0x01, 0xC2};  // the last count byte's value comes later
    Bytes row(4, 0);
    std::vector<Bytes> rows;
    PcxRowDecoder decoder(4, 4, 2, row.data());
    auto rowDone = [&] {
        rows.push_back(row);
        return row.data();
    };
    EXPECT_EQ(decoder.Feed(data.data(), data.size(), rowDone), data.size());
    const uint8_t value = 0x09;
    EXPECT_EQ(decoder.Feed(&value, 1, rowDone), 1u);
    EXPECT_EQ(decoder.PixelsPut(), 6u);
    EXPECT_EQ(rows, std::vector<Bytes>({{7, 7, 7, 1}}));
    EXPECT_EQ(row[0], 9);
    EXPECT_EQ(row[1], 9);
}

TEST(PcxRowDecoderTest, StopsAtTheLastPixelAndWithoutRows) {
    Bytes row(2, 0);
    int rowsDone = 0;
    auto rowDone = [&] {
        ++rowsDone;
        return row.data();
    };
    const Bytes data = {0xFF, 0x05, 0x01, 0x02};  // 63 pixels for a 2×2 picture
    PcxRowDecoder decoder(2, 2, 2, row.data());
    EXPECT_EQ(decoder.Feed(data.data(), data.size(), rowDone), 2u);
    EXPECT_TRUE(decoder.Done());
    EXPECT_EQ(decoder.PixelsPut(), 4u);
    EXPECT_EQ(rowsDone, 2);

    PcxRowDecoder empty(0, 0, 200, row.data());
    EXPECT_TRUE(empty.Done());
    EXPECT_EQ(empty.Feed(data.data(), data.size(), rowDone), 0u);
    EXPECT_EQ(rowsDone, 2);
}

}  // namespace
}  // namespace magazine
