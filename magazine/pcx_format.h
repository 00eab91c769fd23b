// The PCX pictures of the issue as every reader of them takes them: a 128-byte
// header of which only Xmax (offset 8), Ymax (10) and BytesPerLine (66) are
// looked at, all little-endian; then run-length coded pixels, where a byte
// above C0h is a repeat count (byte - C0h) for the byte after it and any other
// byte, C0h included, is one pixel; runs may cross rows. What follows the
// pixels (the palette) each program reads in its own way.
//
// The header reader and the run decoder work on bytes handed in; the sinks
// that put the pixels somewhere stay with their users.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace magazine {

inline constexpr int kPcxHeaderBytes = 128;
inline constexpr int kPcxPaletteBytes = 768;  // the last bytes of a full-screen picture, 8-bit values
// bm14b's start-up pictures fill the 320 x 200 screen of mode 13h at most.
inline constexpr int kSmallPictureWidth = 320, kSmallPictureHeight = 200;

// Pictures beside article text: rows of BytesPerLine pixels, cut into strips
// of 16 rows, pixel v shown in palette entry v + 160; after the pixels a marker
// byte and the red, green, blue of colours 0..70 (entries 160..230).
inline constexpr int kArticlePictureColours = 71;
inline constexpr int kArticlePicturePaletteFirst = 160;
inline constexpr int kArticlePictureMaxWidth = 320;
inline constexpr int kArticlePictureStripRows = 16;

struct PcxHeader {
    uint16_t xmax = 0;
    uint16_t ymax = 0;
    uint16_t bytesPerLine = 0;
};

// Header bytes beyond `size` count as 0.
inline PcxHeader ReadPcxHeader(const uint8_t* bytes, size_t size) {
    auto word = [&](size_t at) -> uint16_t {
        const uint8_t low = at < size ? bytes[at] : 0;
        const uint8_t high = at + 1 < size ? bytes[at + 1] : 0;
        return uint16_t(low | high << 8);
    };
    return PcxHeader{word(8), word(10), word(66)};
}

// The row length a full-screen picture is decoded with: Xmax + 1, raised to
// an even count.
constexpr uint32_t PcxRowLength(uint16_t xmax) {
    const uint32_t width = uint32_t(xmax) + 1;
    return width + (width & 1);
}
constexpr uint32_t PcxHeight(uint16_t ymax) { return uint32_t(ymax) + 1; }

// Decodes the pixel data into rows of `width` pixels, `rows` of them, fed in
// pieces as they are read. Of each row the first `kept` pixels (kept <= width)
// are stored into the row buffer given, the rest are dropped; after each row
// rowDone() is called and returns the buffer for the next row (it may return
// the same one). A repeat goes on into the next row; the rest of a repeat past
// the last pixel is dropped. A count byte at the end of a piece waits for its
// value in the next; at the data's end it is dropped with nothing put.
//
// rowDone may take the count of the piece's bytes not yet taken: a row that
// starts with at least 2 x width of them is finished within the piece (a code
// is at most two bytes and puts at least one pixel), so a caller can decode
// such rows straight to where they are shown and only the others through a
// buffer of its own, and no unfinished row is ever shown.
//
// Most pictures keep whole rows: then a row is decoded in one tight loop that
// never writes past the row.
class PcxRowDecoder {
public:
    PcxRowDecoder(uint32_t width, uint32_t kept, uint32_t rows, uint8_t* row)
        : width_(width), kept_(kept < width ? kept : width), rowsLeft_(width == 0 ? 0 : rows), row_(row) {}

    bool Done() const { return rowsLeft_ == 0; }
    // Pixels put so far, the dropped ones of wide rows included.
    uint64_t PixelsPut() const { return rowsDone_ * uint64_t(width_) + fill_; }

