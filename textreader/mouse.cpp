/*
 * Answers button and position queries from the platform's mouse driver, turning its coordinates
 * into text cells. Each query reads the state afresh, so a button and a position fetched one after
 * the other may belong to different moments.
 */
#include "textreader/mouse.h"

#include "platform/vpc.h"
#include "textreader/state.h"

namespace bm14b {

namespace {

uint16_t Buttons() {
    uint16_t buttons = 0, x = 0, y = 0;
    vpc::MouseGetState(buttons, x, y);
    return buttons;
}

}  // namespace

void MouseReset() { MousePresent = vpc::MouseResetDriver() != 0; }
void MouseShow() { vpc::MouseShowCursor(); }
void MouseHide() { vpc::MouseHideCursor(); }
// Bit 0 of the button word is the left button, bit 1 the right.
bool MouseLeftDown() { return (Buttons() & 1) != 0; }
bool MouseRightDown() { return (Buttons() & 2) != 0; }

int MouseColumn() {
    uint16_t buttons = 0, x = 0, y = 0;
    vpc::MouseGetState(buttons, x, y);
    return ColumnOfMouseX(x);
}

int MouseRow() {
    uint16_t buttons = 0, x = 0, y = 0;
    vpc::MouseGetState(buttons, x, y);
    return RowOfMouseY(y);
}

// After a close request nothing releases a held button any more.
void WaitLeftReleased() {
    while (MouseLeftDown() && !vpc::Closing()) {
    }
}

void WaitRightReleased() {
    while (MouseRightDown() && !vpc::Closing()) {
    }
}

}  // namespace bm14b
