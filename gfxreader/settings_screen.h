// The settings screen, from the menu and from the viewer: the font, which
// stored colour value feeds each of the red, green and blue outputs
// (ChannelOrder), and sliders for the four interface colours. Every change
// shows at once; the values reach BM14.CFG at the program's end.
#pragma once

#include <cstdint>

namespace bm14 {

// The four colours the sliders set: 1 background (entry 0), 2 headings (254),
// 3 text (255), 4 the menu highlight (231).
inline constexpr int kSettingsColours = 4;

struct SettingsScreenState {
    uint8_t selectedColour = 1;  // kept from one visit to the next
    uint8_t slider[3] = {};      // the selected colour's values, 0..63
};
extern SettingsScreenState SettingsScreen;
void ResetSettingsScreen();  // selected colour 1

// The store of colour k (1..4) and its palette entry.
uint8_t* SettingsColour(int k);
uint8_t SettingsColourEntry(int k);

// Runs the screen until Esc, the back button or a right click above the
// bottom bar. Returns with the screen's areas black on the displayed page,
// which is also the drawing page; the caller draws its own screen again.
void SettingsScreenRun();

}  // namespace bm14
