/*
 * Shows one menu at a time and turns keys and clicks into a choice. RunMenu composes the screen
 * and repeats RunMenuPass, whose handlers report back only through MenuScreen.key: Enter and
 * Escape end the run, the redraw key composes the menu again. Drawing goes to the hidden page,
 * which is then displayed, while the highlight is just a palette change on rows already drawn.
 * Screens laid over the menu start with BeginPageChange and end with ReturnToMenuScreen, which
 * relies on the geometry the last ComposeMenu stored.
 */
#include "gfxreader/menu.h"

#include <string>

#include "archive/allocate.h"
#include "gfx/artwork.h"
#include "magazine/catalogue.h"
#include "magazine/keys.h"
#include "gfxreader/config.h"
#include "gfx/font.h"
#include "gfx/mouse.h"
#include "gfx/pages.h"
#include "gfxreader/program.h"
#include "gfxreader/screen_parts.h"
#include "gfxreader/screens.h"
#include "gfxreader/state.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

using magazine::Catalogue;
using magazine::kKeyEscape;
using magazine::kKeyNone;

MenuScreenState MenuScreen;

void ResetMenuScreen() { MenuScreen = MenuScreenState{}; }

namespace {

// The clickable rectangles of the frame besides the back button, inclusive.
constexpr Rect kHelpButton{422, 349, 454, 381};
// Serves both as a click area and as the source of the 73 by 67 pixel copy on the help screen.
constexpr Rect kSettingsSpot{290, 332, 362, 398};
constexpr Rect kBookmarksButton{467, 349, 499, 381};
constexpr Rect kLeaveButton{591, 349, 623, 381};

// The next waiting key, 254 when none; an extended key gives 0 and its code in `code`.
uint8_t PollKey(uint8_t& code) {
    code = 0;
    if (!vpc::KeyPressed()) return kKeyNone;
    uint8_t key = vpc::ReadKey();
    // The second read takes the scan code out of the queue; left there, it would pass for an
    // ordinary key on the next poll.
    if (key == 0) code = vpc::ReadKey();
    return key;
}

// The old row is reset before the new one is lit, so a call with the row already highlighted still
// ends with it lit. Waiting for the retrace first keeps the two palette writes out of the visible
// picture.
void MoveHighlight(int row) {
    WaitRetrace();
    SetRowBackground(MenuScreen.sel);
    MenuScreen.sel = row;
    SetRowHighlight(row);
    TellMenuText();
}

// The row under the pointer's image top, which lies one pixel above the hot
// spot: truncating towards zero keeps that pixel in row 1. 0 off the rows.
int RowUnderPointer(const Rect& rows) {
    const MenuScreenState& s = MenuScreen;
    if (s.geometry.n == 0 || !rows.HoldsPointer()) return 0;
    // With 3 rows top is 104 and row 1 starts at 176: a PointerY of 175 gives -1 / 16 = 0 and so
    // row 1, 192 gives row 2. At 224 the result would be 4, which the next line turns into 0.
    const int row = (PointerY - (s.geometry.top + 72)) / 16 + 1;
    return row >= 1 && row <= s.geometry.n ? row : 0;
}

// A left click on a row, pressed and released on it: the first click
// highlights the row, a click on the highlighted row chooses it.
void ClickRows(const Rect& rows) {
    MenuScreenState& s = MenuScreen;
    // The row is taken before and after the release, so dragging from one row to another, or off
    // the rows, does nothing.
    const int pressed = RowUnderPointer(rows);
    WaitLeftRelease();
    const int row = RowUnderPointer(rows);
    if (row == 0 || row != pressed) return;
    if (row == s.sel) {
        s.key = magazine::kKeyEnter;
    } else {
        MoveHighlight(row);
    }
}

void LeftClick() {
    MenuScreenState& s = MenuScreen;
    const MenuGeometry& g = s.geometry;
    // The same x limits as the bars DrawMenuRows fills; the lower limit lies one pixel below the
    // last bar.
    const Rect rows{301 - g.half, g.top + 72, 348 + g.half, 328 - g.top};
    if (rows.HoldsPointer()) {
        ClickRows(rows);
    } else if (kBackButton.HoldsPointer() && CurrentMenu > 1) {
        if (LeftReleasedOn(kBackButton)) s.key = kKeyEscape;
    } else if (kHelpButton.HoldsPointer()) {
        if (LeftReleasedOn(kHelpButton)) ShowMenuHelp();
    } else if (kSettingsSpot.HoldsPointer()) {
        if (LeftReleasedOn(kSettingsSpot)) {
            RunSettingsScreen(false);
            // The menu comes back with the row the reader had highlighted.
            magazine::LastPosition[s.menu] = uint8_t(s.sel);
            // Leaves the inner loop of RunMenu but not the outer one, so ComposeMenu runs again
            // and picks up the position stored above along with any changed colours.
            s.key = magazine::kKeyRedraw;
        }
    } else if (kBookmarksButton.HoldsPointer() && ButtonStates[6] == 1) {
        if (LeftReleasedOn(kBookmarksButton)) ShowBookmarkRecallScreen();
    } else if (kLeaveButton.HoldsPointer()) {
        if (LeftReleasedOn(kLeaveButton)) QuitProgram();
    } else {
        // Also reached for a back or bookmarks button that is inactive. Without the wait the
        // following passes would see the same press again.
        WaitLeftRelease();
    }
}

void ExtendedKey(uint8_t code) {
    MenuScreenState& s = MenuScreen;
    if (code >= magazine::kScanAltF1 && code <= magazine::kScanAltF10) {
        const int slot = code - magazine::kScanAltF1 + 1;
        const uint8_t item = Bookmarks[slot].item;
        // Cleared before the recall, not after it: RecallBookmark may set the redraw key, and a
        // later assignment would wipe that out.
        s.key = kKeyNone;
        // An unused slot holds item 0 and is passed over.
        if (item >= 1 && item <= 99) RecallBookmark(slot);
        return;
    }
    const int n = s.geometry.n;
    int sel = s.sel;
    switch (code) {
        case magazine::kScanUp: --sel; break;
        case magazine::kScanDown: ++sel; break;
        case magazine::kScanHome:
        case magazine::kScanPgUp: sel = 1; break;
        case magazine::kScanEnd:
        case magazine::kScanPgDn: sel = n; break;
        default: break;  // rewrites the highlight in place
    }
    // The highlight wraps round: with 5 rows, Up on row 1 gives 0 and so row 5, Down on row 5
    // gives 6 and so row 1.
    if (sel < 1) sel = n;
    if (sel > n) sel = 1;
    MoveHighlight(sel);
    s.key = kKeyNone;
}


// The settings spot of the bottom panel, copied from the drawing page.
void DrawSettingsSpotCopy(int x, int y) {
    const Rect& r = kSettingsSpot;
    const uint16_t bytes = uint16_t(ImageSize(r.x1, r.y1, r.x2, r.y2));
    uint8_t* copy = static_cast<uint8_t*>(archive::AllocateOrQuit(bytes));
    GetImage(r.x1, r.y1, r.x2, r.y2, copy);
    PutImage(x, y, copy);
    // HeapFree is told the size, so it must be the same count that was allocated.
    vpc::HeapFree(copy, bytes);
}

}  // namespace

