// The mouse driver wrappers and the pointer the program draws itself.
//
// The driver works in quarter pixels: the pointer's pixel position is the
// driver position divided by 4. The drawn pointer is a 16 x 16 image (pixels
// of value 0 transparent) whose background is saved and restored through the
// display driver, on the page that PageOffset selects.
//
// PointerHandler is the driver's event routine. The platform calls it only at
// its poll points (KeyPressed, ReadKey, MouseGetState, WaitVerticalRetrace,
// ...), so it can run between any two such calls of the program. Its guard is
// PointerVisible: the program draws only while the pointer is hidden, and
// while it is visible the drawing page is the displayed page.
#pragma once

#include <cstdint>

#include "gfx/image.h"

namespace bm14 {

using PointerShape = FixedImage<16, 16>;  // 260 bytes

struct PointerState {
    bool mousePresent = false;
    PointerShape image;        // the current shape
    PointerShape background;   // the pixels under the drawn pointer
    int16_t x = 0, y = 0;      // top-left pixel where it was last drawn
    uint8_t hotX = 0, hotY = 0;
    bool installed = false;    // the event routine is registered
    bool visible = false;      // drawn and following the mouse
};

extern PointerState Pointer;
// The state at program start: not installed, not visible, hot spot (0, 0).
void ResetPointer();

// The names the program uses for the pointer's shared state.
inline bool& MousePresent = Pointer.mousePresent;
inline int16_t& PointerX = Pointer.x;
inline int16_t& PointerY = Pointer.y;
inline uint8_t& HotSpotX = Pointer.hotX;
inline uint8_t& HotSpotY = Pointer.hotY;
inline bool& PointerInstalled = Pointer.installed;
inline bool& PointerVisible = Pointer.visible;
inline PointerShape& PointerImage = Pointer.image;
inline PointerShape& PointerBackground = Pointer.background;

// The range the program always gives the driver: the whole 16 x 16 image stays
// on the 640 x 400 page.
inline constexpr uint16_t kMouseMaxX = 2496, kMouseMaxY = 1536;

// ---------------------------------------------------------------- driver wrappers
// Positions in driver units (four per pixel).
void MouseReset();  // sets MousePresent
bool MouseLeftDown();
bool MouseRightDown();
uint16_t MouseX();
uint16_t MouseY();
void MouseSetPosition(uint16_t x, uint16_t y);
void MouseSetRange(uint16_t xmin, uint16_t ymin, uint16_t xmax, uint16_t ymax);

// ---------------------------------------------------------------- drawn pointer
// Registers PointerHandler for mouse moves, sensitivity 4 / 4. Installed, not visible.
void InstallPointer();
// Unregisters it; a visible pointer's background is put back first.
void RemovePointer();
// If installed and visible: not visible, then the background is put back.
void HidePointer();
// If installed and not visible: drawn at the mouse's position, then visible.
void ShowPointer();
// If installed: the 260-byte shape record and the hot spot, redrawn when visible.
void SetPointerShape(const uint8_t* shape, uint8_t hotX, uint8_t hotY);
// The hot spot inside the inclusive rectangle.
bool PointerInRect(int x1, int y1, int x2, int y2);
// The driver's event routine; never called by the program.
void PointerHandler(uint16_t events, uint16_t buttons, uint16_t x, uint16_t y);

}  // namespace bm14
