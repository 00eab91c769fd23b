/*
 * Wraps the mouse driver and keeps a drawn pointer by saving the 16 x 16 pixels under it, drawing
 * the shape over them and putting them back before each move. InstallPointer registers
 * PointerHandler, ShowPointer draws the pointer and lets the handler follow the mouse, HidePointer
 * stops that. Code that draws where the pointer may be has to hide it first and show it
 * afterwards, or the saved background goes stale.
 */
#include "gfx/mouse.h"

#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

PointerState Pointer;

void ResetPointer() { Pointer = PointerState{}; }

namespace {

uint16_t Buttons() {
    uint16_t buttons, x, y;
    vpc::MouseGetState(buttons, x, y);
    return buttons;
}

void DrawPointerAt(int16_t x, int16_t y) {
    // Saved before the shape is drawn, or the pointer's own pixels would later be put back as
    // background.
    GetImage(x, y, x + 15, y + 15, PointerBackground.data());
    PutImageTransparent(x, y, PointerImage.data());
}

}  // namespace

void MouseReset() { MousePresent = vpc::MouseResetDriver() != 0; }

bool MouseLeftDown() { return Buttons() & 1; }
bool MouseRightDown() { return Buttons() & 2; }

uint16_t MouseX() {
    uint16_t buttons, x, y;
    vpc::MouseGetState(buttons, x, y);
    return x;
}

uint16_t MouseY() {
    uint16_t buttons, x, y;
    vpc::MouseGetState(buttons, x, y);
    return y;
}

void MouseSetPosition(uint16_t x, uint16_t y) { vpc::MouseSetPosition(x, y); }

void MouseSetRange(uint16_t xmin, uint16_t ymin, uint16_t xmax, uint16_t ymax) {
    vpc::MouseSetHorizontalRange(xmin, xmax);
    vpc::MouseSetVerticalRange(ymin, ymax);
}

void InstallPointer() {
    // A repeated call would otherwise clear PointerVisible with the pointer still on the screen,
    // and its background would not be put back.
    if (PointerInstalled) return;
    vpc::MouseExchangeEventRoutine(1, PointerHandler);
    vpc::MouseSetMickeyRatio(4, 4);
    PointerInstalled = true;
    PointerVisible = false;
}

void RemovePointer() {
    // Unregistered first, so no event can move the pointer while its background is being put back.
    vpc::MouseExchangeEventRoutine(0, nullptr);
    if (PointerInstalled && PointerVisible) {
        PointerVisible = false;
        PutImage(PointerX, PointerY, PointerBackground.data());
    }
    PointerInstalled = false;
    PointerVisible = false;
}

void HidePointer() {
    if (!PointerInstalled || !PointerVisible) return;
    // The flag first: from here on the event routine draws nothing.
    PointerVisible = false;
    PutImage(PointerX, PointerY, PointerBackground.data());
}

void ShowPointer() {
    if (!PointerInstalled || PointerVisible) return;
    // One driver query, and no poll point after it: the event routine cannot
    // run between reading the position and setting the flag.
    uint16_t buttons, x, y;
    vpc::MouseGetState(buttons, x, y);
    // Four driver units make one pixel: the largest x, 2496, gives 624, the last column where 16
    // pixels fit into 640.
    PointerX = int16_t(x / 4);
    PointerY = int16_t(y / 4);
    DrawPointerAt(PointerX, PointerY);
    PointerVisible = true;
}

void SetPointerShape(const uint8_t* shape, uint8_t hotX, uint8_t hotY) {
    if (!PointerInstalled) return;
    const bool wasVisible = PointerVisible;
    // The old shape must leave the screen before PointerImage changes; ShowPointer below then
    // draws the new one.
    HidePointer();
    for (uint32_t i = 0; i < PointerShape::kBytes; ++i) PointerImage.bytes[i] = shape[i];
    // The record is always drawn as 16 x 16, whatever the shape's header says.
    SetImageSize(PointerImage.data(), 16, 16);
    HotSpotX = hotX;
    HotSpotY = hotY;
    if (wasVisible) ShowPointer();
}

bool PointerInRect(int x1, int y1, int x2, int y2) {
    // Tests the position where the pointer was last drawn, without asking the driver.
    const int hx = PointerX + HotSpotX, hy = PointerY + HotSpotY;
    return x1 <= hx && hx <= x2 && y1 <= hy && hy <= y2;
}

void PointerHandler(uint16_t, uint16_t, uint16_t x, uint16_t y) {
    if (!PointerVisible) return;
    const int16_t nx = int16_t(x / 4), ny = int16_t(y / 4);
    // Moves within one pixel are dropped: driver positions 400 to 403 all give 100.
    if (nx == PointerX && ny == PointerY) return;
    PutImage(PointerX, PointerY, PointerBackground.data());
    DrawPointerAt(nx, ny);
    PointerX = nx;
    PointerY = ny;
}

}  // namespace bm14
