// Glyph sheets: the editable text form of the 8x16 fonts.
//
// A sheet holds the 256 glyphs of code page 437, in any order, each exactly once:
//
//   ; a comment line
//   glyph 41  A          <- "glyph", two hex digits, then anything (a label)
//   ........             <- 16 rows of 8 pixels, top row first:
//   ...##...                '#' is ink, '.' is background
//   ...
//
// Blank lines and lines starting with ';' are skipped; trailing spaces and a
// carriage return are ignored. The compiled member is the 4096-byte font file:
// 16 bytes per code in code order, one byte per row, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fontsheet {

inline constexpr size_t kGlyphCount = 256;
inline constexpr size_t kGlyphRows = 16;
inline constexpr size_t kFontBytes = kGlyphCount * kGlyphRows;

// Compiles sheet text; name is used in messages ("name:line:column: what").
bool CompileText(std::string_view text, const std::string& name, std::vector<uint8_t>& member,
                 std::string& error);

}  // namespace fontsheet
