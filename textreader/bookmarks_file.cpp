/*
 * Moves the bookmarks between the shared state and their file, using the magazine's block
 * encoding. ReadBookmarks must run before WriteBookmarks, because it leaves in
 * Reader.bookmarksAsRead the block against which the write tells this run's changes from older
 * contents.
 */
#include "textreader/bookmarks_file.h"

#include "magazine/bookmark.h"
#include "platform/vpc.h"
#include "textreader/state.h"

namespace bm14b {

using magazine::kBookmarkBlockSize;

namespace {

void EncodeTable(uint8_t bytes[kBookmarkBlockSize]) {
    magazine::BookmarkTable table{};
    for (int s = 1; s <= magazine::kBookmarkSlots; ++s) {
        table[size_t(s)].item = Bookmarks[size_t(s)].item;
        table[size_t(s)].line = Bookmarks[size_t(s)].line;
    }
    magazine::EncodeBookmarks(table, bytes);
}

void ReadTable() {
    // Cleared first, so that each early return below leaves empty bookmarks, not earlier ones.
    Bookmarks = {};
    const int file = vpc::FileOpenRead(magazine::kBookmarksFileName);
    if (file < 0) return;
    uint8_t bytes[kBookmarkBlockSize];
    const int32_t got = vpc::FileRead(file, bytes, kBookmarkBlockSize);
    vpc::FileClose(file);
    if (got != kBookmarkBlockSize) return;
    const magazine::BookmarkTable table = magazine::DecodeBookmarks(bytes);
    for (int s = 1; s <= magazine::kBookmarkSlots; ++s) {
        Bookmarks[size_t(s)].item = table[size_t(s)].item;
        Bookmarks[size_t(s)].line = table[size_t(s)].line;
    }
}

}  // namespace

void ReadBookmarks() {
    ReadTable();
    // Encoded from the table, not copied from the file, so there is a block to compare with even
    // when the file could not be read.
    EncodeTable(Reader.bookmarksAsRead.data());
}

void WriteBookmarks() {
    uint8_t bytes[kBookmarkBlockSize];
    EncodeTable(bytes);
    // Another reader may have saved since the start: its bookmarks stay,
    // but for the slots set in this run.
    vpc::FileReplaceChanged(magazine::kBookmarksFileName, Reader.bookmarksAsRead.data(), bytes,
                            kBookmarkBlockSize, magazine::kBookmarkFieldSizes);
}

}  // namespace bm14b
