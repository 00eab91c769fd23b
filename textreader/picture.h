// Full-screen pictures of the archive in the 320x200, 256-colour mode.
//
// A member is decoded in chunks of 4096 bytes straight onto the screen, one
// row at a time, while the palette is black, so the picture appears whole.
// Rows are W = Xmax + 1 (made even) pixels, H = Ymax + 1 of them; narrower
// pictures are centred on index 0, shorter ones start at the top. What does
// not fit the screen is cut: of wider rows the first 320 pixels are shown,
// rows below the 200th are decoded but not drawn, and the row buffer keeps at
// most 640 pixels. The palette is the member's last 768 bytes when at least
// that many follow the pixel data; otherwise (a member cut short, or a
// palette that would overlap the pixels) the screen stays black.
#pragma once

#include <cstdint>
#include <string_view>

namespace bm14b {

// Shows the PCX member until a key or the left button, in its colours
// (inColour 1) or in grey (0); a press waits for its release, the waiting
// keys are dropped, the palette is made black and 80x25 text mode set again.
// A member missing from the directory ends the program with exit code 0 and
// no message; a failed read ends it through the run-time I/O error exit.
void ShowPictureVga(std::string_view member, uint8_t inColour);

// The showing part alone: mode 13h, black palette, the rows, the palette.
void DrawPictureVga(std::string_view member, uint8_t inColour);

// One DAC entry through ports 3C8h and 3C9h, values 0..63.
void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// The grey of an 8-bit colour: (red + green + blue) / 3 rounded to nearest.
uint8_t GreyOf(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace bm14b
