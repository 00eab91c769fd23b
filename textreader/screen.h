// Direct writes into the 80x25 text screen, rows and columns from 1: a cell
// is a character byte and an attribute byte at (row - 1) x 160 +
// (column - 1) x 2 of the buffer VideoBuffer names.
#pragma once

#include <cstdint>
#include <string_view>

namespace bm14b {

inline constexpr int kColumns = 80, kRows = 25;

// The text buffer the program writes to (colour or monochrome, VideoBuffer).
uint8_t* Screen();

inline uint8_t* Cell(int column, int row) { return Screen() + (row - 1) * 160 + (column - 1) * 2; }

void PutCell(int column, int row, uint8_t character, uint8_t attribute);
// Each character with the AttributeTable entry of its own code.
void PutColouredCell(int column, int row, uint8_t character);
void WriteColoured(int column, int row, std::string_view text);
// Each character with one attribute.
void WriteWithAttribute(int column, int row, std::string_view text, uint8_t attribute);

// Hides the mouse pointer for the lifetime of a screen write when a mouse is
// present, so the driver's pointer never stands in a cell being written.
struct ScreenWrite {
    ScreenWrite();
    ~ScreenWrite();
    ScreenWrite(const ScreenWrite&) = delete;
    ScreenWrite& operator=(const ScreenWrite&) = delete;
};

}  // namespace bm14b
