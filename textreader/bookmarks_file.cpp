#include "textreader/bookmarks_file.h"

#include "magazine/bookmark.h"
#include "platform/vpc.h"
#include "textreader/state.h"

namespace bm14b {

namespace {

void EncodeTable(uint8_t bytes[bm14::kBookmarkBlockSize]) {
    bm14::BookmarkTable table{};
    for (int s = 1; s <= bm14::kBookmarkSlots; ++s) {
        table[size_t(s)].item = Bookmarks[size_t(s)].item;
        table[size_t(s)].line = Bookmarks[size_t(s)].line;
    }
    bm14::EncodeBookmarks(table, bytes);
}

void ReadTable() {
    Bookmarks = {};
    const int file = vpc::FileOpenRead(bm14::kBookmarksFileName);
    if (file < 0) return;
    uint8_t bytes[bm14::kBookmarkBlockSize];
    const int32_t got = vpc::FileRead(file, bytes, bm14::kBookmarkBlockSize);
    vpc::FileClose(file);
    if (got != bm14::kBookmarkBlockSize) return;
    const bm14::BookmarkTable table = bm14::DecodeBookmarks(bytes);
    for (int s = 1; s <= bm14::kBookmarkSlots; ++s) {
        Bookmarks[size_t(s)].item = table[size_t(s)].item;
        Bookmarks[size_t(s)].line = table[size_t(s)].line;
    }
}

}  // namespace

void ReadBookmarks() {
    ReadTable();
    EncodeTable(Reader.bookmarksAsRead.data());
}

void WriteBookmarks() {
    uint8_t bytes[bm14::kBookmarkBlockSize];
    EncodeTable(bytes);
    // Another reader may have saved since the start: its bookmarks stay,
    // but for the slots set in this run.
    vpc::FileReplaceChanged(bm14::kBookmarksFileName, Reader.bookmarksAsRead.data(), bytes,
                            bm14::kBookmarkBlockSize, bm14::kBookmarkFieldSizes);
}

}  // namespace bm14b
