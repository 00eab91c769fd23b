// Presents the machine's video state the way a VGA card shows it.
#include "platform/render.h"

#ifndef VPC_NO_PNG
#include <dlfcn.h>
#include <png.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"

namespace vpc {

namespace {

// A text picture is therefore 80 * 9 = 720 by 25 * 16 = 400 pixels.
constexpr int kColumns = 80, kRows = 25, kCellWidth = 9, kCellHeight = 16;

// The attribute controller's palette registers after a mode 3 set: the
// text colour c is shown through DAC entry kTextDacEntry[c].
constexpr uint8_t kTextDacEntry[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// The size is in character cells for text and in pixels for graphics, so text callers must not
// size a pixel buffer with it. A VESA mode other than 0x101 counts as 640x400, any other graphics
// mode as 320x200.
void DisplayedSize(const VideoState& video, int& width, int& height) {
    if (video.biosMode == kModeText) {
        width = kColumns, height = kRows;
    } else if (video.biosMode == kModeVesa) {
        width = 640, height = video.vesaMode == 0x101 ? 480 : 400;
    } else {
        width = 320, height = 200;
    }
}

// Byte offset of the first displayed pixel of a graphics mode.
size_t DisplayStart(const VideoState& video) {
    // Only the VESA mode can scroll; the others show memory from offset 0.
    if (video.biosMode != kModeVesa) return 0;
    // Display start x = 5, y = 2 gives 2 * 640 + 5 = 1285.
    return size_t(video.displayStartY) * 640 + video.displayStartX;
}

// One displayed row of palette indices; pixels past the end of video memory
// read as 0 (a display start near the end of the card).
const uint8_t* DisplayedRow(const VideoState& video, size_t start, int width, int y,
                            uint8_t* scratch) {
    size_t offset = start + size_t(y) * 640;
    if (video.biosMode != kModeVesa) offset = size_t(y) * 320;
    // A row that lies wholly in video memory is returned in place, without a copy. Otherwise the
    // result is `scratch`, which needs room for `width` bytes and is overwritten by the next such
    // row.
    if (offset + width <= kVideoMemorySize) return video.memory + offset;
    for (int x = 0; x < width; ++x) {
        size_t at = offset + x;
        scratch[x] = at < kVideoMemorySize ? video.memory[at] : 0;
    }
    return scratch;
}

}  // namespace

// Builds host pixels as 0xFFRRGGBB, the order WritePng takes apart again. The mask keeps each DAC
// component to its six bits before it is widened.
void BuildPalette(uint32_t palette[256]) {
    const auto& dac = TheMachine().video.dac;
    for (int i = 0; i < 256; ++i) {
        palette[i] = 0xFF000000u | uint32_t(ExpandDac(dac[i][0] & 63)) << 16 |
                     uint32_t(ExpandDac(dac[i][1] & 63)) << 8 | ExpandDac(dac[i][2] & 63);
    }
}

// Text colours go through two tables: colour 6 shows DAC entry 20, so changing entry 20 recolours
// it while entry 6 affects no text colour.
void BuildTextColours(uint32_t colours[16]) {
    uint32_t palette[256];
    BuildPalette(palette);
    for (int c = 0; c < 16; ++c) colours[c] = palette[kTextDacEntry[c]];
}

namespace {

// Two pixels per lookup: the host pixels of every pair of indices, built
// again only when the palette changes (a frame converts 128,000 pairs, the
// table has 65,536).
struct PairTable {
    // The palette `pairs` was built from; it means nothing while `pairs` is empty.
    uint32_t palette[256] = {};
    std::vector<uint64_t> pairs;
    void Prepare(const uint32_t newPalette[256]) {
        if (!pairs.empty() && std::memcmp(palette, newPalette, sizeof palette) == 0) return;
        std::memcpy(palette, newPalette, sizeof palette);
        pairs.resize(65536);
        // On a little-endian host the first pixel is the low byte of the pair. Source bytes 3, 7
        // read as 0x0703, whose entry holds palette[3] in the lower half and palette[7] in the
        // upper, so storing it puts palette[3] first in memory.
        for (int high = 0; high < 256; ++high) {
            uint64_t upper = uint64_t(palette[high]) << 32;
            for (int low = 0; low < 256; ++low) pairs[high << 8 | low] = upper | palette[low];
        }
    }
};

// Counted in pixels: a whole 320x200 picture (64,000) uses the table, a single row never does.
constexpr int kPairTableThreshold = 16384;  // below this a plain lookup is cheaper

}  // namespace

// Large conversions share one static table that Prepare may rebuild, so they must not run on two
// threads at once. The loops hand over through `i`: for 16,390 pixels the table converts 16,384,
// the loop by fours 4 and the last loop 2.
void ConvertIndexed(const uint8_t* source, int count, const uint32_t palette[256],
                    uint32_t* destination) {
    int i = 0;
    // With the other byte order the two pixels of a pair would come out swapped, so such hosts use
    // the plain lookups below.
    if constexpr (std::endian::native == std::endian::little) {
        if (count >= kPairTableThreshold) {
            static PairTable table;
            table.Prepare(palette);
            const uint64_t* pairs = table.pairs.data();
            for (; i + 8 <= count; i += 8) {
                // Copying through memcpy lets source and destination have any alignment.
                uint16_t in[4];
                std::memcpy(in, source + i, sizeof in);
                uint64_t out[4] = {pairs[in[0]], pairs[in[1]], pairs[in[2]], pairs[in[3]]};
                std::memcpy(destination + i, out, sizeof out);
            }
        }
    }
    for (; i + 4 <= count; i += 4) {
        destination[i] = palette[source[i]];
        destination[i + 1] = palette[source[i + 1]];
        destination[i + 2] = palette[source[i + 2]];
        destination[i + 3] = palette[source[i + 3]];
    }
    for (; i < count; ++i) destination[i] = palette[source[i]];
}

bool CharactersBlinkVisible(uint64_t frame) { return (frame / kCharacterBlinkFrames) % 2 == 0; }
bool CursorBlinkVisible(uint64_t frame) { return (frame / kCursorBlinkFrames) % 2 == 0; }

bool ScreenBlinks() { return NextBlinkFrame(0) != kNoBlink; }

uint64_t NextBlinkFrame(uint64_t frame) {
    const VideoState& v = TheMachine().video;
    if (v.biosMode != kModeText) return kNoBlink;
    int column, row, first, last;
    // The cursor's phases are half the characters': its change comes first.
    if (TextCursorShown(column, row, first, last)) return (frame / kCursorBlinkFrames + 1) * kCursorBlinkFrames;
    for (int i = 1; i < kColumns * kRows * 2; i += 2) {
        if (v.textColour[i] & 0x80) return (frame / kCharacterBlinkFrames + 1) * kCharacterBlinkFrames;
    }
    return kNoBlink;
}

uint64_t NextIdleWakeUp(uint64_t now, uint64_t nextFrame, uint64_t& idleSince) {
    constexpr uint64_t kSecond = 1'000'000'000;
    constexpr uint64_t kIdleWake = kSecond / 10;   // then a look this often
    if (idleSince == 0) idleSince = now;
    if (now - idleSince < kIdleSettle || ScreenBlinks() || !TheMachine().printer.pending.empty()) return nextFrame;
    return now + kIdleWake;
}

// May return false with column and row already set to a cell off the screen. RenderText can ignore
// the result because such a cell, like its initial -1, matches none that it draws.
bool TextPointerCell(int& column, int& row) {
    const Machine& m = TheMachine();
    if (m.video.biosMode != kModeText || !m.mouse.present || m.mouse.showCounter != 0) return false;
    // Mouse positions count 8 units per cell both ways: x = 639, y = 199 is column 79, row 24.
    column = m.mouse.x / 8, row = m.mouse.y / 8;
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return false;
    return true;
}

// Reports the cursor whatever its blink phase; callers add CursorBlinkVisible themselves. The
// outputs may be partly written when the result is false.
bool TextCursorShown(int& column, int& row, int& firstLine, int& lastLine) {
    const VideoState& v = TheMachine().video;
    if (v.biosMode != kModeText || (v.cursorStart & 0x20)) return false;
    firstLine = v.cursorStart & 0x1F, lastLine = v.cursorEnd & 0x1F;
    if (firstLine > lastLine || firstLine >= kCellHeight) return false;  // VGA shows none
    if (lastLine >= kCellHeight) lastLine = kCellHeight - 1;
    column = v.cursorColumn, row = v.cursorRow;
    return column < kColumns && row < kRows;
}

// Draws the text screen; with a cache, only the cells whose look changed
// since the cache was filled, widening `dirty` over them.
static void RenderText(Frame& out, ScreenCache* cache, ScreenRect* dirty) {
    const Machine& m = TheMachine();
    const VideoState& v = m.video;
    // Checked before the resize: the cells skipped below rely on pixels of the previous picture,
    // which a frame of another size does not hold.
    bool sized = out.width == kColumns * kCellWidth && out.height == kRows * kCellHeight &&
                 out.pixels.size() == size_t(out.width) * out.height;
    out.width = kColumns * kCellWidth, out.height = kRows * kCellHeight;
    out.pixels.resize(size_t(out.width) * out.height);

    uint32_t colours[16];
    BuildTextColours(colours);

    // Colours and font affect every cell but are not part of a cell's `look`, so a change in
    // either forces a full redraw.
    bool all = !cache || !cache->valid || !sized || !cache->text ||
               std::memcmp(cache->colours, colours, sizeof colours) != 0 ||
               std::memcmp(cache->font, v.font, sizeof v.font) != 0;
    if (cache) {
        if (all) {
            std::memcpy(cache->colours, colours, sizeof colours);
            std::memcpy(cache->font, v.font, sizeof v.font);
        }
        // Set before the cells are filled: when the cache was not valid, `all` makes the loop
        // below store every cell.
        cache->valid = true;
        cache->text = true;
    }

    const bool blinkOn = CharactersBlinkVisible(m.frameCount);
    int pointerColumn = -1, pointerRow = -1;
    TextPointerCell(pointerColumn, pointerRow);
    int cursorColumn = -1, cursorRow = -1, cursorFirst = 0, cursorLast = -1;
    if (!TextCursorShown(cursorColumn, cursorRow, cursorFirst, cursorLast) ||
        !CursorBlinkVisible(m.frameCount)) {
        // -1 matches no cell, which also discards a position left by a false result.
        cursorColumn = cursorRow = -1;
    }

    // The bounds start inside out, so the first changed cell sets all four and right < 0 means
    // that nothing changed.
    int left = kColumns, top = kRows, right = -1, bottom = -1;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const uint8_t* cell = v.textColour + (row * kColumns + column) * 2;
            uint8_t code = cell[0], attribute = cell[1];
            // The driver's text pointer: screen mask 77FFh, cursor mask 7700h.
            if (row == pointerRow && column == pointerColumn) attribute = (attribute & 0x77) ^ 0x77;
            // The pointer has cleared bit 7 above, so a cell under it stays steady.
            bool glyphShown = !(attribute & 0x80) || blinkOn;
            bool cursorHere = row == cursorRow && column == cursorColumn;
            if (cache) {
                // Everything that decides the cell's pixels, besides font and colours.
                uint32_t look = code | uint32_t(attribute & 0x7F) << 8 | uint32_t(glyphShown) << 15 |
                                (cursorHere ? 1u << 16 | uint32_t(cursorFirst) << 17 |
                                                  uint32_t(cursorLast) << 22
                                            : 0u);
                // Bit 7 of the attribute is left out of `look`, as glyphShown already carries its
                // effect; a blinking cell is redrawn only when its phase turns. A shown 41h with
                // attribute 1Fh gives 0x9F41.
                uint32_t& cached = cache->cells[row * kColumns + column];
                if (!all && cached == look) continue;
                cached = look;
                left = std::min(left, column), right = std::max(right, column);
                top = std::min(top, row), bottom = std::max(bottom, row);
            }
            // Attribute 1Eh is colour 14 on colour 1. Backgrounds reach only colours 0 to 7
            // because the top bit means blinking.
            uint32_t foreground = colours[attribute & 0x0F];
            uint32_t background = colours[(attribute >> 4) & 0x07];
            // Codes C0h to DFh repeat their eighth pixel in the ninth column, so that horizontal
            // lines join across cells; other characters get background there.
            bool lineGraphic = code >= 0xC0 && code <= 0xDF;
            const uint8_t* glyph = v.font + code * 16;
            uint32_t* p = out.pixels.data() + size_t(row * kCellHeight) * out.width + column * kCellWidth;
            for (int line = 0; line < kCellHeight; ++line, p += out.width) {
                // The cursor covers all nine columns and replaces the glyph on its lines, even
                // while the character itself is blinked off.
                if (cursorHere && line >= cursorFirst && line <= cursorLast) {
                    for (int x = 0; x < kCellWidth; ++x) p[x] = foreground;
                    continue;
                }
                uint8_t bits = glyphShown ? glyph[line] : 0;
                for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? foreground : background;
                p[8] = (lineGraphic && (bits & 1)) ? foreground : background;
            }
        }
    }
    if (dirty) {
        // One rectangle bounds all changes and may include unchanged cells. Changes at column 2,
        // row 1 and column 5, row 3 give x 18, y 16, width 36, height 48.
        if (all) {
            *dirty = ScreenRect{0, 0, out.width, out.height};
        } else if (right >= 0) {
            *dirty = ScreenRect{left * kCellWidth, top * kCellHeight, (right - left + 1) * kCellWidth,
                                (bottom - top + 1) * kCellHeight};
        } else {
            *dirty = ScreenRect{};
        }
    }
}

