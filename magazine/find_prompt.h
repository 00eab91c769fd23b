// The find prompt of both readers' viewers: `/` or Ctrl+F opens it, the
// reader types what to look for (code page 437, Hungarian letters too),
// Enter looks for it; the same key, or Enter, with nothing typed (and F3
// outside the prompt) looks for the last text again. Each viewer draws the
// prompt in its own style and moves to the line found.
#pragma once

#include <cstdint>
#include <string>

#include "magazine/keys.h"

namespace magazine {

inline constexpr size_t kFindCapacity = 20;
// "Keresés: " before the answer; "Nincs meg: " before an answer no line holds.
inline constexpr char kFindPrompt[] = "Keres\x82s: ";
inline constexpr char kFindNotFound[] = "Nincs meg: ";

enum class FindStep : uint8_t { Typing, Search, Cancel };

// One ordinary key (not 0) on the prompt: Esc cancels, Enter (and `/` or
// Ctrl+F with nothing typed) searches, Backspace takes the last character
// back, a printable character is added while it fits; anything else is
// ignored.
inline FindStep EditFindAnswer(std::string& answer, uint8_t key) {
    if (key == kKeyEscape) return FindStep::Cancel;
    if (key == kKeyEnter) return FindStep::Search;
    if ((key == kKeyFind || key == kKeyCtrlF) && answer.empty()) return FindStep::Search;
    if (key == kKeyBackspace) {
        if (!answer.empty()) answer.pop_back();
    } else if (key >= 32 && key != 127 && key != kKeyNone && key != kKeyRedraw && answer.size() < kFindCapacity) {
        answer += char(key);
    }
    return FindStep::Typing;
}

// What the viewers keep between finds: the text last looked for, and the
// line it was found on (0 none).
struct FindState {
    std::string last;
    int hit = 0;
};

// The line after which the next find begins: after the last hit while it is
// still in view (first .. first + rows - 1), else just before the top line.
inline int FindStart(const FindState& find, int top, int rows) {
    if (find.hit >= top && find.hit <= top + rows - 1) return find.hit;
    return top - 1;
}

}  // namespace magazine
