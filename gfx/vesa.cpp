#include "gfx/vesa.h"

#include <algorithm>
#include <cstring>

#include "platform/vpc.h"

namespace bm14 {

DisplayDriver Display;

void ResetDisplay() { Display = DisplayDriver{}; }

namespace {

constexpr uint32_t kBankSize = 65536;

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void SelectBank(uint32_t bank) {
    if (bank == Display.currentBank) return;
    Display.currentBank = uint16_t(bank);
    ++Display.windowMoves;
    vpc::VbeSetWindow(Display.bankTable[bank & 0xFF]);
}

// What the window shows now: the current bank of video memory.
uint8_t* Window(uint8_t* memory) { return memory + size_t(Display.currentBank) * kBankSize; }

// Runs `op`(screen, row, column, count) over the part of the w x h rectangle at
// (x, y) of the drawing page that lies inside video memory, bank by bank.
// row and column count from the rectangle's top-left corner; a row that
// crosses a 64 KB boundary comes in two runs. The window moves when a run
// needs another bank, not in advance when a row ends on a boundary: the same
// pixels, without the move after a call's last row that no data needs.
template <class Op>
void ForEachRun(int x, int y, int w, int h, Op op) {
    const int32_t line = int32_t(Display.bytesPerScanLine);
    if (line == 0 || w <= 0 || h <= 0) return;
    const int64_t top = int64_t(y) + Display.pageOffset;
    const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t(x) + w, line);
    const int64_t first = std::max<int64_t>(top, 0), last = std::min<int64_t>(top + h, Display.scanLines);
    if (left >= right || first >= last) return;
    const int count = int(right - left);
    const int column = int(left - x);
    uint8_t* const memory = vpc::VideoMemory();

    uint32_t address = uint32_t(first) * uint32_t(line) + uint32_t(left);
    for (int64_t scan = first; scan < last; ++scan, address += uint32_t(line)) {
        const int row = int(scan - top);
        uint32_t bank = address / kBankSize, offset = address % kBankSize;
        SelectBank(bank);
        if (offset + uint32_t(count) > kBankSize) {
            const int head = int(kBankSize - offset);
            op(Window(memory) + offset, row, column, head);
            SelectBank(bank + 1);
            op(Window(memory), row, column + head, count - head);
        } else {
            op(Window(memory) + offset, row, column, count);
        }
    }
}

}  // namespace

uint16_t VesaInit(uint16_t mode, bool clear) {
    uint8_t controller[512];
    if (vpc::VbeControllerInfo(controller) != vpc::kVbeOk) return 1;
    if (std::memcmp(controller, "VESA", 4) != 0) return 2;
    uint8_t info[256];
    if (vpc::VbeModeInfo(mode, info) != vpc::kVbeOk) return 3;
    if (vpc::VbeSetMode(clear ? mode : uint16_t(mode | 0x8000)) != vpc::kVbeOk) return 4;

    std::memcpy(Display.modeInfo, info, sizeof info);
    Display.winGranularity = Read16(info + 4);
    Display.bytesPerScanLine = Read16(info + 16);
    for (uint32_t n = 0; n < 256; ++n) {
        Display.bankTable[n] = uint16_t(Display.winGranularity ? n * 64 / Display.winGranularity : n * 64);
    }
    Display.scanLines = Display.bytesPerScanLine ? uint32_t(vpc::kVideoMemorySize / Display.bytesPerScanLine) : 0;
    Display.currentBank = 0;
    Display.pageOffset = 0;
    vpc::VbeSetWindow(0);
    return 0;
}

void VesaDone() { vpc::SetVideoMode(vpc::kModeText); }

void WaitRetrace() { vpc::WaitVerticalRetrace(); }

void SetDisplayStart(uint16_t x, uint16_t y) { vpc::VbeSetDisplayStart(x, y); }

void PutImage(int x, int y, const uint8_t* image) {
    const int w = ImageWidth(image);
    const uint8_t* pixels = ImagePixels(image);
    ForEachRun(x, y, w, ImageHeight(image), [&](uint8_t* screen, int row, int column, int count) {
        std::memcpy(screen, pixels + size_t(row) * w + column, size_t(count));
    });
}

