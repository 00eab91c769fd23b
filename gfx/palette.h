// The channel order of the display: which of a colour's three stored values
// goes out to the DAC as red, green and blue. Every colour the interface sets
// (artwork, menu colours, settings) goes through it; the pictures' own
// palettes do not. The reader's settings file sets it from above.
#pragma once

#include <array>
#include <cstdint>

namespace bm14 {

using Colour = std::array<uint8_t, 3>;  // red, green, blue as stored, 0..63
using ChannelOrderTable = std::array<uint8_t, 3>;

inline constexpr ChannelOrderTable kPlainChannelOrder = {1, 2, 3};

struct PaletteState {
    ChannelOrderTable channelOrder{};  // each 1..3; all 0 before the settings are read
};

extern PaletteState Palette;
void ResetPalette();  // all zero, as at start-up

inline ChannelOrderTable& ChannelOrder = Palette.channelOrder;

// Every value of the order in 1..3.
bool ChannelOrderValid(const ChannelOrderTable& order);
// The three values of a colour in the order they go to the DAC as red, green
// and blue, through ChannelOrder; an order with a value outside 1..3 is taken
// as 1, 2, 3.
Colour OrderedColour(const uint8_t stored[3]);
// One palette entry from three stored values through ChannelOrder.
void SetOrderedColour(uint8_t index, const uint8_t stored[3]);

}  // namespace bm14
