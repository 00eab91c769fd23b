// The VESA display driver: a 256-colour VESA mode with two pages of 640 x 400
// (page 0 on scan lines 0-399, page 1 on 400-799), reached through a 64 KB
// window moved in granularity steps, and six primitives on image records.
//
// Addressing: pixel (x, y) of the drawing page is byte
// (y + PageOffset) x BytesPerScanLine + x of video memory.
//
// Clipping: the primitives draw only the part of a rectangle that lies inside
// video memory (columns 0 .. BytesPerScanLine - 1 of scan lines 0 .. the last
// whole line of video memory), so a partly visible image keeps its visible
// pixels in place and nothing is ever written outside video memory. Scan lines
// are absolute: y < 0 on page 1 reaches the bottom of page 0, as the linear
// addressing says. Before the first successful VesaInit nothing is drawn.
#pragma once

#include <cstdint>

#include "gfx/image.h"

namespace bm14 {

struct DisplayDriver {
    uint8_t modeInfo[256] = {};
    uint16_t winGranularity = 0;    // KB
    uint16_t bytesPerScanLine = 0;  // 0 until VesaInit: nothing is drawn
    uint16_t bankTable[256] = {};   // window position of each 64 KB bank
    uint16_t currentBank = 0;
    uint16_t pageOffset = 0;        // 0 or 400
    uint32_t scanLines = 0;         // whole scan lines in video memory
    uint32_t windowMoves = 0;       // how often the window was moved (tests, benchmarks)
};

extern DisplayDriver Display;
// The driver as before the first VesaInit.
void ResetDisplay();

// The names the program uses for the driver's shared state.
inline uint16_t& PageOffset = Display.pageOffset;
inline uint16_t& CurrentBank = Display.currentBank;

inline constexpr uint16_t kVesaMode640x400 = 0x100;
inline constexpr uint16_t kVesaMode640x480 = 0x101;
inline constexpr int kPageLines = 400;

// Sets the VESA mode (clear: let the BIOS clear video memory). 0 on success;
// any other value is a failure that left the driver state unchanged.
uint16_t VesaInit(uint16_t mode, bool clear);
// Back to the 80x25 colour text mode.
void VesaDone();
// Returns at the start of the next vertical retrace.
void WaitRetrace();
// The display starts at pixel x of absolute scan line y (PageOffset not added).
void SetDisplayStart(uint16_t x, uint16_t y);

void PutImage(int x, int y, const uint8_t* image);
// As PutImage, but pixels of value 0 leave the screen's pixel.
void PutImageTransparent(int x, int y, const uint8_t* image);
// Copies the inclusive rectangle into `image` (ImageSize bytes), width and
// height first. Pixels outside video memory read as 0. A rectangle with a
// corner order reversed, or whose record would exceed 65,535 bytes, is
// refused: the record is left untouched.
void GetImage(int x1, int y1, int x2, int y2, uint8_t* image);
// (y2 - y1 + 1) x (x2 - x1 + 1) + 4, computed in 16 bits.
uint32_t ImageSize(int x1, int y1, int x2, int y2);
void FillBar(int x1, int y1, int x2, int y2, uint8_t colour);
// Copies `count` whole scan lines from line `from` of the drawing page to
// line `to` of the other page, the part of both within the two pages. The
// linear buffer holds the two pages without the window, which stays where
// it is.
void CopyToOtherPage(int from, int to, int count);
// One palette entry, values 0..63, through the DAC ports.
void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// `count` entries from `first` (wrapping after 255), red, green, blue of each
// in `rgb`, values 0..63, in one write to the DAC ports.
void SetDacColours(uint8_t first, int count, const uint8_t* rgb);
// All 256 palette entries black.
void BlackPalette();

}  // namespace bm14
