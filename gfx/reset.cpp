/*
 * Returns the display layer to its start-up state by calling six module resets one after another.
 */
#include "gfx/reset.h"

#include "gfx/artwork.h"
#include "gfx/font.h"
#include "gfx/mouse.h"
#include "gfx/pages.h"
#include "gfx/palette.h"
#include "gfx/vesa.h"

namespace bm14 {

void ResetGfx() {
    ResetDisplay();
    ResetPointer();
    ResetPageChange();
    ResetFont();
    ResetPalette();
    ResetArtwork();
}

}  // namespace bm14
