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

// The 256 DAC entries as host pixels (0xFFRRGGBB).
void BuildPalette(uint32_t palette[256]);
// The 16 text colours as the attribute controller shows them through the
// DAC (0xFFRRGGBB).
void BuildTextColours(uint32_t colours[16]);
// Palette indices to host pixels.
void ConvertIndexed(const uint8_t* source, int count, const uint32_t palette[256],
                    uint32_t* destination);

// Blink phases by frame count: characters 16 frames on, 16 off; the cursor 8 and 8.
inline constexpr uint64_t kCharacterBlinkFrames = 16, kCursorBlinkFrames = 8;
bool CharactersBlinkVisible(uint64_t frame);
bool CursorBlinkVisible(uint64_t frame);
// Text mode: the cell of the mouse driver's pointer while it is shown.
bool TextPointerCell(int& column, int& row);
// Text mode: the cursor's cell and scan lines while the shape shows one.
bool TextCursorShown(int& column, int& row, int& firstLine, int& lastLine);
// True when the screen's look changes with time alone: a text screen with
// the cursor shown or a blinking cell.
bool ScreenBlinks();
// The first frame after `frame` at which such a screen looks different (the
// cursor's or the characters' next blink phase); kNoBlink when it never does.
inline constexpr uint64_t kNoBlink = UINT64_MAX;
uint64_t NextBlinkFrame(uint64_t frame);
// When a backend next wakes a program that polls with nothing changing (all
// in nanoseconds): at the next frame at first, a few times a second once the
// screen has stayed the same a while, at every frame again while it blinks or
// the printer has lines to hand on. `idleSince` is 0 until the idle polls
// begin and is set then; the backend clears it when something changes.
uint64_t NextIdleWakeUp(uint64_t now, uint64_t nextFrame, uint64_t& idleSince);
// How long the screen stays unchanged before the program counts as idle.
inline constexpr uint64_t kIdleSettle = 1'000'000'000 / 2;

// Everything that decides what RenderScreen shows (mode, DAC, text cells and
// font, cursor and blink phase, pointer cell; the displayed graphics memory
// as a 64-bit hash): two equal snapshots render the same picture.
void SnapshotScreen(std::vector<uint8_t>& out);
// The same comparison without building a new snapshot. stateOnly compares
// the mode, cursor, blink phase and pointer cell but not the memory, font or
// DAC (for when the program cannot have written since the snapshot).
bool ScreenMatchesSnapshot(const std::vector<uint8_t>& snapshot, bool stateOnly = false);
// The next snapshot or comparison hashes the displayed graphics memory anew,
// also where the last hash would still be taken as it is: for the look
// before a sleep that nothing but input ends, so that writes through a
// pointer the program still holds are seen.
void ForgetScreenHash();

// What RenderScreenUpdate drew last, so that it redraws only what changed.
struct ScreenCache {
    bool valid = false, text = false;
    uint32_t colours[16] = {};
    uint8_t font[256 * 16] = {};
    uint32_t cells[80 * 25] = {};
    // Graphics modes: the palette and the displayed indices of the frame
    // drawn last, so that only rows that differ are converted again.
    bool graphicsValid = false;
    int width = 0, height = 0;
    uint32_t palette[256] = {};
    std::vector<uint8_t> indices;
};
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// RenderScreen into a frame that holds the previous picture: in text mode
// only the cells that look different are drawn again, in graphics modes only
// the rows whose indices differ or that show a palette entry that changed
// (the whole frame after a change of size or of many palette entries). Returns the part of the frame that changed (empty when none did).
ScreenRect RenderScreenUpdate(Frame& out, ScreenCache& cache);

// Graphics modes for a window that looks the colours up itself (on a GPU):
// what it was last given, so that it is handed only the rows that changed.
struct IndexCache {
    bool valid = false;
    int width = 0, height = 0;
    uint8_t dac[256][3] = {};  // what `palette` was built from
    uint32_t palette[256] = {};
    // The displayed indices, row after row, from `indicesAt` in `storage`.
    std::vector<uint8_t> storage;
    size_t indicesAt = 0;
    uint8_t* Indices() { return storage.data() + indicesAt; }
};
struct IndexUpdate {
    int width = 0, height = 0;
    bool paletteChanged = false;  // cache.palette is the new one
    // Rows [firstRow, firstRow + rowCount) of cache.Indices() changed (all of
    // them after a change of size or when the cache was not valid).
    int firstRow = 0, rowCount = 0;
};
// Compares the displayed indices and the palette with the cache and brings
// the cache up to date: the band from the first row that differs to the
// last (the rows between them are handed on whether they changed or not).
IndexUpdate IndexedScreenUpdate(IndexCache& cache);

bool WritePng(const std::string& path, const Frame& frame);

// The "VPCDUMP1" screen dump for machine checks (docs/automation.md).
bool WriteDump(const std::string& path);

}  // namespace vpc