ScreenRect RenderScreenUpdate(Frame& out, ScreenCache& cache) {
    ScreenRect dirty;
    if (TheMachine().video.biosMode == kModeText) {
        cache.graphicsValid = false;
        RenderText(out, &cache, &dirty);
        return dirty;
    }
    cache.valid = false;
    const VideoState& v = TheMachine().video;
    int width, height;
    DisplayedSize(v, width, height);
    uint32_t palette[256];
    BuildPalette(palette);
    const size_t size = size_t(width) * height;
    // A few palette entries changed (a highlight in a menu): the rows that
    // show one of them are converted again, found by a search of each row;
    // more than a few, the whole frame.
    constexpr int kFewEntries = 8;
    uint8_t changedEntries[kFewEntries];
    int changed = 0;
    for (int i = 0; i < 256 && changed <= kFewEntries; ++i) {
        if (cache.palette[i] == palette[i]) continue;
        if (changed < kFewEntries) changedEntries[changed] = uint8_t(i);
        ++changed;
    }
    if (!cache.graphicsValid || cache.width != width || cache.height != height || out.width != width ||
        out.height != height || out.pixels.size() != size || changed > kFewEntries) {
        RenderScreen(out);
        cache.graphicsValid = true;
        cache.width = width, cache.height = height;
        std::memcpy(cache.palette, palette, sizeof palette);
        cache.indices.resize(size);
        const size_t start = DisplayStart(v);
        uint8_t scratch[640];
        for (int y = 0; y < height; ++y) {
            std::memcpy(cache.indices.data() + size_t(y) * width, DisplayedRow(v, start, width, y, scratch),
                        size_t(width));
        }
        return ScreenRect{0, 0, width, height};
    }
    std::memcpy(cache.palette, palette, sizeof palette);
    const size_t start = DisplayStart(v);
    uint8_t scratch[640];
    int first = height, last = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = DisplayedRow(v, start, width, y, scratch);
        uint8_t* kept = cache.indices.data() + size_t(y) * width;
        uint32_t* pixels = out.pixels.data() + size_t(y) * width;
        const bool same = std::memcmp(row, kept, size_t(width)) == 0;
        bool recoloured = false;
        for (int i = 0; i < changed && !recoloured; ++i) {
            recoloured = std::memchr(row, changedEntries[i], size_t(width)) != nullptr;
        }
        if (recoloured) {
            std::memcpy(kept, row, size_t(width));
            ConvertIndexed(row, width, palette, pixels);
            if (first > y) first = y;
            last = y;
            continue;
        }
        if (same) continue;
        // Of a changed row only the groups of 8 pixels that differ: a scroll
        // changes most rows of the text but few of their pixels.
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t now, before;
            std::memcpy(&now, row + x, 8);
            std::memcpy(&before, kept + x, 8);
            if (now == before) continue;
            std::memcpy(kept + x, &now, 8);
            for (int i = 0; i < 8; ++i) pixels[x + i] = palette[row[x + i]];
        }
        if (x < width) {
            std::memcpy(kept + x, row + x, size_t(width - x));
            ConvertIndexed(row + x, width - x, palette, pixels + x);
        }
        if (first > y) first = y;
        last = y;
    }
    if (last < 0) return ScreenRect{};
    return ScreenRect{0, first, width, last - first + 1};
}

