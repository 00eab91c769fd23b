// The boxed menus of the text-mode reader: the title row, the menu boxes and
// RunMenu, which moves the highlight bar by keys and mouse, chooses, steps
// back or recalls a bookmark.
#pragma once

#include <cstdint>

namespace bm14b {

// MenuChoice = key x kChoiceFactor + catalogue item; the key is kChoiceChosen
// (Enter, left click) or kChoiceBack (Esc, right click).
inline constexpr int32_t kChoiceFactor = 2000;
inline constexpr int32_t kChoiceChosen = 13, kChoiceBack = 27;

// The catalogue with the settings menus, ParentMenu and LastPosition.
void BuildMenus();
uint8_t ParentMenuOf(uint8_t menu);

// Row 1: the banner "Brindlemoor XIV." centred, in the header attribute.
void DrawTitleBar();
void DrawMenu(uint8_t menu);
int32_t RunMenu(uint8_t menu);

// What the main loop does with a chosen catalogue item, by its kind.
void ActOnItem(int item);

}  // namespace bm14b
