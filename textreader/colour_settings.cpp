/*
 * Runs the screen on which the reader's colours are changed by key or mouse. ColourSettingsScreen
 * draws it, then polls in a loop and hands the chosen main list entry to RunEntry, which leads
 * through the further steps: a character from the grid if only one is to change, a sub-menu line,
 * a palette colour. Apply writes straight into AttributeTable, and the menu entry into
 * MenuHighlight, so leaving by Esc takes back nothing already applied. Bars and the grid mark are
 * toggled, so the old place must be switched off before the position changes.
 */
#include "textreader/colour_settings.h"

#include <string_view>

#include "magazine/keys.h"
#include "platform/vpc.h"
#include "textreader/colours.h"
#include "textreader/mouse.h"
#include "textreader/screen.h"
#include "textreader/state.h"

namespace bm14b {

namespace {

using magazine::kKeyEnter;
using magazine::kKeyEscape;
using magazine::kKeyExtended;
using magazine::kKeyNone;

// The box and what stands in it, rows and columns from 1.
constexpr int kBoxTop = 4, kBoxBottom = 23, kBoxLeft = 13, kBoxRight = 68;
// 32 columns by 8 rows hold all 256 codes, on screen columns 15..46 and rows 5..12, clear of the
// bars that start at column 49.
constexpr int kGridTop = 5, kGridLeft = 15, kGridColumns = 32, kGridRows = 8;
constexpr int kPaletteTop = 14, kPaletteLeft = 16, kSwatchWidth = 10, kPaletteRows = 8;
constexpr int kBarFirst = 49, kBarLast = 66;  // every highlight bar
// Labels have 16 columns, 50..65, inside a bar of 18, which leaves one column free at either end.
constexpr int kLabelColumn = 50, kLabelWidth = 16;
constexpr int kSubMenuFirstRow = 6, kMainListFirstRow = 10;

// Positions in the main list, counted from 1 like the label tables, whose empty first string keeps
// index and position equal. The positions not named here, 2..7 and 11, stand for character
// classes.
constexpr int kOneCharacter = 1, kHeader = 8, kPattern = 9, kMenu = 10, kBack = 12;
constexpr int kMainEntries = 12;
constexpr int kBackgroundChoice = 1, kForegroundChoice = 2, kBlinkChoice = 3;
constexpr int kSubMenuChoices = 3;

// Code page 437: a0 á, 81 ü, 82 é, 93 ô, 94 ö, 96 û, a1 í.
constexpr std::string_view kMainLabels[kMainEntries + 1] = {
    "",
    "Egy karakter",
    "Kisbet\x96k",
    "Nagybet\x96k",
    "Ir\xa0sjelek",
    "Sz\xa0mok",
    "G\x94r\x94g bet\x96k",
    "Keretek",
    "Fejl\x82" "c",
    "H\xa0tt\x82rminta",
    "Men\x81",
    "Egy\x82" "b",
    "Vissza",
};
constexpr std::string_view kSubMenuLabels[kSubMenuChoices + 1] = {
    "",
    "H\xa0tt\x82rsz\xa1n",
    "El\x93t\x82rsz\xa1n",
    "Villog\xa0s",
};

// The class each main list entry changes (entries 2..7 and 11).
bool InClassOfEntry(int entry, uint8_t code) {
    switch (entry) {
    case 2: return ClassOf(code) == CharacterClass::Lower;
    case 3: return ClassOf(code) == CharacterClass::Upper;
    case 4: return ClassOf(code) == CharacterClass::Punctuation;
    case 5: return ClassOf(code) == CharacterClass::Digit;
    case 6: return ClassOf(code) == CharacterClass::Greek;
    case 7: return ClassOf(code) == CharacterClass::Frame;
    case 11: return ClassOf(code) == CharacterClass::Other;
    default: return false;
    }
}

// Whether table entry `index` (1..261) is changed by main list entry `entry`.
bool Affected(int entry, int index, uint8_t picked) {
    if (entry == kOneCharacter) return index == picked;
    if (entry == kHeader) return index == kEntryHeader;
    if (entry == kPattern) return index == kEntryPattern;
    // The bound comes before the cast: entry 258 would otherwise become code 2 and change along
    // with that code's class.
    return index <= 255 && InClassOfEntry(entry, uint8_t(index));
}

// Meant for steps of one: 0 goes to the last position and count + 1 to the first, however far
// outside the value lies.
int Wrap(int value, int count) {
    if (value < 1) return count;
    if (value > count) return 1;
    return value;
}

// One pass's key code: kKeyNone when no key is waiting. (On a monochrome
// adapter every read would wait; the platform's one text buffer is the colour
// adapter's, and the screen opens only in the colour scheme.)
uint8_t PollKey() { return vpc::KeyPressed() ? vpc::ReadKey() : kKeyNone; }

void ToggleBar(int row) { ToggleHighlight(kBarFirst, row, kBarLast); }

// ---------------------------------------------------------------- drawing

void DrawFrame() {
    PutColouredCell(kBoxLeft, kBoxTop, 218);
    PutColouredCell(kBoxRight, kBoxTop, 183);
    PutColouredCell(kBoxLeft, kBoxBottom, 212);
    PutColouredCell(kBoxRight, kBoxBottom, 188);
    for (int column = kBoxLeft + 1; column < kBoxRight; ++column) {
        PutColouredCell(column, kBoxTop, 196);
        PutColouredCell(column, kBoxBottom, 205);
    }
    for (int row = kBoxTop + 1; row < kBoxBottom; ++row) {
        PutColouredCell(kBoxLeft, row, 179);
        PutColouredCell(kBoxRight, row, 186);
        // Blanks the whole inside, so the frame has to be drawn before the labels, grid and
        // palette.
        for (int column = kBoxLeft + 1; column < kBoxRight; ++column) PutCell(column, row, ' ', 0);
    }
}

void DrawGrid() {
    ScreenWrite write;
    for (int y = 1; y <= kGridRows; ++y) {
        for (int x = 1; x <= kGridColumns; ++x) {
            // Code 65 stands at x = 2, y = 3, since 2 * 32 + 1 = 65; that is screen column 16, row
            // 7. PickCharacter uses the same formula to turn a position back into a code.
            PutColouredCell(kGridLeft - 1 + x, kGridTop - 1 + y, uint8_t((y - 1) * kGridColumns + (x - 1)));
        }
    }
}

int PaletteColour(int column, int row) { return (row - 1) + 8 * (column - 1); }

void DrawSwatch(int column, int row, bool designated) {
    ScreenWrite write;
    // Character 219 fills its cell with the foreground colour, so the colour number itself serves
    // as the attribute, and 128 adds the blink bit as the mark. Column 2, row 3 gives 2 + 8 = 10,
    // drawn on screen columns 26..35.
    const uint8_t attribute = uint8_t(PaletteColour(column, row) + (designated ? 128 : 0));
    const int first = kPaletteLeft + kSwatchWidth * (column - 1);
    for (int c = first; c < first + kSwatchWidth; ++c) PutCell(c, kPaletteTop - 1 + row, 219, attribute);
}

void DrawLabel(int row, std::string_view label) {
    int column = kLabelColumn;
    // A label of 6 characters moves (16 - 6) / 2 = 5 columns, to column 55; an odd remainder
    // leaves the extra blank on the right.
    if (MenuAlignment == kAlignCentred) column += (kLabelWidth - int(label.size())) / 2;
    WriteColoured(column, row, label);
}

void DrawScreen() {
    {
        ScreenWrite write;
        DrawFrame();
        for (int s = 1; s <= kSubMenuChoices; ++s) DrawLabel(kSubMenuFirstRow - 1 + s, kSubMenuLabels[s]);
        for (int e = 1; e <= kMainEntries; ++e) DrawLabel(kMainListFirstRow - 1 + e, kMainLabels[e]);
    }
    DrawGrid();
    for (int row = 1; row <= kPaletteRows; ++row) {
        DrawSwatch(1, row, false);
        DrawSwatch(2, row, false);
    }
}

// ---------------------------------------------------------------- mouse

bool LeftDownAt(int& column, int& row) {
    // The coordinates are written only when the result is true, so callers test it first in their
    // && chains.
    if (!MousePresent || !MouseLeftDown()) return false;
    column = MouseColumn();
    row = MouseRow();
    return true;
}

// A right click acts as Esc once the button is up again.
bool RightClicked() {
    if (!MousePresent || !MouseRightDown()) return false;
    // Without the wait, a button still held down would count as another Esc in the next step's
    // loop.
    WaitRightReleased();
    return true;
}

// ---------------------------------------------------------------- the steps

// The grid step: true with the picked code after Enter, false after Esc.
bool PickCharacter(uint8_t& picked) {
    int x = 1, y = 1;
    auto mark = [&] {
        ScreenWrite write;
        // Flipping the top attribute bit a second time restores the cell, so the mark needs no
        // saved copy of what was there.
        Cell(kGridLeft - 1 + x, kGridTop - 1 + y)[1] ^= 0x80;
    };
    auto moveTo = [&](int nx, int ny) {
        mark();
        x = nx, y = ny;
        mark();
    };
    mark();
    for (;;) {
        uint8_t code = PollKey();
        if (code == kKeyExtended) {
            // An extended key arrives as two reads, the second being the scan code. The variable
            // code keeps kKeyExtended, so a movement key cannot pass for Enter or Esc below.
            switch (vpc::ReadKey()) {
            case magazine::kScanUp: moveTo(x, Wrap(y - 1, kGridRows)); break;
            case magazine::kScanDown: moveTo(x, Wrap(y + 1, kGridRows)); break;
            case magazine::kScanLeft: moveTo(Wrap(x - 1, kGridColumns), y); break;
            case magazine::kScanRight: moveTo(Wrap(x + 1, kGridColumns), y); break;
            default: break;
            }
        }
        int column = 0, row = 0;
        if (LeftDownAt(column, row) && row >= kGridTop && row < kGridTop + kGridRows && column >= kGridLeft &&
            column < kGridLeft + kGridColumns) {
            // A click on column 16, row 7 moves the mark to x = 2, y = 3 and then counts as Enter.
            moveTo(column - kGridLeft + 1, row - kGridTop + 1);
            WaitLeftReleased();
            code = kKeyEnter;
        } else if (RightClicked()) {
            code = kKeyEscape;
        }
        if (code == kKeyEnter || code == kKeyEscape) {
            mark();
            // Position 1, 1 gives code 0, which can be picked but changes nothing, since Apply
            // starts at entry 1.
            picked = uint8_t((y - 1) * kGridColumns + (x - 1));
            return code == kKeyEnter;
        }
    }
}

// The sub-menu step: the chosen line (its bar left on), or 0 after Esc (its
// bar removed).
int ChooseSubMenu() {
    int choice = 1;
    auto moveTo = [&](int to) {
        // Both calls work on the current choice, so the assignment must stay between them; moving
        // to the same line switches its bar off and on again.
        ToggleBar(kSubMenuFirstRow - 1 + choice);
        choice = to;
        ToggleBar(kSubMenuFirstRow - 1 + choice);
    };
    ToggleBar(kSubMenuFirstRow - 1 + choice);
    for (;;) {
        uint8_t code = PollKey();
        if (code == kKeyExtended) {
            switch (vpc::ReadKey()) {
            case magazine::kScanHome: moveTo(1); break;
            case magazine::kScanUp: moveTo(Wrap(choice - 1, kSubMenuChoices)); break;
            case magazine::kScanEnd: moveTo(kSubMenuChoices); break;
            case magazine::kScanDown: moveTo(Wrap(choice + 1, kSubMenuChoices)); break;
            default: break;
            }
        }
        int column = 0, row = 0;
        if (LeftDownAt(column, row) && column >= kBarFirst && column <= kBarLast && row >= kSubMenuFirstRow &&
            row < kSubMenuFirstRow + kSubMenuChoices) {
            moveTo(row - kSubMenuFirstRow + 1);
            WaitLeftReleased();
            code = kKeyEnter;
        } else if (RightClicked()) {
            code = kKeyEscape;
        }
        if (code == kKeyEnter) return choice;
        if (code == kKeyEscape) {
            ToggleBar(kSubMenuFirstRow - 1 + choice);
            return 0;
        }
    }
}

// The palette step: the designated colour after Enter, -1 after Esc. On the
// background only the eight colours of column 1 can be designated.
int ChooseColour(bool background, int& chosenRow) {
    int column = 1, row = 1;
    auto moveTo = [&](int nc, int nr) {
        // Keeps the colour within 0..7, which fits the three background bits of an attribute. Left
        // and right then only redraw the same swatch.
        if (background) nc = 1;
        DrawSwatch(column, row, false);
        column = nc, row = nr;
        DrawSwatch(column, row, true);
    };
    DrawSwatch(column, row, true);
    for (;;) {
        uint8_t code = PollKey();
        if (code == kKeyExtended) {
            switch (vpc::ReadKey()) {
            case magazine::kScanUp: moveTo(column, Wrap(row - 1, kPaletteRows)); break;
            case magazine::kScanDown: moveTo(column, Wrap(row + 1, kPaletteRows)); break;
            case magazine::kScanLeft: moveTo(Wrap(column - 1, 2), row); break;
            case magazine::kScanRight: moveTo(Wrap(column + 1, 2), row); break;
            default: break;
            }
        }
        int mouseColumn = 0, mouseRow = 0;
        if (LeftDownAt(mouseColumn, mouseRow) && mouseRow >= kPaletteTop && mouseRow < kPaletteTop + kPaletteRows &&
            mouseColumn >= kPaletteLeft && mouseColumn < kPaletteLeft + 2 * kSwatchWidth) {
            // Screen columns 16..25 give 1 and 26..35 give 2. The 6 and 10 follow from
            // kPaletteLeft and kSwatchWidth and must change with them.
            const int clickedColumn = (mouseColumn - 6) / 10;
            if (!(background && clickedColumn == 2)) {
                moveTo(clickedColumn, mouseRow - kPaletteTop + 1);
                WaitLeftReleased();
                code = kKeyEnter;
            }
        } else if (RightClicked()) {
            code = kKeyEscape;
        }
        if (code == kKeyEnter || code == kKeyEscape) {
            // The mark goes on Esc as well as on Enter, so the palette is left plain for the next
            // use.
            DrawSwatch(column, row, false);
            chosenRow = row;
            return code == kKeyEnter ? PaletteColour(column, row) : -1;
        }
    }
}

void Apply(int entry, uint8_t picked, int choice, int colour, int paletteRow) {
    for (int i = 1; i < kAttributeCount; ++i) {
        if (!Affected(entry, i, picked)) continue;
        uint8_t& a = AttributeTable[size_t(i)];
        switch (choice) {
        // Keeps blink and foreground and replaces bits 4..6: 158 with palette row 5 becomes 128 +
        // 14 + 64 = 206.
        case kBackgroundChoice: a = uint8_t((a & 128) + (a & 15) + (paletteRow - 1) * 16); break;
        // Keeps the upper four bits, blink included: 30 with colour 10 becomes 16 + 10 = 26.
        case kForegroundChoice: a = uint8_t((a & 240) + colour); break;
        // Flips each entry on its own, so a class in which only some characters blink stays mixed,
        // the other way round.
        case kBlinkChoice: a ^= 128; break;
        default: break;
        }
    }
}

// Runs one chosen entry 1..11; false when the whole screen is to be left.
bool RunEntry(int entry) {
    uint8_t picked = 0;
    // Esc in the grid closes the whole screen, whereas Esc in the sub-menu or palette returns to
    // the main list.
    if (entry == kOneCharacter && !PickCharacter(picked)) return false;

    if (entry == kMenu) {
        int row = 1;
        if (ChooseColour(true, row) >= 0) {
            const int barRow = kMainListFirstRow - 1 + kMenu;
            // The main list bar is still on here; it is switched off before MenuHighlight changes
            // and on again after, so each toggle pair sees one value.
            ToggleBar(barRow);
            MenuHighlight = uint8_t(row - 1);
            ToggleBar(barRow);
        }
        DrawGrid();
        return true;
    }

    const int choice = ChooseSubMenu();
    if (choice == 0) return true;
    if (choice == kBlinkChoice) {
        Apply(entry, picked, choice, 0, 0);
    } else {
        // The background takes its value from the row and the foreground from the returned colour,
        // so Apply is given both. A result of -1 leaves the table untouched.
        int row = 1;
        const int colour = ChooseColour(choice == kBackgroundChoice, row);
        if (colour >= 0) Apply(entry, picked, choice, colour, row);
    }
    // The grid is drawn again to show the new attributes, and the bar ChooseSubMenu left on is
    // removed, also when the palette was left by Esc.
    DrawGrid();
    ToggleBar(kSubMenuFirstRow - 1 + choice);
    return true;
}

}  // namespace

void ColourSettingsScreen() {
    DrawScreen();
    int cursor = 1;
    auto moveTo = [&](int to) {
        ToggleBar(kMainListFirstRow - 1 + cursor);
        cursor = to;
        ToggleBar(kMainListFirstRow - 1 + cursor);
    };
    ToggleBar(kMainListFirstRow - 1 + cursor);
    for (;;) {
        uint8_t code = PollKey();
        if (code == kKeyExtended) {
            switch (vpc::ReadKey()) {
            case magazine::kScanHome: moveTo(1); break;
            case magazine::kScanUp: moveTo(Wrap(cursor - 1, kMainEntries)); break;
            case magazine::kScanEnd: moveTo(kMainEntries); break;
            case magazine::kScanDown: moveTo(Wrap(cursor + 1, kMainEntries)); break;
            default: break;
            }
        }
        int column = 0, row = 0;
        if (LeftDownAt(column, row) && column >= kBarFirst && column <= kBarLast && row >= kMainListFirstRow &&
            row < kMainListFirstRow + kMainEntries) {
            moveTo(row - kMainListFirstRow + 1);
            WaitLeftReleased();
            code = kKeyEnter;
        } else if (RightClicked()) {
            code = kKeyEscape;
        }
        if (code == kKeyEscape) return;
        if (code == kKeyEnter) {
            // The last entry ends the screen here and never reaches RunEntry, which has no case
            // for it.
            if (cursor == kBack) return;
            if (!RunEntry(cursor)) return;
        }
    }
}

}  // namespace bm14b