IndexUpdate IndexedScreenUpdate(IndexCache& cache) {
    const VideoState& v = TheMachine().video;
    IndexUpdate update;
    int width, height;
    DisplayedSize(v, width, height);
    update.width = width, update.height = height;
    update.paletteChanged = !cache.valid || std::memcmp(cache.dac, v.dac, sizeof cache.dac) != 0;
    if (update.paletteChanged) {
        std::memcpy(cache.dac, v.dac, sizeof cache.dac);
        BuildPalette(cache.palette);
    }
    const bool all = !cache.valid || cache.width != width || cache.height != height;
    if (all) {
        // A kilobyte (mod 4,096) past video memory: glibc's large copies are
        // far slower when the destination lies a few bytes (mod 4,096) past
        // the source, and the two display pages lie 0 and 2,048 bytes (mod
        // 4,096) into it.
        cache.storage.assign(size_t(width) * height + 4096, 0);
        const uintptr_t want = (reinterpret_cast<uintptr_t>(v.memory) + 1024) % 4096;
        const uintptr_t at = reinterpret_cast<uintptr_t>(cache.storage.data()) % 4096;
        cache.indicesAt = (want + 4096 - at) % 4096;
    }
    cache.valid = true;
    cache.width = width, cache.height = height;
    const size_t start = DisplayStart(v);
    uint8_t scratch[640];
    uint8_t* const indices = cache.Indices();
    auto kept = [&](int y) { return indices + size_t(y) * width; };
    auto same = [&](int y) {
        return std::memcmp(DisplayedRow(v, start, width, y, scratch), kept(y), size_t(width)) == 0;
    };
    // The band from the first row that differs to the last, found from
    // either end: the rows between are handed on whether they changed or not,
    // so they are neither compared nor copied row by row.
    int first = 0, last = height - 1;
    if (!all) {
        while (first < height && same(first)) ++first;
        if (first == height) return update;
        while (last > first && same(last)) --last;
    }
    // The rows lie one after the other (each mode's pitch is its width), but
    // for a display start near the end of video memory.
    const size_t offset = v.biosMode == kModeVesa ? start + size_t(first) * 640 : size_t(first) * 320;
    const size_t bytes = size_t(last - first + 1) * width;
    if (offset + bytes <= kVideoMemorySize) {
        std::memcpy(kept(first), v.memory + offset, bytes);
    } else {
        for (int y = first; y <= last; ++y) std::memcpy(kept(y), DisplayedRow(v, start, width, y, scratch), size_t(width));
    }
    update.firstRow = first, update.rowCount = last - first + 1;
    return update;
}

