// The ten bookmarks both readers keep: 50 bytes, slot b at offset 5 (b - 1),
// each the catalogue item (0: the slot is empty) and the article line at the
// top of the viewer, signed 32-bit little-endian. bm14 keeps the block at the
// end of BM14.CFG, bm14b as the whole of BM14.KJL; the bytes mean the same.
#pragma once

#include <array>
#include <cstdint>

namespace magazine {

inline constexpr int kBookmarkSlots = 10;
inline constexpr int kBookmarkSize = 5;
inline constexpr int kBookmarkBlockSize = kBookmarkSlots * kBookmarkSize;  // 50
inline constexpr char kBookmarksFileName[] = "BM14.KJL";                  // bm14b's file

struct Bookmark {
    uint8_t item = 0;  // catalogue item; 0 = the slot is empty
    int32_t line = 0;  // article line at the top of the viewer
};

// The block's fields for a save that keeps what another run saved: the slots.
inline constexpr std::array<uint8_t, kBookmarkSlots> kBookmarkFieldSizes = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

// Slots 1..10; index 0 is never used.
using BookmarkTable = std::array<Bookmark, kBookmarkSlots + 1>;

inline void EncodeBookmarks(const BookmarkTable& table, uint8_t bytes[kBookmarkBlockSize]) {
    uint8_t* p = bytes;
    for (int s = 1; s <= kBookmarkSlots; ++s) {
        *p++ = table[s].item;
        const uint32_t line = uint32_t(table[s].line);
        for (int k = 0; k < 4; ++k) *p++ = uint8_t(line >> (8 * k));
    }
}

inline BookmarkTable DecodeBookmarks(const uint8_t bytes[kBookmarkBlockSize]) {
    BookmarkTable table{};
    const uint8_t* p = bytes;
    for (int s = 1; s <= kBookmarkSlots; ++s) {
        table[s].item = *p++;
        uint32_t line = 0;
        for (int k = 0; k < 4; ++k) line |= uint32_t(*p++) << (8 * k);
        table[s].line = int32_t(line);
    }
    return table;
}

// At least one slot holds an item.
inline bool AnyBookmarkUsed(const BookmarkTable& table) {
    for (int s = 1; s <= kBookmarkSlots; ++s) {
        if (table[s].item != 0) return true;
    }
    return false;
}

}  // namespace magazine
