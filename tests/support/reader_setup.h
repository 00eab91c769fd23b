// bm14's state for tests and benchmarks: every layer's reset, as at program
// start (the interface is then loaded by the program's own LoadInterface).
#pragma once

#include "archive/archive.h"
#include "gfx/reset.h"
#include "gfxreader/program.h"
#include "magazine/catalogue.h"

namespace bm14::test {

// The display, the archive directory and loaded article, the catalogue and
// every record of the reader as at start.
inline void ResetReader() {
    ResetGfx();
    archive::ResetArchive();
    magazine::ResetCatalogue();
    ResetGfxReader();
}

}  // namespace bm14::test
