// The reader's state for tests and benchmarks: every display state reset, and
// the interface loaded as the program's start-up loads it.
#pragma once

#include "gfx/artwork.h"
#include "magazine/catalogue.h"
#include "gfxreader/config.h"
#include "archive/directory.h"
#include "gfx/font.h"
#include "gfx/mouse.h"
#include "gfx/pages.h"
#include "gfx/palette.h"
#include "gfxreader/state.h"
#include "gfx/vesa.h"

namespace bm14::test {

// The display driver, the pointer, the page protocol, the font, the artwork,
// the configuration, the reader state and the archive directory as at start.
inline void ResetDisplayState() {
    ResetDisplay();
    ResetPointer();
    ResetPageChange();
    ResetFont();
    ResetPalette();
    ResetArtwork();
    ResetConfig();
    ResetReaderState();
    ResetDirectory();
}

// After the 640x400 mode is set: the font and the artwork loaded, the pointer
// installed with shape 1 over the whole screen, the palette applied, the
// catalogue built and menu 1 current.
inline void LoadInterface() {
    LoadFont(FontNumber);
    LoadArtwork();
    TextColoursIntoPalette();
    MouseSetRange(0, 0, kMouseMaxX, kMouseMaxY);
    InstallPointer();
    ApplyArtworkPalette();
    SetPointerShape(PointerShapes[1].data(), 3, 1);
    BuildCatalogue();
    CurrentMenu = 1;
}

}  // namespace bm14::test
