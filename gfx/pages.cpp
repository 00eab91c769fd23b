/*
 * Moves drawing between two display pages while a still copy of the pointer stays on the shown
 * one, with PageChange and PointerBackground holding what is needed to erase it.
 */
#include "gfx/pages.h"

#include "gfx/mouse.h"
#include "gfx/vesa.h"

namespace bm14 {

PageChangeState PageChange;

void ResetPageChange() { PageChange = PageChangeState{}; }

void FlipPage() { PageOffset = uint16_t(kPageLines - PageOffset); }

void BeginPageChange() {
    BeginPageChangeKeepingContent();
    FillBar(0, 71, 639, 329, 0);
}

void BeginPageChangeKeepingContent() {
    HidePointer();
    PageChange.px = PointerX;
    PageChange.py = PointerY;
    const int px = PageChange.px, py = PageChange.py;
    GetImage(px, py, px + 15, py + 15, PointerBackground.data());
    PutImageTransparent(px, py, PointerImage.data());
    FlipPage();
}

void WipeFrozenPointer() {
    FlipPage();
    PutImage(PageChange.px, PageChange.py, PointerBackground.data());
    FlipPage();
}

void EndPageChange() {
    // Comes before ShowPointer, which saves new pixels in PointerBackground and would lose those
    // under the frozen copy.
    WipeFrozenPointer();
    ShowPointer();
    SetDisplayStart(0, PageOffset);
}

}  // namespace bm14
