/*
 * Lets the reader change the font, the channel order and four interface colours with the mouse.
 * SettingsScreenRun composes the screen, shows it and polls keys and buttons; LeftClick finds the
 * region pressed, waits for the release and calls the function that makes the change. These
 * functions write straight to the shared FontNumber, ChannelOrder and colour stores, so leaving
 * the screen has nothing to confirm or undo. The sliders are a working copy of the selected
 * colour, which CopySelectedToSliders has to fill before they are drawn.
 */
#include "gfxreader/settings_screen.h"

#include "gfx/artwork.h"
#include "gfxreader/config.h"
#include "gfx/font.h"
#include "gfx/mouse.h"
#include "gfx/pages.h"
#include "gfxreader/screen_parts.h"
#include "gfxreader/screens.h"
#include "gfx/vesa.h"
#include "magazine/keys.h"
#include "platform/vpc.h"

namespace bm14 {

SettingsScreenState SettingsScreen;

void ResetSettingsScreen() { SettingsScreen = SettingsScreenState{}; }

namespace {

void BlackOut() {
    FillBar(0, 71, 639, 329, 0);
    ClearTitleAreas();
}

const uint8_t* SlotFace(bool set) { return set ? SlotSetImage.data() : SlotEmptyImage.data(); }

// Buttons: font k (0..5), output j (1..3) taking component p (1..3), colour k (1..4).
int FontButtonY(int k) { return 120 + 32 * k; }
// The buttons form a grid with a step of 32: p = 1 to 3 gives x 512, 544, 576 and j = 1 to 3 gives
// y 216, 248, 280. Drawing and hit test share these functions and move together, but the captions
// in DrawLabels have fixed positions of their own.
int ChannelButtonX(int p) { return 480 + 32 * p; }
int ChannelButtonY(int j) { return 184 + 32 * j; }
int ColourButtonY(int k) { return 88 + 32 * k; }
int SliderY(int i) { return 66 + 22 * i; }

void DrawFontButton(int k) { PutImage(40, FontButtonY(k), SlotFace(k == FontNumber)); }
void DrawChannelButton(int j, int p) { PutImage(ChannelButtonX(p), ChannelButtonY(j), SlotFace(ChannelOrder[j - 1] == p)); }
void DrawColourButton(int k) { PutImage(280, ColourButtonY(k), SlotFace(k == SettingsScreen.selectedColour)); }

void DrawSliders() {
    for (int i = 1; i <= 3; ++i) {
        const int v = SettingsScreen.slider[i - 1];
        // One step of the value is two pixels: v = 10 fills x 480 to 501 and leaves 502 to 607 in
        // the other colour. At 63 the filled part already ends at 607 and the rest would start at
        // 608, past its own end, so it is not drawn.
        FillBar(480, SliderY(i), 481 + 2 * v, SliderY(i) + 12, 96);
        if (v < 63) FillBar(482 + 2 * v, SliderY(i), 607, SliderY(i) + 12, 86);
    }
}

void DrawLabels() {
    struct Label {
        int x, y;
        const char* text;
        uint8_t colour;
    };
    static const Label kLabels[] = {
        {8, 48, "Brindlemoor", 254},
        {328, 48, "Birizga rovat, azaz a beállítások", 254},
        {48, 94, "Választható betûtípusaink:", 83},
        {80, 126, "ASCII karakterkészlet", 84},
        {80, 158, "Pellow-féle charset", 85},
        {80, 190, "Középkori ihletésû", 86},
        {80, 222, "Wing Commander-stílusú", 87},
        {80, 254, "A CWI.COM betûkészlete", 88},
        {80, 286, "Vardrel advanced", 89},
        {456, 87, "R", 86},
        {456, 109, "G", 87},
        {456, 131, "B", 88},
        {320, 126, "Háttérszín", 95},
        {320, 158, "Fejléc színe", 254},
        {320, 190, "ìrásszín", 255},
        {520, 194, "R   G   B", 86},
        {488, 222, "R", 87},
        {488, 254, "G", 88},
        {488, 286, "B", 89},
    };
    // Started afresh because ChooseFont runs this again on the same screen; otherwise each label
    // would be listed twice.
    vpc::BeginScreenText();
    for (const Label& label : kLabels) {
        DrawText(label.x, label.y, Cp437(label.text), label.colour);
        vpc::AddScreenText(vpc::TextRole::Line, Cp437(label.text));
    }
    // The bar is filled with entry 231, the one the menu colour's sliders set, so it changes with
    // them without being drawn again.
    FillBar(320, 222, 432, 237, 231);
    DrawTextTransparent(336, 222, Cp437("Menü színe"), 255);
    vpc::AddScreenText(vpc::TextRole::Line, Cp437("Menü színe"));
}

void CopySelectedToSliders() {
    const uint8_t* store = SettingsColour(SettingsScreen.selectedColour);
    for (int i = 0; i < 3; ++i) SettingsScreen.slider[i] = store[i];
}

void ChooseFont(int k) {
    if (k == FontNumber) return;
    LoadFont(k);
    HidePointer();
    // FontNumber still names the old font here, which is how the button to clear is found. It may
    // change only after that; the labels then follow in the font loaded above.
    PutImage(40, FontButtonY(FontNumber), SlotFace(false));
    PutImage(40, FontButtonY(k), SlotFace(true));
    FontNumber = uint8_t(k);
    DrawLabels();
    ShowPointer();
}

void ChooseComponent(int j, int p) {
    const int old = ChannelOrder[j - 1];
    if (old == p) return;
    HidePointer();
    // An old value outside 1..3 has no button to clear.
    if (old >= 1 && old <= 3) PutImage(ChannelButtonX(old), ChannelButtonY(j), SlotFace(false));
    PutImage(ChannelButtonX(p), ChannelButtonY(j), SlotFace(true));
    ShowPointer();
    ChannelOrder[j - 1] = uint8_t(p);
    WaitRetrace();
    ApplyArtworkPalette();
    // Entries 0 and 231 have stores outside ArtworkPalette, so applying the artwork palette does
    // not give them the configured colours and they are set again after it. Entries 254 and 255
    // are stored inside it and need no extra step.
    SetOrderedColour(0, BackgroundColour.data());
    SetOrderedColour(231, MenuColour.data());
}

void SelectColour(int k) {
    if (k == SettingsScreen.selectedColour) return;
    HidePointer();
    PutImage(280, ColourButtonY(SettingsScreen.selectedColour), SlotFace(false));
    PutImage(280, ColourButtonY(k), SlotFace(true));
    SettingsScreen.selectedColour = uint8_t(k);
    CopySelectedToSliders();
    DrawSliders();
    ShowPointer();
}

void MoveSlider(int i, int value) {
    if (value == SettingsScreen.slider[i - 1]) return;
    SettingsScreen.slider[i - 1] = uint8_t(value);
    HidePointer();
    DrawSliders();
    ShowPointer();
    uint8_t* store = SettingsColour(SettingsScreen.selectedColour);
    // Writing all three is harmless: the sliders were filled from this same store, so the two that
    // did not move still equal it.
    for (int c = 0; c < 3; ++c) store[c] = SettingsScreen.slider[c];
    SetOrderedColour(SettingsColourEntry(SettingsScreen.selectedColour), store);
}

// A left click: the region under the pointer when the button went down, acted
// on after the release if the pointer is still on it. True for the back button.
bool LeftClick() {
    // Each loop stops once region is set, so target still holds the rectangle that matched when
    // the release is tested against it.
    enum { kNothing, kFont, kComponent, kColour, kSlider, kBack } region = kNothing;
    int a = 0, b = 0;
    Rect target{};
    for (int k = 0; k < 6 && region == kNothing; ++k) {
        target = {40, FontButtonY(k), 66, FontButtonY(k) + 26};
        if (target.HoldsPointer()) region = kFont, a = k;
    }
    for (int p = 1; p <= 3 && region == kNothing; ++p) {
        for (int j = 1; j <= 3 && region == kNothing; ++j) {
            target = {ChannelButtonX(p), ChannelButtonY(j), ChannelButtonX(p) + 26, ChannelButtonY(j) + 26};
            if (target.HoldsPointer()) region = kComponent, a = j, b = p;
        }
    }
    for (int k = 1; k <= kSettingsColours && region == kNothing; ++k) {
        target = {280, ColourButtonY(k), 306, ColourButtonY(k) + 26};
        if (target.HoldsPointer()) region = kColour, a = k;
    }
    for (int i = 1; i <= 3 && region == kNothing; ++i) {
        target = {480, SliderY(i), 607, SliderY(i) + 12};
        // The value is taken at the press, not at the release: x 480 gives 0, 543 gives 31 and 607
        // gives 63, the highest a slider holds.
        if (target.HoldsPointer()) region = kSlider, a = i, b = (PointerX + HotSpotX - 480) / 2;
    }
    if (region == kNothing && kBackButton.HoldsPointer()) region = kBack, target = kBackButton;
    if (region == kNothing) {
        // A press on nothing is waited out too; otherwise the next round would test it again, and
        // dragging it onto a button would count as pressing there.
        WaitLeftRelease();
        return false;
    }
    if (!LeftReleasedOn(target)) return false;
    switch (region) {
        case kFont: ChooseFont(a); break;
        case kComponent: ChooseComponent(a, b); break;
        case kColour: SelectColour(a); break;
        case kSlider: MoveSlider(a, b); break;
        case kBack:
        case kNothing: break;
    }
    return region == kBack;
}

}  // namespace

uint8_t* SettingsColour(int k) {
    switch (k) {
        case 1: return BackgroundColour.data();
        case 2: return ArtworkPalette + 3 * 254;
        case 3: return ArtworkPalette + 3 * 255;
        default: return MenuColour.data();
    }
}

uint8_t SettingsColourEntry(int k) {
    switch (k) {
        case 1: return 0;
        case 2: return 254;
        case 3: return 255;
        default: return 231;
    }
}

void SettingsScreenRun() {
    // Checked before the first use: a value out of range would light no colour button, while
    // SettingsColour would treat it as colour 4.
    if (SettingsScreen.selectedColour < 1 || SettingsScreen.selectedColour > kSettingsColours) {
        SettingsScreen.selectedColour = 1;
    }
    BeginPageChange();  // also blacks out the content area
    ClearTitleAreas();
    for (int k = 0; k < 6; ++k) DrawFontButton(k);
    for (int p = 1; p <= 3; ++p) {
        for (int j = 1; j <= 3; ++j) DrawChannelButton(j, p);
    }
    for (int k = 1; k <= kSettingsColours; ++k) DrawColourButton(k);
    CopySelectedToSliders();
    DrawSliders();
    DrawLabels();
    ShowSubScreen();
    HeldButtons held = ButtonsHeldNow();
    SetOrderedColour(231, MenuColour.data());

    uint8_t key = magazine::kKeyNone;
    while (key != magazine::kKeyEscape) {
        key = magazine::kKeyNone;
        if (vpc::KeyPressed()) {
            key = vpc::ReadKey();
            if (key == 0) {
                vpc::ReadKey();  // an extended key has no effect
                key = magazine::kKeyNone;
            }
        }
        if (held.LeftDown()) {
            if (LeftClick()) key = magazine::kKeyEscape;
        } else if (held.RightDown()) {
            const bool inContent = kContentArea.HoldsPointer();
            if (RightReleasedOn(kContentArea) && inContent) key = magazine::kKeyEscape;
        }
    }

    HidePointer();
    BlackOut();
    ShowPointer();
}

void RunSettingsScreen(bool) { SettingsScreenRun(); }

}  // namespace bm14
