/*
 * Draws the boxed menus and turns keys and clicks into a choice. A menu is the set of
 * TextCatalogue entries bearing its number, and a position is an entry's rank among them in
 * catalogue order; sizing, drawing and bookmark recall count alike and have to agree. RunMenu
 * moves the bar by toggling it off, changing the position and toggling it on. ShownMenuBox
 * remembers the box on the screen for the next DrawMenu. BuildMenus has to run first, as it fills
 * the catalogue.
 */
#include "textreader/menu.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "magazine/catalogue.h"
#include "magazine/keys.h"
#include "platform/vpc.h"
#include "textreader/colours.h"
#include "textreader/mouse.h"
#include "textreader/screen.h"
#include "textreader/state.h"
#include "textreader/viewer.h"

namespace bm14b {

using magazine::TextCatalogue;

namespace {

constexpr uint8_t kFrameTopLeft = 218, kFrameTop = 196, kFrameTopRight = 183;
constexpr uint8_t kFrameLeft = 179, kFrameRight = 186;
constexpr uint8_t kFrameBottomLeft = 212, kFrameBottom = 205, kFrameBottomRight = 188;

// A cell of a box; cells off the screen are left out, so no box reaches
// outside it.
void PutBoxCell(int column, int row, uint8_t character, uint8_t attribute) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    PutCell(column, row, character, attribute);
}

void PutFrameCell(int column, int row, uint8_t character) {
    PutBoxCell(column, row, character, AttributeTable[character]);
}

// The cells of the box on the screen that the next box does not cover, back
// to the background (blank without one); the title row is left alone.
void ClearUncovered(const CellArea& shown, const CellArea& next) {
    for (int row = std::max(shown.firstRow, 2); row <= std::min(shown.lastRow, kRows); ++row) {
        for (int column = std::max(shown.firstColumn, 1); column <= std::min(shown.lastColumn, kColumns); ++column) {
            if (next.Holds(column, row)) continue;
            uint8_t character = ' ', attribute = 0;
            BackgroundCell(column, row, character, attribute);
            PutCell(column, row, character, attribute);
        }
    }
}

}  // namespace

MenuBox MenuBoxOf(uint8_t menu) {
    MenuBox box;
    for (int i = 1; i <= magazine::kCatalogueSize; ++i) {
        const magazine::CatalogueItem& item = TextCatalogue[size_t(i)];
        if (item.menu != menu) continue;
        ++box.n;
        box.w = std::max(box.w, int(item.title.length));
    }
    // The width is the longest title plus a frame column and two blanks on either side. With w =
    // 20 left is 28, the right frame stands in 81 - 28 = 53 and titles start in column 31. An odd
    // w leaves one more blank column on the right.
    box.left = std::max((80 - (box.w + 6)) / 2 + 1, 1);
    // With n = 5 top is 8 and bottom 15: the frame takes rows 9 and 17, the items rows 11..15.
    // Twenty items are the most that fit between the title row and row 25.
    box.top = (24 - (box.n + 4)) / 2 + 1;
    box.bottom = box.top + box.n + 2;
    return box;
}

void BuildMenus() { magazine::BuildTextCatalogue(); }

uint8_t ParentMenuOf(uint8_t menu) { return menu <= magazine::kMenuCount ? magazine::ParentMenu[menu] : 0; }

int32_t KeyAsNumber(std::string_view key) {
    int32_t value = 0;
    // from_chars skips no spaces and takes no plus sign, and the end test rejects trailing text:
    // "12" gives 12, while "12a", an empty key and numbers beyond 32 bits give 0.
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (error != std::errc() || end != key.data() + key.size()) return 0;
    return value;
}

void DrawTitleBar() {
    ScreenWrite write;
    const std::string banner = std::string(32, ' ') + "Brindlemoor XIV." + std::string(32, ' ');
    WriteWithAttribute(1, 1, banner, AttributeTable[kEntryHeader]);
}

void DrawMenu(uint8_t menu) {
    const MenuBox box = MenuBoxOf(menu);
    const int l = box.left, r = 81 - box.left, t = box.top, b = box.bottom;
    const CellArea area{l, r, t + 1, b + 2};
    ScreenWrite write;
    // Has to run while ShownMenuBox still holds the old box. Cells common to both are skipped
    // because the new box writes its whole area.
    ClearUncovered(ShownMenuBox, area);
    ShownMenuBox = area;
    PutFrameCell(l, t + 1, kFrameTopLeft);
    for (int c = l + 1; c <= 80 - l; ++c) PutFrameCell(c, t + 1, kFrameTop);
    PutFrameCell(r, t + 1, kFrameTopRight);
    for (int row = t + 2; row <= b + 1; ++row) {
        PutFrameCell(l, row, kFrameLeft);
        // Character 0, not a space: in monochrome ToggleHighlight changes only cells holding 0 or
        // 255, so with spaces the bar would not show.
        for (int c = l + 1; c <= 80 - l; ++c) PutBoxCell(c, row, 0, 0);
        PutFrameCell(r, row, kFrameRight);
    }
    PutFrameCell(l, b + 2, kFrameBottomLeft);
    for (int c = l + 1; c <= 80 - l; ++c) PutFrameCell(c, b + 2, kFrameBottom);
    PutFrameCell(r, b + 2, kFrameBottomRight);

    int k = 0;
    for (int i = 1; i <= magazine::kCatalogueSize; ++i) {
        const magazine::CatalogueItem& item = TextCatalogue[size_t(i)];
        if (item.menu != menu) continue;
        ++k;
        int column = l + 3;
        // A title of 9 characters in a box with w = 20 moves (20 - 9) / 2 = 5 columns to the
        // right.
        if (MenuAlignment == kAlignCentred) column += (box.w - item.title.length) / 2;
        const int row = t + 2 + k;
        for (char c : item.title.View()) {
            PutBoxCell(column++, row, uint8_t(c), AttributeTable[uint8_t(c)]);
        }
    }
}

