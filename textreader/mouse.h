// The mouse through the driver's services, in text cells: column 1..80 and
// row 1..25 from the driver's virtual 640x200 screen (8x8 units per cell).
// The pointer is the driver's own text pointer. Callers test MousePresent
// and make no call without a mouse; these operations do not test it.
#pragma once

#include <cstdint>

namespace bm14b {

void MouseReset();  // MousePresent := the driver answered the reset
void MouseShow();
void MouseHide();
bool MouseLeftDown();
bool MouseRightDown();
int MouseColumn();
int MouseRow();

// The cell of a driver position, taken as unsigned 16-bit numbers.
inline constexpr int ColumnOfMouseX(uint16_t x) { return x / 8 + 1; }
inline constexpr int RowOfMouseY(uint16_t y) { return y / 8 + 1; }

// Waits until the button reads as released (each query is a poll point).
void WaitLeftReleased();
void WaitRightReleased();

}  // namespace bm14b
