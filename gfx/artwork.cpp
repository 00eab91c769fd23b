/*
 * Reads the interface artwork from its archive member and paints the screen frame and button bar
 * on both display pages. Reading is strictly sequential, so the order of steps in LoadArtwork is
 * the member's layout. Button images stay on the heap until ReleaseArtwork, while the panels are
 * freed once drawn and DrawFrame reads them again. DrawButtons compares ButtonStates with
 * DrawnButtons, which remembers the faces per page, and paints only what differs.
 */
#include "gfx/artwork.h"

#include <cstring>

#include "archive/allocate.h"
#include "archive/member_stream.h"
#include "magazine/catalogue.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

ArtworkState Artwork;

namespace {

// One button is made of count images side by side. The numbers index ButtonImages, which starts at
// 1; with a count of 1 the second entries are zero and not read.
struct ButtonFaces {
    int count;
    int x[2];
    uint8_t active[2];
    uint8_t inactive[2];
};

// Row 0 in state 1 puts image 2 at x = 19 and image 6 at x = 64; in state 2 it puts images 1 and 5
// there.
constexpr ButtonFaces kButtons[kButtonCount] = {
    {2, {19, 64}, {2, 6}, {1, 5}},      // scroll down: one line, one page
    {2, {109, 154}, {8, 4}, {7, 3}},    // scroll up: one page, one line
    {1, {199, 0}, {16, 0}, {15, 0}},    // back to the menu
    {1, {244, 0}, {20, 0}, {19, 0}},    // enlarged picture
    {1, {377, 0}, {18, 0}, {17, 0}},    // print
    {1, {422, 0}, {12, 0}, {11, 0}},    // help
    {1, {467, 0}, {14, 0}, {13, 0}},    // bookmarks
    {1, {512, 0}, {22, 0}, {21, 0}},    // music (never available)
    {1, {591, 0}, {10, 0}, {9, 0}},     // leave the program
};

// Header included: 640 x 71 + 4 = 45,444 here and 640 x 79 + 4 = 50,564 for the top panel.
constexpr int kBottomPanelBytes = magazine::ImageRecordBytes(magazine::kBottomPanelWidth, magazine::kBottomPanelHeight);  // 45,444
constexpr int kTopPanelBytes = magazine::ImageRecordBytes(magazine::kTopPanelWidth, magazine::kTopPanelHeight);           // 50,564

// Reads a member in order; what lies beyond the member's end reads as 0.
struct MemberReader {
    archive::MemberStream member;

    void Read(uint8_t* into, uint32_t count) { member.ReadZeroFilled(into, int32_t(count)); }
    // An image record of the fixed dimensions.
    void ReadImage(uint8_t* into, uint16_t width, uint16_t height) {
        Read(into, uint32_t(width) * height + kImageHeader);
        // Set after the read, which has just filled these four bytes from the member.
        SetImageSize(into, width, height);
    }
};

MemberReader OpenArtwork(int32_t skip) {
    MemberReader reader;
    reader.member.Open(magazine::kArtworkMember, archive::MissingMember::TextModeThenEnd, archive::ReadFailure::EndsMember);
    if (skip > 0) reader.member.Seek(skip);
    return reader;
}

// Bottom and top panel, each read, drawn on both pages and released.
void DrawPanels(MemberReader& reader) {
    uint8_t* bottom = static_cast<uint8_t*>(archive::AllocateOrQuit(kBottomPanelBytes));
    reader.ReadImage(bottom, magazine::kBottomPanelWidth, magazine::kBottomPanelHeight);
    PutImage(0, kBottomPanelY, bottom);
    PutImage(0, kBottomPanelY + kPageLines, bottom);
    vpc::HeapFree(bottom, kBottomPanelBytes);

    uint8_t* top = static_cast<uint8_t*>(archive::AllocateOrQuit(kTopPanelBytes));
    reader.ReadImage(top, magazine::kTopPanelWidth, magazine::kTopPanelHeight);
    PutImage(0, 0, top);
    PutImage(0, kPageLines, top);
    vpc::HeapFree(top, kTopPanelBytes);
}

void DrawFace(int k, const uint8_t* images) {
    for (int i = 0; i < kButtons[k].count; ++i) {
        // Null before LoadArtwork and after ReleaseArtwork; the face is then left out.
        const uint8_t* image = ButtonImages[images[i]];
        if (image) PutImage(kButtons[k].x[i], kButtonY, image);
    }
}

}  // namespace

