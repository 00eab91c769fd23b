/*
 * Defines the reader state; the reset assigns in place, so CurrentMenu stays bound.
 */
#include "gfxreader/state.h"

#include "gfxreader/config.h"

namespace bm14 {

ReaderState Reader;

void ResetReaderState() { Reader = ReaderState{}; }

bool AnyBookmarkUsed() { return AnyBookmarkUsed(Bookmarks); }

}  // namespace bm14
