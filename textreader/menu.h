// The boxed menus of the text-mode reader: the title row, the menu boxes and
// RunMenu, which moves the highlight bar by keys and mouse, chooses, steps
// back or recalls a bookmark.
#pragma once

#include <cstdint>
#include <string_view>

namespace bm14b {

// Where a menu stands on the screen: n items, the longest w characters long;
// the frame from row top + 1 to row bottom + 2, columns left .. 81 - left.
struct MenuBox {
    int n = 0, w = 0;
    int left = 1, top = 1, bottom = 1;
};
MenuBox MenuBoxOf(uint8_t menu);
// Switches the highlight bar of a position of the box on or off.
void ToggleMenuBar(const MenuBox& box, int position);

// The catalogue with the settings menus, ParentMenu and LastPosition.
void BuildMenus();
uint8_t ParentMenuOf(uint8_t menu);

// Row 1: the banner "Brindlemoor XIV." centred, in the header attribute.
void DrawTitleBar();
void DrawMenu(uint8_t menu);
// Returns MenuChoice: key x 2000 + the highlighted item, key Enter (chosen,
// left click) or Esc (back, right click outside menu 1).
int32_t RunMenu(uint8_t menu);

// A catalogue key read as a decimal number; any other text gives 0.
int32_t KeyAsNumber(std::string_view key);

// What the main loop does with a chosen catalogue item, by its kind.
void ActOnItem(int item);

}  // namespace bm14b
