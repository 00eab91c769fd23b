#include "gfxreader/state.h"

#include "gfxreader/config.h"

namespace bm14 {

ReaderState Reader;

void ResetReaderState() { Reader = ReaderState{}; }

bool AnyBookmarkUsed() {
    for (int s = 1; s <= kBookmarkSlots; ++s) {
        if (Bookmarks[s].item != 0) return true;
    }
    return false;
}

}  // namespace bm14
