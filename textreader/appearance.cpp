/*
 * Fills AttributeTable and the menu settings with one of two built-in schemes, chosen by MonoMode,
 * which must therefore hold its value before the call. Character codes take their colour from
 * their class; the caption, header and pattern entries are then set by name, since no code stands
 * for them.
 */
#include "textreader/appearance.h"

#include "textreader/colours.h"
#include "textreader/state.h"

namespace bm14b {

namespace {

// The schemes below are initialised by position, so reordering these fields silently moves colours
// to other classes.
struct SchemeColours {
    uint8_t punctuation, digit, upper, lower, frame, greek, other;
    uint8_t captionCapitals, captionSmall, captionFullStop, captionSpace, header, pattern, highlight;
};
constexpr SchemeColours kColourScheme{3, 6, 10, 2, 14, 12, 13, 3, 11, 10, 11, 11, 9, 5};
constexpr SchemeColours kMonochromeScheme{7, 7, 15, 7, 15, 7, 7, 15, 7, 15, 7, 15, 7, 7};

}  // namespace

void SetDefaultAppearance() {
    const SchemeColours& s = MonoMode == 0 ? kColourScheme : kMonochromeScheme;
    // Entry 0 keeps this zero, because the loop starts at code 1.
    AttributeTable.fill(0);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int code = 1; code <= 255; ++code) {
        const uint8_t c = uint8_t(code);
        uint8_t colour = s.other;
        // The shades and blocks like digits, although the settings screen
        // counts them among "Egyéb".
        if (IsShadeOrBlock(c)) {
            colour = s.digit;
        } else {
            switch (ClassOf(c)) {
                case CharacterClass::Lower: colour = s.lower; break;
                case CharacterClass::Upper: colour = s.upper; break;
                case CharacterClass::Punctuation: colour = s.punctuation; break;
                case CharacterClass::Digit: colour = s.digit; break;
                case CharacterClass::Greek: colour = s.greek; break;
                case CharacterClass::Frame: colour = s.frame; break;
                case CharacterClass::Other: colour = s.other; break;
            }
        }
        AttributeTable[size_t(code)] = colour;
    }
    AttributeTable[kEntryCaptionCapitals] = s.captionCapitals;
    AttributeTable[kEntryCaptionSmall] = s.captionSmall;
    AttributeTable[kEntryCaptionFullStop] = s.captionFullStop;
    AttributeTable[kEntryCaptionSpace] = s.captionSpace;
    AttributeTable[kEntryHeader] = s.header;
    AttributeTable[kEntryPattern] = s.pattern;
    MenuHighlight = s.highlight;
    MenuAlignment = kAlignCentred;
    BackgroundMode = kBackgroundCaption;
}

}  // namespace bm14b
