// The page protocol of the screens that change: the next screen is composed on
// the hidden page while a frozen copy of the pointer stays on the shown one,
// then the pages are switched.
//
//   BeginPageChange();            // pointer frozen, drawing goes to the hidden page
//   ... draw the new screen ...
//   EndPageChange();              // old copy wiped, pointer live on the new page, shown
//
// Screens that show the new page by other steps use WipeFrozenPointer (on the
// page not being drawn) and FlipPage themselves.
#pragma once

#include <cstdint>

namespace bm14 {

struct PageChangeState {
    int16_t px = 0, py = 0;  // where the frozen pointer was drawn
};
extern PageChangeState PageChange;
void ResetPageChange();

// PageOffset := 400 - PageOffset.
void FlipPage();
// HidePointer; note (px, py); draw a frozen copy of the pointer on the shown
// page, saving what it covers in PointerBackground; flip to the hidden page
// and clear its content area (0, 71)-(639, 329).
void BeginPageChange();
// The same without clearing the content area: for a screen that fills it
// from what the shown page holds (CopyToOtherPage) before calling this.
void BeginPageChangeKeepingContent();
// Puts PointerBackground back at (px, py) on the other page, drawing page unchanged.
void WipeFrozenPointer();
// Wipes the frozen copy from the old page, shows the pointer on the drawing
// page and displays that page.
void EndPageChange();

}  // namespace bm14
