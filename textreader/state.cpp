#include "textreader/state.h"

#include <string>

namespace bm14b {

TextReaderState Reader;

void ResetTextReader() {
    Reader = TextReaderState{};
    BlankLine.text = std::string(80, ' ');
    BlankLine.next = nullptr;
}

}  // namespace bm14b
