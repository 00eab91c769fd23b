// Program-wide state of the graphical reader that the display code reads.
#pragma once

#include <cstdint>

namespace bm14 {

struct ReaderState {
    uint8_t currentMenu = 0;  // the menu the main menu shows (1..100); 1 when the loop starts
};

extern ReaderState Reader;
void ResetReaderState();

inline uint8_t& CurrentMenu = Reader.currentMenu;

// At least one of the ten bookmark slots holds an item.
bool AnyBookmarkUsed();

}  // namespace bm14