MenuGeometry ComputeMenuGeometry(uint8_t menu) {
    MenuGeometry g;
    uint8_t items[magazine::kCatalogueSize];
    g.n = magazine::MenuItems(Catalogue, menu, items);
    // A longer menu shows its first 16 items; palette entries and screen space are laid out for no
    // more.
    if (g.n > kMaxMenuRows) g.n = kMaxMenuRows;  // the content area holds 16 rows
    for (int i = 0; i < g.n; ++i) {
        const int length = Catalogue[items[i]].title.length;
        if (length > g.w) g.w = length;
    }
    g.half = 4 * g.w;
    // Centres the rows in the 256 pixels of 16 rows: 3 rows take 48 pixels and leave 104 above and
    // 104 below. A longest title of 20 characters gives half = 80, so the bars run from x 221 to
    // 428 and that title starts at 245.
    g.top = 8 * (16 - g.n);
    return g;
}

int RowBarTop(const MenuGeometry& g, int row) { return g.top + 56 + 16 * row; }

void SetRowBackground(int row) { SetOrderedColour(uint8_t(230 + row), BackgroundColour.data()); }

void SetRowHighlight(int row) { SetOrderedColour(uint8_t(230 + row), MenuColour.data()); }

void TellMenuText() {
    const MenuScreenState& s = MenuScreen;
    vpc::BeginScreenText();
    for (int r = 1; r <= s.geometry.n; ++r) {
        const magazine::CatalogueItem& item = Catalogue[magazine::ItemAtPosition(Catalogue, s.menu, r)];
        vpc::AddScreenText(r == s.sel ? vpc::TextRole::CurrentItem : vpc::TextRole::Item, item.title.View());
    }
}

void DrawMenuRows() {
    const MenuScreenState& s = MenuScreen;
    // Resets the entries of all 16 rows, including ones this menu lacks, so the highlight is lost
    // too. Both callers call SetRowHighlight afterwards.
    for (int r = 1; r <= kMaxMenuRows; ++r) SetRowBackground(r);
    const MenuGeometry& g = s.geometry;
    for (int r = 1; r <= g.n; ++r) {
        const magazine::CatalogueItem& item = Catalogue[magazine::ItemAtPosition(Catalogue, s.menu, r)];
        const int y = RowBarTop(g, r);
        FillBar(301 - g.half, y, 348 + g.half, y + 15, uint8_t(230 + r));
        DrawTextTransparent(325 - 4 * item.title.length, y, item.title.View(), 255);
    }
}

