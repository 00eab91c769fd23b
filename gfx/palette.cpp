/*
 * Sends colours to the DAC with their three stored values rearranged by ChannelOrder.
 */
#include "gfx/palette.h"

#include "gfx/vesa.h"

namespace bm14 {

PaletteState Palette;

void ResetPalette() { Palette = PaletteState{}; }

bool ChannelOrderValid(const ChannelOrderTable& order) {
    for (uint8_t o : order) {
        if (o < 1 || o > 3) return false;
    }
    return true;
}

Colour OrderedColour(const uint8_t stored[3]) {
    // The all-zero order at start-up would index before the array, so the plain order replaces it.
    // Order 3, 2, 1 turns stored 10, 20, 30 into 30, 20, 10.
    const ChannelOrderTable order = ChannelOrderValid(ChannelOrder) ? ChannelOrder : kPlainChannelOrder;
    return {stored[order[0] - 1], stored[order[1] - 1], stored[order[2] - 1]};
}

void SetOrderedColour(uint8_t index, const uint8_t stored[3]) {
    const Colour c = OrderedColour(stored);
    SetDacColour(index, c[0], c[1], c[2]);
}

}  // namespace bm14
