// ReadBookmarks on any BM14.KJL, and the write that follows it.
#include <cstring>

#include "fuzz/gfx/fuzz_support.h"
#include "magazine/bookmark.h"
#include "textreader/bookmarks_file.h"
#include "textreader/state.h"

// A file shorter than one block counts as no bookmarks, so the expected block stays all zero; of a
// longer file only the first block survives the rewrite.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm14b;
    bm14::fuzz::ScratchDirectory scratch;
    vpc::ResetMachine();
    ResetTextReader();
    bm14::fuzz::WriteWholeFile(magazine::kBookmarksFileName, data, size);
    ReadBookmarks();
    WriteBookmarks();
    uint8_t expected[magazine::kBookmarkBlockSize] = {};
    if (size >= size_t(magazine::kBookmarkBlockSize)) std::memcpy(expected, data, sizeof expected);
    // One byte more than a block, so a file written too long gives a got that differs from the
    // block size and aborts.
    uint8_t written[magazine::kBookmarkBlockSize + 1];
    const int file = vpc::FileOpenRead(magazine::kBookmarksFileName);
    if (file < 0) std::abort();
    const int32_t got = vpc::FileRead(file, written, sizeof written);
    vpc::FileClose(file);
    if (got != magazine::kBookmarkBlockSize || std::memcmp(written, expected, sizeof expected) != 0) std::abort();
    return 0;
}
