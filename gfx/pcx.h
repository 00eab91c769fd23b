// Full-screen PCX pictures from the archive.
//
// A picture member: a 128-byte header (Xmax at 8, Ymax at 10, BytesPerLine at
// 66, little-endian; nothing else is looked at), the run-length coded pixel
// rows, and the 256-colour palette in the member's last 768 bytes (8-bit
// values, shown divided by 4). In the pixel data a byte above C0h is a repeat
// count (byte - C0h) for the byte after it; any other byte, C0h included, is
// one pixel. Runs may cross rows.
//
// Whatever the header claims, nothing is written outside the frame buffer or
// the 640-pixel row buffer:
//   - rows wider than 640 pixels keep their first 640 (x offset 0);
//   - rows below the screen of the mode (200 in 320x200, 480 in 640x480) are
//     decoded but not drawn;
//   - a member that ends early leaves the missing rows as they were and, having
//     nothing after its pixel data, shows no palette (the screen stays black);
//   - the palette is read from the last 768 bytes of the member but never from
//     the pixel data: bytes of it that lie before the end of the pixel data
//     (fewer than 768 bytes follow it) count as 0;
//   - header bytes beyond a member shorter than 128 bytes count as 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "magazine/pcx_format.h"

namespace bm14 {

// The caller's picture mode: 0 none set here yet, 1 320x200 (BIOS mode 13h),
// 2 VESA 100h (640x400), 3 VESA 101h (640x480).
enum PictureModes : uint8_t {
    kPictureNone = 0,
    kPicture320x200 = 1,
    kPicture640x400 = 2,
    kPicture640x480 = 3,
};

inline constexpr int kPcxBlockBytes = 4096;
inline constexpr int kPcxRowPixels = 640;

// The row length of a header's Xmax: Xmax + 1, raised to an even count.
uint32_t PictureWidth(uint16_t xmax);
// The smallest mode that holds a picture of that size.
uint8_t NeededPictureMode(uint32_t width, uint32_t height);
// (screen width - width) div 2, 0 for rows wider than the screen.
int PictureXOffset(uint8_t mode, uint32_t width);

// Shows the member full screen in the smallest mode that holds it (setting
// the mode only when it differs from `mode`, which then holds the new mode),
// waits for a key or, with a mouse, a held left button, drops the waiting
// keys, and leaves the display in its mode with a black palette. A missing
// member ends the program silently; read errors end it with a run-time I/O
// error; a refused VESA mode ends it silently. The pointer must be hidden.
void ShowPicture(std::string_view name, uint8_t& mode);
// The showing part alone: mode, black palette, rows, then the palette; no wait.
void DrawPicture(std::string_view name, uint8_t& mode);

}  // namespace bm14
