// The main menu screen: one menu of the catalogue in the content area of the
// frame, a highlight moved by keys and mouse, and the help screen behind the
// help button.
//
// The highlight is made with the palette: row r's bar is drawn in palette
// entry 230 + r; entries 231..246 (and entry 0, the cleared content area)
// carry BackgroundColour, the highlighted row's entry MenuColour. Moving the
// highlight rewrites two palette entries and draws nothing.
#pragma once

#include <cstdint>

#include "magazine/keys.h"  // MenuChoice and the key codes

namespace bm14 {

inline constexpr int kMaxMenuRows = 16;
inline constexpr uint8_t kFirstRowEntry = 231;  // palette entry of row 1

// The layout of one menu, computed each time it is drawn.
struct MenuGeometry {
    int n = 0;     // rows: catalogue items whose menu is m
    int w = 0;     // the longest title, in characters
    int half = 0;  // 4 w
    int top = 0;   // 8 (16 - n)
};
MenuGeometry ComputeMenuGeometry(uint8_t menu);
// Row r's bar, inclusive: x 301 - half .. 348 + half, y top + 56 + 16 r .. top + 71 + 16 r.
int RowBarTop(const MenuGeometry& g, int row);

// The menu being run. The bookmark recall (run from inside RunMenu) changes
// `menu` and sets `key` to kKeyRedraw.
struct MenuScreenState {
    uint8_t menu = 0;   // m
    int sel = 1;        // the highlighted row
    uint8_t key = magazine::kKeyNone;
    MenuGeometry geometry;
};
extern MenuScreenState MenuScreen;
void ResetMenuScreen();

// Runs menu m until a row is chosen (13) or the reader goes back (27).
magazine::MenuChoice RunMenu(uint8_t m);
// RunMenu's parts: the whole menu drawn on the hidden page and shown, with the
// highlight on LastPosition's row; and one pass of its loop (a waiting key, a
// held button), which leaves the result in MenuScreen.key.
void ComposeMenu();
void RunMenuPass();
// The rows of the menu being run, on the drawing page; entries 231..246 to BackgroundColour.
void DrawMenuRows();
// The menu's rows told as the screen's text (vpc.h), the highlighted one as current.
void TellMenuText();
// The menu screen's button states (back active below menu 1, bookmarks active
// when a slot is used), then DrawButtons.
void SetMenuButtons();
// Palette entry 230 + row to BackgroundColour or MenuColour.
void SetRowBackground(int row);
void SetRowHighlight(int row);
// The help screen; returns with the menu shown again and MenuScreen.key = 254.
void ShowMenuHelp();
// Composes the menu again after a screen drawn over it by BeginPageChange
// (the help screen, the bookmark recall screen): key := 254, rows and buttons
// on the hidden page, the old page's pointer copy and title areas wiped, the
// pointer shown and the new page displayed.
void ReturnToMenuScreen();

}  // namespace bm14
