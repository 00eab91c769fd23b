// 256-colour PCX pictures as the readers show them, made from PNG sources.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bm14pack {

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;                // width * height palette indices, row by row
    std::vector<std::array<uint8_t, 3>> palette;  // 8-bit red, green, blue
};

// Reads a PNG. A palette PNG of at most maxColours entries keeps its indices
// and palette as drawn. Any other is taken as colours (transparency laid over
// black) and reduced to at most maxColours: exactly when it has no more, else
// with libimagequant; then the darkest colour becomes index 0 (what the
// readers show beside a picture narrower than the screen).
bool LoadIndexedPng(const std::string& path, int maxColours, IndexedImage& image, std::string& error);
// The same on the bytes of a PNG file.
bool DecodeIndexedPng(const std::vector<uint8_t>& png, int maxColours, IndexedImage& image, std::string& error);

// Encodes a 256-colour PCX: 128-byte header (Xmax = width - 1, Ymax =
// height - 1, BytesPerLine = width made even), run-length rows, the marker
// 0Ch and 768 palette bytes (unused entries black).
std::vector<uint8_t> EncodePcx(const IndexedImage& image);

// A PCX member read the readers' way.
struct PcxPicture {
    int width = 0;         // Xmax + 1
    int height = 0;        // Ymax + 1
    int bytesPerLine = 0;  // the row length of the article-picture strips
    std::vector<uint8_t> pixels;  // bytesPerLine * height, as far as the data reach
    size_t pixelEnd = 0;   // member offset after the last byte used for pixels
    bool complete = false;  // every row was decoded
};
// Decodes rows of `rowLength` pixels (runs may cross rows); false when the
// member is shorter than its header.
bool DecodePcx(const std::vector<uint8_t>& member, int rowLength, PcxPicture& picture);
bool ReadPcxHeader(const std::vector<uint8_t>& member, PcxPicture& picture);

}  // namespace bm14pack