void PutImageTransparent(int x, int y, const uint8_t* image) {
    const int w = ImageWidth(image);
    const uint8_t* pixels = ImagePixels(image);
    ForEachRun(x, y, w, ImageHeight(image), [&](uint8_t* screen, int row, int column, int count) {
        const uint8_t* from = pixels + size_t(row) * w + column;
        // Eight pixels at a time, without a branch on each: a pointer's
        // pixels alternate between set and clear too often to predict.
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kOnes = 0x0101010101010101ull;
        int i = 0;
        for (; i + 8 <= count; i += 8) {
            uint64_t image8, screen8;
            std::memcpy(&image8, from + i, 8);
            std::memcpy(&screen8, screen + i, 8);
            const uint64_t set = (((image8 & kLow7) + kLow7) | image8) & ~kLow7;  // the top bit of each nonzero byte
            const uint64_t keep = ((set >> 7) & kOnes) * 0xFF;
            screen8 = (image8 & keep) | (screen8 & ~keep);
            std::memcpy(screen + i, &screen8, 8);
        }
        for (; i < count; ++i) {
            const uint8_t keep = uint8_t(-int(from[i] != 0));
            screen[i] = uint8_t((from[i] & keep) | (screen[i] & ~keep));
        }
    });
}

void GetImage(int x1, int y1, int x2, int y2, uint8_t* image) {
    const int64_t w = int64_t(x2) - x1 + 1, h = int64_t(y2) - y1 + 1;
    if (w <= 0 || h <= 0 || w * h + kImageHeader > kMaxImageRecord) return;
    SetImageSize(image, uint16_t(w), uint16_t(h));
    uint8_t* pixels = ImagePixels(image);
    std::memset(pixels, 0, size_t(w * h));
    ForEachRun(x1, y1, int(w), int(h), [&](uint8_t* screen, int row, int column, int count) {
        std::memcpy(pixels + size_t(row) * size_t(w) + column, screen, size_t(count));
    });
}

uint32_t ImageSize(int x1, int y1, int x2, int y2) {
    // All in unsigned arithmetic: the same 16-bit result, and no int overflow
    // for any corners (two 16-bit factors alone can overflow an int).
    const uint32_t h = uint16_t(uint32_t(y2) - uint32_t(y1) + 1u), w = uint16_t(uint32_t(x2) - uint32_t(x1) + 1u);
    return uint16_t(h * w + 4u);
}

void FillBar(int x1, int y1, int x2, int y2, uint8_t colour) {
    const int64_t w = int64_t(x2) - x1 + 1, h = int64_t(y2) - y1 + 1;
    if (w <= 0 || h <= 0) return;
    ForEachRun(x1, y1, int(std::min<int64_t>(w, 1 << 20)), int(std::min<int64_t>(h, 1 << 20)),
               [&](uint8_t* screen, int, int, int count) { std::memset(screen, colour, size_t(count)); });
}

void CopyToOtherPage(int from, int to, int count) {
    const int64_t line = Display.bytesPerScanLine;
    const int64_t pages = 2 * kPageLines;
    const int64_t source = int64_t(from) + Display.pageOffset;
    const int64_t target = int64_t(to) + (kPageLines - Display.pageOffset);
    // Clipped so that both ranges lie within the two pages.
    const int64_t skip = std::max<int64_t>({0, -source, -target});
    const int64_t rows = std::min<int64_t>({int64_t(count), pages - source, pages - target}) - skip;
    if (line == 0 || rows <= 0 || size_t(pages * line) > vpc::kVideoMemorySize) return;
    uint8_t* memory = vpc::VideoMemory();
    std::memmove(memory + (target + skip) * line, memory + (source + skip) * line, size_t(rows * line));
}

// No interrupts to disable: the event routine runs only at the platform's poll
// points, never between these four port writes.
void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    vpc::PortOut(0x3C8, index);
    vpc::PortOut(0x3C9, red);
    vpc::PortOut(0x3C9, green);
    vpc::PortOut(0x3C9, blue);
}

void SetDacColours(uint8_t first, int count, const uint8_t* rgb) {
    vpc::PortOut(0x3C8, first);
    vpc::PortOutString(0x3C9, rgb, size_t(count) * 3);
}

void BlackPalette() {
    static const uint8_t black[256 * 3] = {};
    SetDacColours(0, 256, black);
}

}  // namespace bm14
