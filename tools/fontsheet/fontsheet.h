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

#include "magazine/font_file.h"

namespace fontsheet {

inline constexpr size_t kGlyphCount = size_t(magazine::kGlyphCount);
inline constexpr size_t kGlyphRows = size_t(magazine::kGlyphRows);
inline constexpr size_t kFontBytes = size_t(magazine::kFontBytes);

// Compiles sheet text; name is used in messages ("name:line:column: what").
bool CompileText(std::string_view text, const std::string& name, std::vector<uint8_t>& member,
                 std::string& error);

}  // namespace fontsheet

// The `font` member kind of bm14pack: the glyph sheet at sourcePath -> the
// 4096-byte font (messages as the other member kinds give them).
bool CompileFontSheet(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error);
