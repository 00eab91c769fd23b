// The rows of cells the viewer draws: the plain loop's layout, and the
// vectorised path against it for every code, length and attribute.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "archive/article.h"
#include "textreader/cell_rows.h"

namespace bm14b {
namespace {

TEST(CellRowsTest, CharacterThenAttributeAndBlanksPastTheLength) {
    archive::TextLine line;
    line.text = "Ab";
    line.text.chars[2] = 'x';  // past the length: not shown
    uint8_t attributes[256];
    for (int c = 0; c < 256; ++c) attributes[c] = uint8_t(255 - c);
    const archive::TextLine* lines[] = {&line};
    std::vector<uint8_t> cells(160, 0);
    MakeCellRowsPlain(lines, 1, attributes, cells.data());
    EXPECT_EQ(cells[0], 'A');
    EXPECT_EQ(cells[1], 255 - 'A');
    EXPECT_EQ(cells[2], 'b');
    EXPECT_EQ(cells[3], 255 - 'b');
    for (int column = 2; column < 80; ++column) {
        EXPECT_EQ(cells[size_t(2 * column)], ' ') << column;
        EXPECT_EQ(cells[size_t(2 * column + 1)], 255 - ' ') << column;
    }
}

TEST(CellRowsTest, VectorisedPathMakesThePlainCells) {
    if (!CellRowsVectorised()) GTEST_SKIP() << "this processor takes the plain loop";
    // Every length 0..80; the 81 x 80 bytes, past the lengths too, run
    // through all 256 codes.
    std::vector<archive::TextLine> text(81);
    std::vector<const archive::TextLine*> lines;
    for (int length = 0; length <= 80; ++length) {
        archive::TextLine& line = text[size_t(length)];
        for (int i = 0; i < 80; ++i) line.text.chars[i] = char(uint8_t((length * 80 + i) * 7));
        line.text.length = uint8_t(length);
        lines.push_back(&line);
    }
    const int count = int(lines.size());
    // Every attribute on every code, one table per offset.
    for (int offset = 0; offset < 256; ++offset) {
        uint8_t attributes[256];
        for (int c = 0; c < 256; ++c) attributes[c] = uint8_t(c * 13 + offset);
        std::vector<uint8_t> plain(size_t(count) * 160, 0), fast(size_t(count) * 160, 1);
        MakeCellRowsPlain(lines.data(), count, attributes, plain.data());
        MakeCellRows(lines.data(), count, attributes, fast.data());
        ASSERT_EQ(fast, plain) << "offset " << offset;
    }
}

}  // namespace
}  // namespace bm14b
