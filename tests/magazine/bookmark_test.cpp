// The 50 bytes of bookmarks that BM14.CFG and BM14.KJL both hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "magazine/bookmark.h"

namespace magazine {
namespace {

TEST(BookmarkRecord, SlotBIsItsItemAndItsLineAtFiveTimesBMinusOne) {
    BookmarkTable table{};
    table[1] = {7, 0x01020304};
    table[10] = {99, -2};  // a line the file may hold, kept as it is
    uint8_t bytes[kBookmarkBlockSize];
    EncodeBookmarks(table, bytes);
    const uint8_t first[5] = {7, 0x04, 0x03, 0x02, 0x01};
    const uint8_t last[5] = {99, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(bytes, first, 5));
    EXPECT_EQ(0, std::memcmp(bytes + 45, last, 5));
    for (int at = 5; at < 45; ++at) EXPECT_EQ(bytes[at], 0) << at;

    const BookmarkTable back = DecodeBookmarks(bytes);
    for (int s = 1; s <= kBookmarkSlots; ++s) {
        EXPECT_EQ(back[s].item, table[s].item) << s;
        EXPECT_EQ(back[s].line, table[s].line) << s;
    }
    EXPECT_TRUE(AnyBookmarkUsed(back));
    EXPECT_FALSE(AnyBookmarkUsed(BookmarkTable{}));
}

}  // namespace
}  // namespace magazine
