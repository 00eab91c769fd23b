// bm14b's state for tests and benchmarks: every layer's reset, as at program
// start.
#pragma once

#include "archive/archive.h"
#include "magazine/catalogue.h"
#include "textreader/state.h"

namespace bm14::test {

// The archive directory and loaded article, the catalogue, and every record
// of the text-mode reader as at start.
inline void ResetTextModeReader() {
    archive::ResetArchive();
    magazine::ResetCatalogue();
    bm14b::ResetTextReader();
}

}  // namespace bm14::test
