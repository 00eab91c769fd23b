// The display layer's one reset. Each module of gfx/ keeps its state in one
// record beside its own reset; this names them all, so a new record of the
// layer is added here.
#pragma once

namespace bm14 {

// The display driver, the pointer, the page change, the font, the palette and
// the artwork (its blocks released) as at start-up.
void ResetGfx();

}  // namespace bm14
