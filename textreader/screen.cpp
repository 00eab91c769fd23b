/*
 * Puts characters and attributes straight into text memory, whose address follows VideoBuffer on
 * each call. The string writers cut text after column 80 instead of wrapping it. None of them
 * hides the mouse pointer; that is left to a ScreenWrite held by the caller.
 */
#include "textreader/screen.h"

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

// The attribute follows the character's own code: 'A' takes table entry 65.
void PutColouredCell(int column, int row, uint8_t character) {
    PutCell(column, row, character, AttributeTable[character]);
}

void WriteColoured(int column, int row, std::string_view text) {
    for (char c : text) {
        if (column > kColumns) break;
        PutColouredCell(column++, row, uint8_t(c));
    }
}

void WriteWithAttribute(int column, int row, std::string_view text, uint8_t attribute) {
    for (char c : text) {
        if (column > kColumns) break;
        PutCell(column++, row, uint8_t(c), attribute);
    }
}

ScreenWrite::ScreenWrite() {
    if (MousePresent) MouseHide();
}

ScreenWrite::~ScreenWrite() {
    if (MousePresent) MouseShow();
}

}  // namespace bm14b