void RenderScreen(Frame& out) {
    const VideoState& v = TheMachine().video;
    if (v.biosMode == kModeText) {
        RenderText(out, nullptr, nullptr);
        return;
    }
    int width, height;
    DisplayedSize(v, width, height);
    out.width = width, out.height = height;
    out.pixels.resize(size_t(width) * height);
    uint32_t palette[256];
    BuildPalette(palette);
    size_t start = DisplayStart(v);
    size_t pitch = v.biosMode == kModeVesa ? 640 : 320;
    // A picture that lies wholly in memory is converted in one call, large enough for the pair
    // table. Near the end of memory it goes row by row, so that DisplayedRow can supply the zeros.
    if (pitch == size_t(width) && start + size_t(width) * height <= kVideoMemorySize) {
        ConvertIndexed(v.memory + start, width * height, palette, out.pixels.data());
        return;
    }
    uint8_t scratch[640];
    for (int y = 0; y < height; ++y) {
        ConvertIndexed(DisplayedRow(v, start, width, y, scratch), width, palette,
                       out.pixels.data() + size_t(y) * width);
    }
}

namespace {

// Calls emit(bytes, count) with the pieces of the screen's snapshot, in
// order; stops early when emit returns false.
template <typename Emit>
void VisitSnapshot(Emit&& emit, bool stateOnly = false) {
    // Both SnapshotScreen and ScreenMatchesSnapshot get their bytes here, so the layout cannot
    // differ between them. The order is the head, the DAC, then text cells and font or the hash of
    // the pixels.
    const Machine& m = TheMachine();
    const VideoState& v = m.video;
    int width, height;
    DisplayedSize(v, width, height);
    // Graphics fill 5 bytes and text 15; a new field must still fit.
    uint8_t head[16];
    int n = 0;
    head[n++] = v.biosMode;
    head[n++] = uint8_t(width), head[n++] = uint8_t(width >> 8);
    head[n++] = uint8_t(height), head[n++] = uint8_t(height >> 8);
    if (v.biosMode == kModeText) {
        int column = -1, row = -1, first = 0, last = 0;
        bool cursor = TextCursorShown(column, row, first, last);
        head[n++] = cursor, head[n++] = uint8_t(column), head[n++] = uint8_t(row);
        head[n++] = uint8_t(first), head[n++] = uint8_t(last);
        head[n++] = cursor && CursorBlinkVisible(m.frameCount);
        // The blink phase matters only while some cell blinks.
        bool anyBlinks = false;
        for (int i = 1; i < kColumns * kRows * 2 && !anyBlinks; i += 2) anyBlinks = v.textColour[i] & 0x80;
        head[n++] = anyBlinks && CharactersBlinkVisible(m.frameCount);
        int pointerColumn = -1, pointerRow = -1;
        bool pointer = TextPointerCell(pointerColumn, pointerRow);
        head[n++] = pointer, head[n++] = uint8_t(pointerColumn), head[n++] = uint8_t(pointerRow);
    }
    // The head holds everything that blinking and the text pointer change, so it is enough while
    // the program has not run; Service asks for this with programIdle_.
    if (!emit(head, size_t(n)) || stateOnly) return;
    if (!emit(&v.dac[0][0], 768)) return;
    if (v.biosMode == kModeText) {
        if (!emit(v.textColour, size_t(kColumns * kRows * 2))) return;
        emit(v.font, sizeof v.font);
        return;
    }
    // The displayed pixels by a 64-bit hash: it reads the memory once, where
    // a comparison with a copy would read twice as much. It is taken anew
    // only when the program may have written: graphics memory handed out
    // since (or within the last two frames, for writes through a pointer it
    // still holds), and at least every seventh frame whatever happens.
    const size_t start = DisplayStart(v);
    SnapshotCache& cache = TheMachine().snapshot;
    // Memory handed out at frame 100 has the pixels hashed at frames 100, 101 and 102 when each is
    // looked at. The hash of 102 then serves from 103 to 108, and 109 takes a new one.
    if (cache.handouts != v.memoryHandouts) cache.handoutFrame = m.frameCount;
    const bool fresh = cache.valid && cache.handouts == v.memoryHandouts && cache.start == start &&
                       cache.width == width && cache.height == height && m.frameCount > cache.handoutFrame + 2 &&
                       m.frameCount < cache.hashFrame + 7;
    if (fresh) {
        uint8_t bytes[8];
        std::memcpy(bytes, &cache.hash, sizeof bytes);
        emit(bytes, sizeof bytes);
        return;
    }
    uint8_t scratch[640];
    // Sixteen independent 32-bit lanes, each step a bijection (xor, odd
    // multiply), so that the loop vectorises and any single changed word
    // changes the result.
    uint32_t lanes[16];
    for (int i = 0; i < 16; ++i) lanes[i] = 0x9E3779B9u * uint32_t(i + 1);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = DisplayedRow(v, start, width, y, scratch);
        // Both graphics widths, 320 and 640, are multiples of 64; another width would leave its
        // last pixels out of the hash.
        for (int x = 0; x + 64 <= width; x += 64) {
            uint32_t words[16];
            std::memcpy(words, row + x, sizeof words);
            for (int i = 0; i < 16; ++i) lanes[i] = (lanes[i] ^ words[i]) * 0x2C1B3C6Du;
        }
    }
    uint64_t hash = 0;
    // Each lane is rotated by a different amount, so equal lanes do not simply cancel in the xor.
    for (int i = 0; i < 16; ++i) hash ^= std::rotl(uint64_t(lanes[i]) * 0x9E3779B97F4A7C15ull, i * 4);
    // The handout frame noted above is carried over; resetting it would lose the two-frame wait.
    cache = SnapshotCache{true, v.memoryHandouts, m.frameCount, cache.handoutFrame, start, width, height, hash};
    uint8_t bytes[8];
    std::memcpy(bytes, &hash, sizeof bytes);
    emit(bytes, sizeof bytes);
}

}  // namespace

