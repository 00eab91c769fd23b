// Bitmap fonts and graphic text, in the font files of magazine/font_file.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "magazine/font_file.h"

namespace bm14 {

inline constexpr int kMaxTextLength = 255;

extern uint8_t FontTable[magazine::kFontBytes];
void ResetFont();  // an empty (all zero) table

// Reads the font member's first 4096 bytes into FontTable. A missing member
// ends the program (through OpenMember).
void LoadFont(int n);

// Draws up to 255 characters with the top-left of the first cell at (x, y):
// ink in `colour`, the cells' background in colour 0. An empty string draws
// nothing. No wrapping; the display driver clips at the edges.
void DrawText(int x, int y, std::string_view text, uint8_t colour);
// The same without the background: only ink pixels are written.
void DrawTextTransparent(int x, int y, std::string_view text, uint8_t colour);

}  // namespace bm14
