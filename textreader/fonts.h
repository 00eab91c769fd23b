// Fonts of the issue in the character generator. FontBuffer keeps the font
// read last for the whole run, so every return to text mode can put it back
// without reading the archive again.
#pragma once

#include <cstdint>

#include "magazine/font_file.h"

namespace bm14b {

// FontNumber of the adapter's own glyphs: nothing is installed.
inline constexpr uint8_t kAdapterFont = 0;

extern uint8_t FontBuffer[magazine::kFontBytes];
void ResetFontBuffer();  // all zero, as at start-up

// Reads BMCHARS<n>.DAT of the archive into FontBuffer. A member missing from
// the directory ends the program with exit code 0 and no message; a failure
// to open, seek, read or close, and a member shorter than 4096 bytes, end it
// through the run-time I/O error exit.
void LoadTextFont(uint8_t number);
// 80x25 colour text mode on display page 0, then FontBuffer into the
// character generator: 256 glyphs of 16 rows from code 0, font block 0.
void InstallTextFont();

}  // namespace bm14b
