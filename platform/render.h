// The screen as a person sees it, and as the program wrote it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vpc {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row-major
};

// 6-bit DAC value to 8 bits: (v << 2) | (v >> 4).
inline uint8_t ExpandDac(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Unscaled: text mode 720x400 (9-dot cells, the 9th column copied from the
// 8th for C0h..DFh, blink by frame count, cursor, the mouse driver's text
// pointer as an inverted cell), mode 13h 320x200, VESA 640x400 / 640x480
// from the display start.
void RenderScreen(Frame& out);

bool WritePng(const std::string& path, const Frame& frame);

// The "VPCDUMP1" screen dump for machine checks (docs/automation.md).
bool WriteDump(const std::string& path);

}  // namespace vpc
