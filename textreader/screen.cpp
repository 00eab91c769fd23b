/*
 * Puts characters and attributes straight into the text buffer, whose address Cell works out from
 * VideoBuffer. The writing functions leave the mouse pointer alone, so a caller keeps a
 * ScreenWrite alive around them.
 */
#include "textreader/screen.h"

#include <algorithm>

#include "platform/vpc.h"
#include "textreader/mouse.h"
#include "textreader/state.h"

namespace bm14b {

uint8_t* Screen() { return vpc::TextMemory(VideoBuffer == 2 ? 0xB000 : 0xB800); }

void PutCell(int column, int row, uint8_t character, uint8_t attribute) {
    uint8_t* cell = Cell(column, row);
    cell[0] = character;
    cell[1] = attribute;
}

void PutColouredCell(int column, int row, uint8_t character) {
    PutCell(column, row, character, AttributeTable[character]);
}

void WriteColoured(int column, int row, std::string_view text) {
    for (char c : text) {
        // Column 81 would already be the first cell of the next row.
        if (column > kColumns) break;
        PutColouredCell(column++, row, uint8_t(c));
    }
}

void WriteWithAttribute(int column, int row, std::string_view text, uint8_t attribute) {
    if (column > kColumns) return;
    // The screen looked up once for the whole text.
    uint8_t* cell = Cell(column, row);
    // Cuts the text at the right edge: from column 75, 81 - 75 = 6 characters fit.
    const size_t count = std::min(text.size(), size_t(kColumns + 1 - column));
    for (size_t i = 0; i < count; ++i, cell += 2) {
        cell[0] = uint8_t(text[i]);
        cell[1] = attribute;
    }
}

ScreenWrite::ScreenWrite() {
    if (MousePresent) MouseHide();
}

ScreenWrite::~ScreenWrite() {
    if (MousePresent) MouseShow();
}

}  // namespace bm14b
