// A 5x7 font of the demo's own, for labels in the graphics modes and as the
// source of the user font it loads into the text mode's character generator.
#pragma once
#include <cstdint>

namespace demo {

// Rows of the glyph (bit 4 leftmost), or nullptr for a character it lacks.
const uint8_t* MiniGlyph(char c);

}  // namespace demo