// A graphics snapshot takes only 5 + 768 + 8 = 781 bytes, as the pixels are in it as a hash.
void SnapshotScreen(std::vector<uint8_t>& out) {
    out.clear();
    VisitSnapshot([&](const uint8_t* bytes, size_t count) {
        out.insert(out.end(), bytes, bytes + count);
        return true;
    });
}

void ForgetScreenHash() { TheMachine().snapshot.valid = false; }

bool ScreenMatchesSnapshot(const std::vector<uint8_t>& snapshot, bool stateOnly) {
    size_t at = 0;
    bool same = true;
    VisitSnapshot(
        [&](const uint8_t* bytes, size_t count) {
            same = at + count <= snapshot.size() &&
                   std::memcmp(snapshot.data() + at, bytes, count) == 0;
            at += count;
            return same;
        },
        stateOnly);
    return same && (stateOnly || at == snapshot.size());
}

#ifdef VPC_NO_PNG
bool WritePng(const std::string&, const Frame&) { return false; }
#else
namespace {

// libpng, opened at the first screenshot rather than linked: most runs take
// none, and each start would map and relocate it (and zlib) for nothing.
struct PngLibrary {
    decltype(&png_create_write_struct) createWriteStruct = nullptr;
    decltype(&png_create_info_struct) createInfoStruct = nullptr;
    decltype(&png_set_longjmp_fn) setLongjmpFn = nullptr;
    decltype(&png_init_io) initIo = nullptr;
    decltype(&png_set_IHDR) setIhdr = nullptr;
    decltype(&png_write_info) writeInfo = nullptr;
    decltype(&png_write_row) writeRow = nullptr;
    decltype(&png_write_end) writeEnd = nullptr;
    decltype(&png_destroy_write_struct) destroyWriteStruct = nullptr;
    bool ok = false;
};

#define VPC_PNG_TEXT(x) #x
#define VPC_PNG_NUMBER(x) VPC_PNG_TEXT(x)
// The library the header belongs to: libpng16.so.16 for libpng 1.6.
constexpr const char* kPngLibrary = "libpng" VPC_PNG_NUMBER(PNG_LIBPNG_VER_MAJOR) VPC_PNG_NUMBER(
    PNG_LIBPNG_VER_MINOR) ".so." VPC_PNG_NUMBER(PNG_LIBPNG_VER_SONUM);

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

PngLibrary LoadPng() {
    PngLibrary png;
    void* library = ::dlopen(kPngLibrary, RTLD_NOW | RTLD_LOCAL);
    png.ok = library && Find(library, "png_create_write_struct", png.createWriteStruct) &&
             Find(library, "png_create_info_struct", png.createInfoStruct) &&
             Find(library, "png_set_longjmp_fn", png.setLongjmpFn) && Find(library, "png_init_io", png.initIo) &&
             Find(library, "png_set_IHDR", png.setIhdr) && Find(library, "png_write_info", png.writeInfo) &&
             Find(library, "png_write_row", png.writeRow) && Find(library, "png_write_end", png.writeEnd) &&
             Find(library, "png_destroy_write_struct", png.destroyWriteStruct);
    return png;
}

}  // namespace