void ComposeMenu() {
    MenuScreenState& s = MenuScreen;
    SetOrderedColour(0, BackgroundColour.data());
    // Must precede DrawMenuRows, which reads the stored geometry, as do the mouse and key
    // handlers.
    s.geometry = ComputeMenuGeometry(s.menu);
    HidePointer();
    // The buttons are drawn on both pages, here on the current drawing page and after the flip on
    // the other, so that neither keeps the states of the previous menu.
    SetMenuButtons();
    FlipPage();
    FillBar(0, 71, 639, 329, 0);
    SetMenuButtons();  // for the new drawing page
    DrawMenuRows();
    ShowPointer();
    // The page is displayed only once its rows, buttons and pointer are in place.
    SetDisplayStart(0, PageOffset);
    s.sel = magazine::LastPosition[s.menu];
    // A menu with no stored position opens on its first row.
    if (s.sel == 0) s.sel = 1;
    SetRowHighlight(s.sel);
    TellMenuText();
}

void RunMenuPass() {
    MenuScreenState& s = MenuScreen;
    uint8_t code;
    s.key = PollKey(code);
    if (MouseLeftDown()) {
        LeftClick();
    } else if (MouseRightDown()) {
        WaitRightRelease();
        // In the first menu a right click is waited out and has no further effect.
        if (CurrentMenu > 1) s.key = kKeyEscape;
    }
    // Zero marks an extended key. A mouse action above may have replaced it, in which case the
    // scan code is dropped.
    if (s.key == 0) ExtendedKey(code);
}

magazine::MenuChoice RunMenu(uint8_t m) {
    MenuScreenState& s = MenuScreen;
    s.menu = m;
    do {
        ComposeMenu();
        s.key = kKeyNone;
        while (s.key != magazine::kKeyEnter && s.key != kKeyEscape && s.key != magazine::kKeyRedraw) RunMenuPass();
    } while (s.key == magazine::kKeyRedraw);

    SetRowBackground(s.sel);
    // Uses s.menu rather than m, because a bookmark recall may have switched menus during the run.
    const uint8_t item = magazine::ItemAtPosition(Catalogue, s.menu, s.sel);
    magazine::LastPosition[s.menu] = uint8_t(s.sel);
    // Packs both results in one number, which MainLoop takes apart again: the quotient is the key,
    // the remainder the item. After Escape the item is still present but goes unused.
    return magazine::MenuChoice(s.key) * magazine::kChoiceKeyFactor + item;
}

void ShowMenuHelp() {
    BeginPageChange();
    DrawScreenTitles("Segítség!, avagy mi mit csinál?");
    DrawSettingsSpotCopy(168, 87);
    DrawTextLine(264, 116, Cp437("Beállítgatgatások"), 255);
    PutButtonImage(168, 164, 16);
    PutButtonImage(208, 164, 15);
    DrawTextLine(264, 164, Cp437("Visszalépés, egy menüvel \"följebb\""), 255);
    DrawTextLine(264, 180, Cp437("ugrik, de csak ott, ahol lehet"), 255);
    PutButtonImage(168, 204, 14);
    PutButtonImage(208, 204, 13);
    DrawTextLine(264, 213, Cp437("Könyvjelzô föllapozása"), 255);
    PutButtonImage(91, 244, 22);
    PutButtonImage(171, 244, 21);
    DrawTextLine(264, 253, Cp437("Ha majd lesz zenénk, ez is menni fog"), 255);
    PutButtonImage(168, 284, 10);
    PutButtonImage(208, 284, 9);
    DrawTextLine(264, 293, "Bumm...", 255);

    ShowSubScreen();
    HeldButtons held = ButtonsHeldNow();

    uint8_t key = kKeyNone;
    // The local key keeps this Escape apart from MenuScreen.key, so leaving the help does not also
    // leave the menu. Extended keys arrive as 0 and are ignored.
    while (key != kKeyEscape) {
        uint8_t code;
        key = PollKey(code);
        if (BackClicked(held)) key = kKeyEscape;
    }
    ReturnToMenuScreen();
}

// Neither page can be taken as it is: the hidden one needs the menu's rows and buttons, the shown
// one still carries the pointer image and titles. The first flip makes the shown page the drawing
// page for that cleaning, the second returns to the finished one, which is displayed last.
void ReturnToMenuScreen() {
    MenuScreen.key = kKeyNone;
    BeginPageChange();
    DrawMenuRows();
    SetMenuButtons();
    FlipPage();  // the page still shown
    PutImage(PageChange.px, PageChange.py, PointerBackground.data());
    ClearTitleAreas();
    FlipPage();
    ShowPointer();
    // Has to follow DrawMenuRows, which set every row back to the background colour.
    SetRowHighlight(MenuScreen.sel);
    TellMenuText();
    SetDisplayStart(0, PageOffset);
}

// State 1 is active and 2 inactive. LeftClick reads entry 6 back to decide whether the bookmarks
// button responds, while it tests CurrentMenu itself for the back button.
void SetMenuButtons() {
    ButtonStates[0] = 2;
    ButtonStates[1] = 2;
    ButtonStates[2] = CurrentMenu > 1 ? 1 : 2;
    ButtonStates[3] = 2;
    ButtonStates[4] = 2;
    ButtonStates[5] = 1;
    ButtonStates[6] = AnyBookmarkUsed() ? 1 : 2;
    ButtonStates[7] = 2;
    ButtonStates[8] = 1;
    DrawButtons();
}

}  // namespace bm14
