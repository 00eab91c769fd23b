/*
 * Defines the one state record and resets it by assignment, so references to its fields stay
 * valid.
 */
#include "textreader/state.h"

#include <string>

#include "textreader/fonts.h"

namespace bm14b {

TextReaderState Reader;

void ResetTextReader() {
    Reader = TextReaderState{};
    BlankLine.text = std::string(80, ' ');
    BlankLine.next = nullptr;
    ResetFontBuffer();
}

}  // namespace bm14b
