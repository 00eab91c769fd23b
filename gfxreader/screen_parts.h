// Steps that the screens of bm14 (the menu, the viewer, the bookmark and the
// settings screens) take alike: text in code page 437, waiting for a button's
// release, the title areas of the top panel, and showing a sub-screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/mouse.h"

namespace bm14 {

// The UTF-8 literals of the screens as the font's code page 437 bytes.
std::string Cp437(std::string_view utf8);

// A clickable rectangle of the screen, bounds inclusive.
struct Rect {
    int x1, y1, x2, y2;
    bool HoldsPointer() const { return PointerInRect(x1, y1, x2, y2); }
};
inline constexpr Rect kBackButton{199, 349, 231, 381};
inline constexpr Rect kContentArea{0, 0, 639, 328};  // above the bottom bar

// Wait for the button's release; they stop waiting once a close request has
// been delivered, since no release comes after it.
void WaitLeftRelease();
void WaitRightRelease();

// A click acts on the target under both its press and its release: these wait
// for the release and tell whether the pointer is still on `target` (a press
// dragged off its target is how a reader cancels a click).
bool LeftReleasedOn(const Rect& target);
bool RightReleasedOn(const Rect& target);

// Buttons already held when a screen appears belong to the click that opened
// it (or ended the picture before it): they count only once released.
struct HeldButtons {
    bool left = false, right = false;
    bool LeftDown();   // down now, and not held over from before
    bool RightDown();
};
HeldButtons ButtonsHeldNow();

// (0, 45)-(135, 70) and (320, 45)-(639, 70) cleared to 0.
void ClearTitleAreas();
// The title areas cleared, then "Brindlemoor" at the left and title (UTF-8)
// at the right, both in colour 254; the screen's text starts with them.
void DrawScreenTitles(std::string_view title);

// DrawText of a sub-screen's line (code page 437), told as the screen's text
// too (vpc.h): DrawScreenTitles starts that text afresh.
void DrawTextLine(int x, int y, std::string_view cp437, uint8_t colour);

// Button image n at (x, y), if it was loaded.
void PutButtonImage(int x, int y, int n);

// Shows a sub-screen composed after BeginPageChange (help, bookmarks,
// settings): only the back button active, the page displayed, the frozen
// pointer wiped, the pointer shown.
void ShowSubScreen();

// A sub-screen's way back: a left click on the back button or a right click
// in the content area, pressed and released there. Waits for the held
// button's release; false when neither button is down or the click was
// elsewhere. Buttons held since the screen appeared are not clicks.
bool BackClicked(HeldButtons& held);

}  // namespace bm14
