/*
 * Sorts character codes into classes, toggles the menu bar and paints the menu background.
 * BackgroundMode selects the background and AttributeTable colours it, while MonoMode and
 * MenuHighlight shape the bar. DrawBackground takes its cells from BackgroundCell, which menu.cpp
 * also calls to restore single cells, so the two agree on every position.
 */
#include "textreader/colours.h"

#include "textreader/screen.h"
#include "textreader/state.h"

namespace bm14b {

namespace {

bool In(uint8_t code, int low, int high) { return code >= low && code <= high; }

bool IsLower(uint8_t c) {
    return In(c, 97, 122) || In(c, 129, 140) || c == 145 || c == 147 || c == 148 || c == 150 || In(c, 160, 164);
}
bool IsUpper(uint8_t c) {
    return In(c, 65, 90) || c == 128 || In(c, 141, 144) || c == 146 || c == 149 || In(c, 151, 154) || c == 165 ||
           c == 167;
}
bool IsPunctuation(uint8_t c) {
    return In(c, 33, 47) || In(c, 58, 64) || In(c, 91, 96) || In(c, 123, 127) || In(c, 155, 159) || c == 166 ||
           In(c, 168, 175);
}

}  // namespace

CharacterClass ClassOf(uint8_t code) {
    // The classes do not overlap, so the order of these tests does not matter. The first four
    // cover 33..175 without a gap; 0..32, 176..178, 219..223 and 241..255 end as Other.
    if (IsLower(code)) return CharacterClass::Lower;
    if (IsUpper(code)) return CharacterClass::Upper;
    if (IsPunctuation(code)) return CharacterClass::Punctuation;
    if (In(code, 48, 57)) return CharacterClass::Digit;
    if (In(code, 224, 240)) return CharacterClass::Greek;
    if (In(code, 179, 218)) return CharacterClass::Frame;
    return CharacterClass::Other;
}

bool IsShadeOrBlock(uint8_t code) { return In(code, 176, 178) || In(code, 219, 223); }

void ToggleHighlight(int firstColumn, int row, int lastColumn) {
    if (row < 1 || row > kRows) return;
    if (firstColumn < 1) firstColumn = 1;
    if (lastColumn > kColumns) lastColumn = kColumns;
    ScreenWrite write;
    // The shift puts the colour into the background half and keeps the text colour: MenuHighlight
    // 7 gives mask 112, which turns attribute 30 into 110.
    const uint8_t mask = uint8_t(MenuHighlight << 4);
    for (int column = firstColumn; column <= lastColumn; ++column) {
        uint8_t* cell = Cell(column, row);
        if (MonoMode == 1 && cell[0] != 0 && cell[0] != 255) continue;
        cell[1] ^= mask;
    }
}

// Needs row 2 or more, as row 1 makes the caption index negative. On false both outputs keep the
// caller's values.
bool BackgroundCell(int column, int row, uint8_t& character, uint8_t& attribute) {
    if (BackgroundMode == kBackgroundPattern) {
        character = kPatternCharacter;
        attribute = AttributeTable[kEntryPattern];
        return true;
    }
    if (BackgroundMode != kBackgroundCaption) return false;
    // The caption runs on from row to row: each row starts 8 characters
    // further into it than the row above.
    character = uint8_t(kCaption[((row - 2) * kColumns + column - 1) % kCaptionLength]);
    int entry = kEntryHeader;
    if (character >= 'A' && character <= 'Z') {
        entry = kEntryCaptionCapitals;
    } else if (character >= 'a' && character <= 'z') {
        entry = kEntryCaptionSmall;
    } else if (character == '.') {
        entry = kEntryCaptionFullStop;
    } else if (character == ' ') {
        entry = kEntryCaptionSpace;
    }
    attribute = AttributeTable[size_t(entry)];
    return true;
}

void DrawBackground() {
    if (BackgroundMode != kBackgroundCaption && BackgroundMode != kBackgroundPattern) return;
    ScreenWrite write;
    for (int row = 2; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            uint8_t character = 0, attribute = 0;
            BackgroundCell(column, row, character, attribute);
            PutCell(column, row, character, attribute);
        }
    }
    // The old box is painted over, so DrawMenu has nothing to clear. Without a background the
    // early return keeps the record and DrawMenu clears the box itself.
    ShownMenuBox = CellArea{};
}

}  // namespace bm14b
