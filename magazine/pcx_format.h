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

#include <cstddef>
#include <cstdint>

namespace bm14 {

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

// Decodes up to `pixels` pixels. next() gives the next byte of the pixel data
// as 0..255, or a negative value at the data's end; put(value, count) receives
// every run in order, cut so that no more than `pixels` are put in all (the
// rest of a run past the last pixel is dropped). Stops at the last pixel or
// at the data's end, a count byte without its value included. Returns the
// number of pixels put.
template <typename NextByte, typename PutRun>
uint64_t DecodePcxRuns(uint64_t pixels, NextByte&& next, PutRun&& put) {
    uint64_t done = 0;
    while (done < pixels) {
        int code = next();
        if (code < 0) break;
        uint32_t count = 1;
        if (code > 0xC0) {
            count = uint32_t(code - 0xC0);
            code = next();
            if (code < 0) break;
        }
        if (count > pixels - done) count = uint32_t(pixels - done);
        put(uint8_t(code), count);
        done += count;
    }
    return done;
}

}  // namespace bm14
