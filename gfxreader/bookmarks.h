// The ten bookmarks of bm14 (Bookmarks in config.h, slots 1..10 of item and
// top line): set in the viewer with Ctrl+F1..F10 or on its bookmark screen,
// recalled from the menus with Alt+F1..F10 or on the recall screen.
//
// A slot is used when its item is not 0 and can be recalled when its item is
// 1..99. A recalled item whose catalogue slot is empty (a hand-made
// configuration) opens nothing and leaves the current menu as it is.
#pragma once

#include <cstdint>

namespace bm14 {

// Screen positions of slot s (1..10): its number, its picture, and the square
// that takes the click (nine pixels right of the picture's left edge).
inline constexpr int SlotNumberX(int s) { return s == 10 ? 493 : 40 * s + 97; }
inline constexpr int kSlotNumberY = 272;
inline constexpr int SlotImageX(int s) { return 40 * s + 88; }
inline constexpr int kSlotImageY = 288;
inline constexpr int SlotClickX1(int s) { return 40 * s + 97; }
inline constexpr int SlotClickX2(int s) { return 40 * s + 123; }
inline constexpr int kSlotClickY1 = 288, kSlotClickY2 = 314;

// Slot s := the viewer's article and top line; nothing is drawn.
void SetBookmark(int slot);
// The viewer's screen for setting a bookmark by a click on its slot (or
// Ctrl+F1..F10); returns to the article at the same line.
void ShowBookmarkSetScreen();

// RecallBookmark and ShowBookmarkRecallScreen are declared in screens.h.

}  // namespace bm14
