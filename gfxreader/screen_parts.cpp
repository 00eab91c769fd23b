/*
 * Gives the screens their common steps for text, button releases and showing a page. HeldButtons
 * filters the mouse: ButtonsHeldNow records what is down when a screen appears, and BackClicked
 * asks LeftDown and RightDown, notes where the press began and then waits for the release.
 * DrawScreenTitles starts the screen's text and DrawTextLine adds to it, so the titles have to
 * come first.
 */
#include "gfxreader/screen_parts.h"

#include "gfx/artwork.h"
#include "cp437/cp437.h"
#include "gfx/font.h"
#include "gfx/pages.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

std::string Cp437(std::string_view utf8) {
    std::string out;
    cp437::FromUtf8(utf8, out);
    return out;
}

void WaitLeftRelease() {
    while (MouseLeftDown() && !vpc::Closing()) {
    }
}

void WaitRightRelease() {
    while (MouseRightDown() && !vpc::Closing()) {
    }
}

bool LeftReleasedOn(const Rect& target) {
    WaitLeftRelease();
    return target.HoldsPointer();
}

bool RightReleasedOn(const Rect& target) {
    WaitRightRelease();
    return target.HoldsPointer();
}

bool HeldButtons::LeftDown() {
    const bool down = MouseLeftDown();
    // A held-over button stays muted until one call finds it up, so a screen has to keep polling.
    // Opened with the button down, this gives false until the release clears left; the next press
    // gives true.
    if (!down) left = false;
    return down && !left;
}

bool HeldButtons::RightDown() {
    const bool down = MouseRightDown();
    if (!down) right = false;
    return down && !right;
}

HeldButtons ButtonsHeldNow() { return HeldButtons{MouseLeftDown(), MouseRightDown()}; }

void ClearTitleAreas() {
    FillBar(0, 45, 135, 70, 0);
    FillBar(320, 45, 639, 70, 0);
}

void DrawScreenTitles(std::string_view title) {
    ClearTitleAreas();
    DrawText(8, 48, "Brindlemoor", 254);
    DrawText(328, 48, Cp437(title), 254);
    vpc::BeginScreenText();
    vpc::AddScreenText(vpc::TextRole::Heading, "Brindlemoor");
    vpc::AddScreenText(vpc::TextRole::Heading, Cp437(title));
}

void DrawTextLine(int x, int y, std::string_view cp437, uint8_t colour) {
    DrawText(x, y, cp437, colour);
    vpc::AddScreenText(vpc::TextRole::Line, cp437);
}

void PutButtonImage(int x, int y, int n) {
    if (ButtonImages[n]) PutImage(x, y, ButtonImages[n]);
}

void ShowSubScreen() {
    for (uint8_t& state : ButtonStates) state = 2;
    ButtonStates[2] = 1;
    DrawButtons();
    WaitRetrace();
    SetDisplayStart(0, PageOffset);
    WipeFrozenPointer();
    ShowPointer();
}

bool BackClicked(HeldButtons& held) {
    if (held.LeftDown()) {
        const bool pressedOnBack = kBackButton.HoldsPointer();
        // The wait comes first in the condition, so that a press begun elsewhere is used up too
        // and not met again in the next round.
        return LeftReleasedOn(kBackButton) && pressedOnBack;
    }
    if (held.RightDown()) {
        const bool pressedInContent = kContentArea.HoldsPointer();
        return RightReleasedOn(kContentArea) && pressedInContent;
    }
    return false;
}

}  // namespace bm14
