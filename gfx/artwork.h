// The screen frame and the interface artwork of BMTHINGS.DAT.
//
// The member is read from its first byte in the layout of
// magazine/artwork_layout.h: ArtworkPalette, button images 1..22, the bottom
// and top panels, PointerShapes 1..3, SlotEmptyImage and SlotSetImage. The block sizes are the program's: each block is read
// with its fixed size and its record is taken as the fixed width and height,
// whatever the stored header says, and bytes beyond the member's end read as
// 0, so no image is ever drawn from outside its block.
//
// Each page: top panel rows 0-78, bottom panel rows 329-399 with the button
// bar at y = 349, content area between.
#pragma once

#include <cstdint>

#include "gfx/image.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "magazine/artwork_layout.h"

namespace bm14 {

inline constexpr int kButtonImageCount = magazine::kArtworkButtonCount;
inline constexpr int kButtonCount = 9;
inline constexpr int kBottomPanelY = 329;
inline constexpr int kButtonY = 349;

using SlotImage = FixedImage<magazine::kSlotImageSize, magazine::kSlotImageSize>;  // 733 bytes
inline constexpr uint32_t kCounterBackgroundBytes = 208 * 16 + kImageHeader;  // 3,332

struct ArtworkState {
    uint8_t palette[768] = {};
    uint8_t* buttonImages[kButtonImageCount + 1] = {};  // 1..22, heap blocks
    PointerShape pointerShapes[4];                     // 1..3
    SlotImage slotEmpty, slotSet;
    uint8_t* counterBackground = nullptr;              // heap block, 208 x 16
    uint8_t buttonStates[kButtonCount] = {};           // 1 active, 2 inactive, else nothing drawn
    uint8_t drawnButtons[kButtonCount][2] = {};        // the face each page shows; 0 none
};

extern ArtworkState Artwork;
// Releases the heap blocks and clears everything.
void ResetArtwork();

// The names the program uses for the artwork.
inline uint8_t (&ArtworkPalette)[768] = Artwork.palette;
inline uint8_t* (&ButtonImages)[kButtonImageCount + 1] = Artwork.buttonImages;
inline PointerShape (&PointerShapes)[4] = Artwork.pointerShapes;
inline SlotImage& SlotEmptyImage = Artwork.slotEmpty;
inline SlotImage& SlotSetImage = Artwork.slotSet;
inline uint8_t*& CounterBackground = Artwork.counterBackground;
inline uint8_t (&ButtonStates)[kButtonCount] = Artwork.buttonStates;
inline uint8_t (&DrawnButtons)[kButtonCount][2] = Artwork.drawnButtons;

// The image record size of button image n (1..22).
uint16_t ButtonImageBytes(int n);

// Start-up, in mode 100h with PageOffset 0: reads BMTHINGS.DAT (a missing
// member ends the program through OpenMember), draws both panels on both
// pages, takes CounterBackground. Every block comes from AllocateOrQuit. The
// reader puts its text colours into entries 254 and 255 afterwards.
void LoadArtwork();
// The exit screen's release of the button images and CounterBackground.
void ReleaseArtwork();
// All 256 entries of ArtworkPalette to the DAC through ChannelOrder.
void ApplyArtworkPalette();
// After a mode set: black palette, both panels on both pages (PageOffset is
// set to 0), DrawnButtons cleared. The palette stays black; the caller sets
// the button states it wants.
void DrawFrame();
// The faces on the drawing page brought in line with ButtonStates.
void DrawButtons();
// Every DrawnButtons entry 0 (the panels were drawn afresh).
void ClearDrawnButtons();

}  // namespace bm14