// Allocation and release both take the size from here, so the two agree for each image.
uint16_t ButtonImageBytes(int n) { return uint16_t(magazine::ImageRecordBytes(magazine::ButtonImageWidth(n), magazine::kButtonImageHeight)); }

void ReleaseArtwork() {
    for (int n = 1; n <= kButtonImageCount; ++n) {
        vpc::HeapFree(ButtonImages[n], ButtonImageBytes(n));
        ButtonImages[n] = nullptr;
    }
    vpc::HeapFree(CounterBackground, kCounterBackgroundBytes);
    CounterBackground = nullptr;
}

void ResetArtwork() {
    // Must come first: the assignment below overwrites the block pointers, and the blocks could no
    // longer be freed.
    ReleaseArtwork();
    Artwork = ArtworkState{};
}

void LoadArtwork() {
    MemberReader reader = OpenArtwork(0);
    reader.Read(ArtworkPalette, sizeof ArtworkPalette);

    for (int n = 1; n <= kButtonImageCount; ++n) {
        // A second load keeps no older block.
        vpc::HeapFree(ButtonImages[n], ButtonImageBytes(n));
        ButtonImages[n] = static_cast<uint8_t*>(archive::AllocateOrQuit(ButtonImageBytes(n)));
        reader.ReadImage(ButtonImages[n], uint16_t(magazine::ButtonImageWidth(n)), magazine::kButtonImageHeight);
    }
    DrawPanels(reader);

    vpc::HeapFree(CounterBackground, kCounterBackgroundBytes);
    CounterBackground = static_cast<uint8_t*>(archive::AllocateOrQuit(kCounterBackgroundBytes));
    // Copied from the screen, so the top panel has to be drawn by now. The corners are inclusive:
    // 24 to 231 is 208 pixels and 5 to 20 is 16 rows, which fills the block exactly.
    GetImage(24, 5, 231, 20, CounterBackground);

    // PointerShapes[0] is not loaded; the shapes count from 1.
    for (int s = 1; s <= magazine::kArtworkPointerCount; ++s) {
        reader.ReadImage(PointerShapes[s].data(), magazine::kPointerShapeSize, magazine::kPointerShapeSize);
    }
    reader.ReadImage(SlotEmptyImage.data(), magazine::kSlotImageSize, magazine::kSlotImageSize);
    reader.ReadImage(SlotSetImage.data(), magazine::kSlotImageSize, magazine::kSlotImageSize);
    reader.member.Close();
}

void ApplyArtworkPalette() {
    for (int i = 0; i < 256; ++i) SetOrderedColour(uint8_t(i), ArtworkPalette + 3 * i);
}

void ClearDrawnButtons() { std::memset(DrawnButtons, 0, sizeof DrawnButtons); }

void DrawFrame() {
    BlackPalette();
    PageOffset = 0;
    // Skips the palette and button images, which are still in memory from LoadArtwork.
    MemberReader reader = OpenArtwork(magazine::kArtworkPanelsOffset);
    DrawPanels(reader);
    reader.member.Close();
    // The panels have covered the button faces; with old entries left, DrawButtons would take them
    // as still shown and skip them.
    ClearDrawnButtons();
}

void DrawButtons() {
    const int p = PageOffset == 0 ? 0 : 1;
    for (int k = 0; k < kButtonCount; ++k) {
        const uint8_t state = ButtonStates[k];
        // A change is painted on the current page only. If button 2 goes from 1 to 2 on page 0,
        // image 15 replaces 16 there, and page 1 keeps its old face until DrawButtons runs with
        // that page selected.
        if ((state == 1 || state == 2) && DrawnButtons[k][p] != state) {
            DrawFace(k, state == 1 ? kButtons[k].active : kButtons[k].inactive);
            DrawnButtons[k][p] = state;
        }
    }
}

}  // namespace bm14
