// The font files of the issue, members "BMCHARS" + n + ".DAT" for n 0..5:
// 256 glyphs of 8 x 16 pixels, 16 bytes each (code k at 16 k), top row first;
// bit 7 of a row byte is the leftmost pixel, a 1 bit is ink. bm14 draws with
// them, bm14b loads them into the character generator, bm14pack writes them.
#pragma once

#include <string>

namespace magazine {

inline constexpr int kFontCount = 6;  // BMCHARS0.DAT .. BMCHARS5.DAT
inline constexpr int kGlyphCount = 256;
inline constexpr int kGlyphRows = 16;
inline constexpr int kFontBytes = kGlyphCount * kGlyphRows;  // 4096
static_assert(kFontBytes == 4096);

// "BMCHARS" + n in decimal + ".DAT".
inline std::string FontMemberName(int n) { return "BMCHARS" + std::to_string(n) + ".DAT"; }

}  // namespace magazine