void ToggleMenuBar(const MenuBox& box, int position) {
    // The row matches the t + 2 + k of DrawMenu. As this is a toggle, a second call for the same
    // position removes the bar.
    ToggleHighlight(box.left + 2, box.top + 2 + position, 79 - box.left);
}

// Alt+F1..F10 in a menu: the bookmark's article at its line, then the
// item's menu with the item highlighted. False for a slot that names no item
// of a menu.
bool RecallBookmark(int slot, uint8_t& menu, int& position) {
    const magazine::Bookmark& mark = Bookmarks[size_t(slot)];
    const uint8_t i = mark.item;
    if (i == 0 || i > magazine::kCatalogueSize) return false;
    const magazine::CatalogueItem& item = TextCatalogue[i];
    if (item.menu == 0) return false;
    // The checks above return before menu, position or the screen is touched, so after false
    // RunMenu carries on without redrawing.
    menu = item.menu;
    CurrentMenu = menu;
    switch (item.kind) {
        case magazine::kKindArticle: ShowArticle(item.key.View(), i, true, mark.line); break;
        case magazine::kKindBookmarkArticle:
            ShowArticle(std::string(item.key.View()) + "1", i, true, mark.line);
            break;
        case magazine::kKindArticleNoPrint: ShowArticle(item.key.View(), i, false, mark.line); break;
        default: break;
    }
    position = 0;
    for (int k = 1; k <= i; ++k) {
        if (TextCatalogue[size_t(k)].menu == menu) ++position;
    }
    return true;
}

int32_t RunMenu(uint8_t menu) {
    DrawMenu(menu);
    MenuBox box = MenuBoxOf(menu);
    int p = magazine::LastPosition[menu];
    ToggleMenuBar(box, p);
    uint8_t code = magazine::kKeyNone;
    while (code != magazine::kKeyEnter && code != magazine::kKeyEscape) {
        code = magazine::kKeyNone;
        if (vpc::KeyPressed()) code = vpc::ReadKey();
        const bool extended = code == magazine::kKeyExtended;
        if (MousePresent) {
            if (MouseLeftDown()) {
                const int column = MouseColumn(), row = MouseRow();
                // Exactly the cells the bar can cover: with top 8 and n = 5, rows 11..15 give p =
                // 1..5.
                if (column >= box.left + 2 && column <= 79 - box.left && row >= box.top + 3 &&
                    row <= box.top + box.n + 2) {
                    ToggleMenuBar(box, p);
                    p = row - box.top - 2;
                    ToggleMenuBar(box, p);
                    // Without this wait the button, still held, could count as a click on the
                    // screen that opens next.
                    WaitLeftReleased();
                    code = magazine::kKeyEnter;
                }
            }
            if (MouseRightDown()) {
                WaitRightReleased();
                if (menu != 1) code = magazine::kKeyEscape;
            }
        }
        // An extended key's scan code is read even when a click has decided
        // the pass, or it would be taken for a key of its own later (80, Down,
        // as "P" in the viewer).
        const uint8_t scan = extended ? vpc::ReadKey() : 0;
        if (code != magazine::kKeyExtended) continue;
        if (scan == magazine::kScanHome || scan == magazine::kScanUp || scan == magazine::kScanEnd || scan == magazine::kScanDown) {
            ToggleMenuBar(box, p);
            if (scan == magazine::kScanHome) p = 1;
            if (scan == magazine::kScanUp) --p;
            if (scan == magazine::kScanEnd) p = box.n;
            if (scan == magazine::kScanDown) ++p;
            // The bar wraps round: Up at 1 gives 0 and so box.n, Down at box.n gives box.n + 1 and
            // so 1.
            if (p < 1) p = box.n;
            if (p > box.n) p = 1;
            ToggleMenuBar(box, p);
        } else if (const int slot = magazine::BookmarkRecallSlot(scan)) {
            // On success menu and p may name another menu, so the box is worked out afresh, and
            // the position stored and the choice returned at the end belong to that menu.
            if (RecallBookmark(slot, menu, p)) {
                DrawTitleBar();
                DrawBackground();
                DrawMenu(menu);
                box = MenuBoxOf(menu);
                ToggleMenuBar(box, p);
            }
        }
        code = magazine::kKeyNone;
    }
    magazine::LastPosition[menu] = uint8_t(p);
    return magazine::MakeMenuChoice(code, magazine::ItemAtPosition(TextCatalogue, menu, p));
}

}  // namespace bm14b