    // Takes bytes of [data, data + size) until the last row is complete or
    // the piece ends; returns how many it took.
    template <typename RowDone>
    size_t Feed(const uint8_t* data, size_t size, RowDone&& rowDone) {
        const uint8_t* p = data;
        const uint8_t* const end = data + size;
        if (pendingCount_ != 0 && p < end && !Done()) {
            const uint32_t count = pendingCount_;
            pendingCount_ = 0;
            ++p;
            Repeat(p[-1], count, rowDone, size_t(end - p));
        }
        while (p < end && !Done()) {
            if (kept_ == width_) {
                // The row from where it stands: literals and repeats inside it.
                uint8_t* out = row_ + fill_;
                uint8_t* const rowEnd = row_ + width_;
                // Away from the row's end and the piece's end no code needs a
                // check of its own: a literal has room, and a repeat that
                // leaves eight pixels of room is put in whole stores of eight.
                while (rowEnd - out >= 8 && end - p >= 8) {
                    const uint8_t code = *p;
                    if (code <= 0xC0) {
                        const size_t room = size_t(rowEnd - out), left = size_t(end - p);
                        const size_t literals = CopyLiterals(p, out, room < left ? room : left);
                        out += literals;
                        p += literals;
                        continue;
                    }
                    const uint32_t count = code - 0xC0u;
                    if (count + 8 > size_t(rowEnd - out)) break;
                    const uint8_t value = p[1];
                    p += 2;
                    const uint64_t eight = value * 0x0101010101010101ull;
                    std::memcpy(out, &eight, 8);
                    if (count > 8) {
                        std::memcpy(out + 8, &eight, 8);
                        if (count > 16) std::memset(out + 16, value, count - 16);
                    }
                    out += count;
                }
                while (out < rowEnd && p < end) {
                    const uint8_t code = *p++;
                    if (code <= 0xC0) {
                        *out++ = code;
                        continue;
                    }
                    const uint32_t count = code - 0xC0u;
                    if (p == end) {
                        pendingCount_ = count;
                        break;
                    }
                    const uint8_t value = *p++;
                    const uint32_t room = uint32_t(rowEnd - out);
                    if (count <= 8 && room >= 8) {
                        // Short repeats, most of them in photo-like pictures, as one
                        // store; the bytes past the repeat are written again later.
                        const uint64_t eight = value * 0x0101010101010101ull;
                        std::memcpy(out, &eight, 8);
                        out += count;
                    } else if (count <= room) {
                        std::memset(out, value, count);
                        out += count;
                    } else {
                        fill_ = uint32_t(out - row_);
                        Repeat(value, count, rowDone, size_t(end - p));  // into the rows after
                        out = nullptr;
                        break;
                    }
                }
                if (out == nullptr) continue;
                fill_ = uint32_t(out - row_);
                if (fill_ == width_) EndRow(rowDone, size_t(end - p));
            } else {
                const uint8_t code = *p++;
                if (code <= 0xC0) {
                    Repeat(code, 1, rowDone, size_t(end - p));
                } else if (p == end) {
                    pendingCount_ = code - 0xC0u;
                } else {
                    ++p;
                    Repeat(p[-1], code - 0xC0u, rowDone, size_t(end - p));
                }
            }
        }
        return size_t(p - data);
    }

private:
    // Copies the literals at `from` (bytes up to C0h) to `to`, at most
    // `limit` (8 or more), up to the first count byte; returns how many.
    // Bytes of `to` past them, within `limit`, may be written too.
    static size_t CopyLiterals(const uint8_t* from, uint8_t* to, size_t limit) {
        // Most runs of literals are short: their first eight byte by byte.
        size_t i = 0;
        for (; i < 8; ++i) {
            if (from[i] > 0xC0) return i;
            to[i] = from[i];
        }
        if constexpr (std::endian::native == std::endian::little) {
            // Longer ones (dithered pictures) eight at a time.
            for (; limit - i >= 8; i += 8) {
                uint64_t eight;
                std::memcpy(&eight, from + i, 8);
                std::memcpy(to + i, &eight, 8);
                const uint64_t counts = CountBytes(eight);
                if (counts != 0) return i + size_t(std::countr_zero(counts)) / 8;
            }
        }
        for (; i < limit; ++i) {
            if (from[i] > 0xC0) return i;
            to[i] = from[i];
        }
        return i;
    }

    // Bit 7 of each byte of `eight` that is a count byte (above C0h): its top
    // two bits set and any of its low six.
    static constexpr uint64_t CountBytes(uint64_t eight) {
        constexpr uint64_t kLow6 = 0x3F3F3F3F3F3F3F3Full, kTop = 0x8080808080808080ull;
        const uint64_t topTwo = eight & (eight << 1) & kTop;
        const uint64_t lowSix = ((eight & kLow6) + kLow6) << 1 & kTop;
        return topTwo & lowSix;
    }

    template <typename RowDone>
    void EndRow(RowDone& rowDone, size_t bytesLeft) {
        if constexpr (std::is_invocable_v<RowDone&, size_t>) {
            row_ = rowDone(bytesLeft);
        } else {
            row_ = rowDone();
        }
        fill_ = 0;
        ++rowsDone_;
        --rowsLeft_;
    }

    template <typename RowDone>
    void Repeat(uint8_t value, uint32_t count, RowDone& rowDone, size_t bytesLeft) {
        while (count > 0 && !Done()) {
            const uint32_t take = count < width_ - fill_ ? count : width_ - fill_;
            if (fill_ < kept_) std::memset(row_ + fill_, value, take < kept_ - fill_ ? take : kept_ - fill_);
            fill_ += take;
            count -= take;
            if (fill_ == width_) EndRow(rowDone, bytesLeft);
        }
    }

    uint32_t width_, kept_, rowsLeft_;
    uint8_t* row_;
    uint32_t fill_ = 0;
    uint64_t rowsDone_ = 0;
    uint32_t pendingCount_ = 0;
};

}  // namespace magazine
