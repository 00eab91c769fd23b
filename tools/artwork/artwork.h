// Artwork sources: the editable form of BMTHINGS.DAT, the interface artwork.
//
// The source is a short text file naming the palette and every piece, in any
// order, each exactly once; paths are relative to the source file's folder:
//
//   # a comment line
//   palette       palette.txt
//   button 1      pieces/button01.png      <- buttons 1..22
//   bottom-panel  pieces/bottom.png
//   top-panel     pieces/top.png
//   pointer 1     pieces/pointer1.png      <- pointers 1..3
//   slot-empty    pieces/slot_empty.png
//   slot-set      pieces/slot_set.png
//
// The palette file has one entry a line, "index red green blue" with values
// 0..63 and an optional "# comment"; all 256 entries, each once. The pieces
// are PNGs of exactly their fixed size. Each pixel's colour must be one of
// the palette's (compared at 6-bit precision): an indexed PNG whose colour i
// is palette entry i keeps its indices; any other pixel takes the lowest entry
// of its colour. A fully transparent pixel is entry 0.
//
// The member is the palette (768 bytes) followed by the image records
// (width, height as 16-bit little-endian, then the pixels row by row) in the
// fixed order of kPieces: 125,312 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "magazine/artwork_layout.h"

namespace artwork {

struct PieceLayout {
    std::string_view keyword;  // as written in the source
    int number;                // 0 for a piece without a number
    int width;
    int height;
    size_t offset;             // of its image record in the member
};

inline constexpr size_t kPaletteBytes = size_t(magazine::kArtworkPaletteBytes);
inline constexpr size_t kPieceCount = size_t(magazine::kArtworkPieceCount);
inline constexpr size_t kMemberBytes = size_t(magazine::kArtworkBytes);

// The pieces in member order.
const std::array<PieceLayout, kPieceCount>& Pieces();

using Palette = std::array<uint8_t, kPaletteBytes>;

// A parsed source: the palette's path and each piece's path, in member order.
struct Source {
    std::string palettePath;
    std::array<std::string, kPieceCount> piecePaths;
};

// Parse the source text; name is used in messages ("name:line:column: what").
bool ParseSource(std::string_view text, const std::string& name, Source& source, std::string& error);

// Parse the palette text; name is used in messages.
bool ParsePalette(std::string_view text, const std::string& name, Palette& palette, std::string& error);

// Decode the PNG bytes into palette indices, rejecting another size than
// width x height and colours outside the palette; name is used in messages.
bool IndexPng(const std::vector<uint8_t>& png, const std::string& name, const Palette& palette, int width,
              int height, std::vector<uint8_t>& pixels, std::string& error);

}  // namespace artwork

// The `artwork` member kind of bm14pack: the artwork source at sourcePath ->
// BMTHINGS.DAT (messages as the other member kinds give them).
bool CompileArtwork(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error);
