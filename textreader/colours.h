// The colour scheme: every character takes the attribute stored for its code
// in AttributeTable; six further entries colour the title and status rows
// and the two backgrounds of the menu screen; MenuHighlight colours the bars.
#pragma once

#include <cstdint>

namespace bm14b {

// The classes of codes 1..255, as the colour settings screen offers them.
enum class CharacterClass : uint8_t { Lower, Upper, Punctuation, Digit, Greek, Frame, Other };
CharacterClass ClassOf(uint8_t code);
// The shades and blocks (176..178, 219..223), which the default schemes
// colour like digits although the settings screen counts them as Other.
bool IsShadeOrBlock(uint8_t code);

// XORs MenuHighlight x 16 into the attributes of columns first..last of a row:
// every cell in the colour scheme, only the blank cells (character 0 or 255)
// in the monochrome one. Toggling twice restores the cells.
void ToggleHighlight(int firstColumn, int row, int lastColumn);

// Rows 2..25 as BackgroundMode says: the caption "Brindlemoor XIV.  " written
// on and on, or the pattern character 176; any other value draws nothing.
// A drawn background has no menu box on it any more (ShownMenuBox).
void DrawBackground();
// The background's cell at a column and row 2..25; false when BackgroundMode
// draws none.
bool BackgroundCell(int column, int row, uint8_t& character, uint8_t& attribute);

inline constexpr char kCaption[] = "Brindlemoor XIV.  ";
inline constexpr int kCaptionLength = 18;
inline constexpr uint8_t kPatternCharacter = 176;

}  // namespace bm14b