bool WritePng(const std::string& path, const Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() < size_t(frame.width) * frame.height) {
        return false;
    }
    static const PngLibrary lib = LoadPng();
    if (!lib.ok) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = lib.createWriteStruct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? lib.createInfoStruct(png) : nullptr;
    std::vector<uint8_t> row(size_t(frame.width) * 3);
    bool ok = false;
    // png_jmpbuf(png), through the opened library.
    if (png && info && !setjmp(*lib.setLongjmpFn(png, longjmp, sizeof(jmp_buf)))) {
        lib.initIo(png, file);
        lib.setIhdr(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB,
                    PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        lib.writeInfo(png, info);
        for (int y = 0; y < frame.height; ++y) {
            const uint32_t* p = frame.pixels.data() + size_t(y) * frame.width;
            for (int x = 0; x < frame.width; ++x) {
                row[x * 3] = uint8_t(p[x] >> 16);
                row[x * 3 + 1] = uint8_t(p[x] >> 8);
                row[x * 3 + 2] = uint8_t(p[x]);
            }
            lib.writeRow(png, row.data());
        }
        lib.writeEnd(png, nullptr);
        ok = true;
    }
    lib.destroyWriteStruct(&png, &info);
    return std::fclose(file) == 0 && ok;
}
#endif

// Writes 8 bytes of magic, a graphics flag, width and height low byte first, 768 DAC bytes, then
// text cells or palette indices. The size is in cells for text, so a text dump has 781 + 4000 =
// 4781 bytes and a 320x200 one 64,781.
bool WriteDump(const std::string& path) {
    const VideoState& v = TheMachine().video;
    int width, height;
    DisplayedSize(v, width, height);
    std::vector<uint8_t> bytes;
    const char magic[] = "VPCDUMP1";
    // Eight bytes leave out the string's terminating zero.
    bytes.insert(bytes.end(), magic, magic + 8);
    bytes.push_back(v.biosMode == kModeText ? 0 : 1);
    bytes.push_back(uint8_t(width)), bytes.push_back(uint8_t(width >> 8));
    bytes.push_back(uint8_t(height)), bytes.push_back(uint8_t(height >> 8));
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) bytes.push_back(v.dac[i][c] & 63);
    if (v.biosMode == kModeText) {
        bytes.insert(bytes.end(), v.textColour, v.textColour + kColumns * kRows * 2);
    } else {
        size_t start = DisplayStart(v);
        uint8_t scratch[640];
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = DisplayedRow(v, start, width, y, scratch);
            bytes.insert(bytes.end(), row, row + width);
        }
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace vpc
