// The key codes both readers act on, and the result of a menu.
//
// The keyboard gives one 8-bit code per key; an extended key gives 0 and then
// its scan code. Inside a screen two codes no key delivers stand for events of
// the screen itself.
#pragma once

#include <cstdint>

namespace magazine {

// Ordinary codes.
inline constexpr uint8_t kKeyExtended = 0;  // a scan code follows
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyEscape = 27;
inline constexpr uint8_t kKeySpace = 32;
inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyFind = '/';    // in a viewer: the find prompt
inline constexpr uint8_t kKeyCtrlF = 6;     // the same
inline constexpr uint8_t kScanF3 = 61;      // after a 0: find again
// Internal codes of the screens.
inline constexpr uint8_t kKeyRedraw = 253;  // the whole screen is to be drawn again
inline constexpr uint8_t kKeyNone = 254;    // no key came in this pass

// Scan codes after a 0.
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanCtrlF1 = 94;    // Ctrl+F1 .. Ctrl+F10: set bookmark 1..10
inline constexpr uint8_t kScanCtrlF10 = 103;
inline constexpr uint8_t kScanAltF1 = 104;    // Alt+F1 .. Alt+F10: recall bookmark 1..10
inline constexpr uint8_t kScanAltF10 = 113;

// The bookmark slot (1..10) a scan code sets or recalls, or 0.
inline constexpr int BookmarkSetSlot(uint8_t scan) {
    return scan >= kScanCtrlF1 && scan <= kScanCtrlF10 ? scan - kScanCtrlF1 + 1 : 0;
}
inline constexpr int BookmarkRecallSlot(uint8_t scan) {
    return scan >= kScanAltF1 && scan <= kScanAltF10 ? scan - kScanAltF1 + 1 : 0;
}

// A menu's result: key x 2000 + catalogue item (0 when the menu has no item
// at the highlighted row), key kKeyEnter (chosen) or kKeyEscape (back).
using MenuChoice = int32_t;
inline constexpr int32_t kChoiceKeyFactor = 2000;

inline constexpr MenuChoice MakeMenuChoice(uint8_t key, int item) { return MenuChoice(key) * kChoiceKeyFactor + item; }
inline constexpr int ChoiceKey(MenuChoice choice) { return choice / kChoiceKeyFactor; }
inline constexpr int ChoiceItem(MenuChoice choice) { return choice % kChoiceKeyFactor; }

}  // namespace magazine
