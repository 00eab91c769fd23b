// The graphical reader's settings and bookmarks, kept in BM14.CFG in the
// current directory: 75 bytes, no header, five blocks in this order:
//
//   0   1  FontNumber      font member "BMCHARS" + n + ".DAT"        default 2
//   1   3  ChannelOrder    which stored value goes out as red, green, blue   1, 2, 3
//   4  15  ScreenColours   BackgroundColour, MenuColour, 9 reserved   10,0,10; 40,0,25; 0...
//  19   6  TextColours     palette entries 254 (headings) and 255 (text)   60,50,20; 20,35,55
//  25  50  Bookmarks       slots 1..10 of 5 bytes: item, 32-bit line  all 0
//
// Read once at start-up, written once by the exit screen.
#pragma once

#include <array>
#include <cstdint>

#include "gfx/palette.h"
#include "magazine/bookmark.h"

namespace bm14 {

inline constexpr int kConfigSize = 75;
inline constexpr int kConfigBookmarksOffset = kConfigSize - magazine::kBookmarkBlockSize;  // 25
inline constexpr char kConfigFileName[] = "BM14.CFG";

struct ScreenColourBlock {
    Colour background{};
    Colour menu{};
    std::array<uint8_t, 9> reserved{};  // written back as read
};

struct ConfigState {
    uint8_t fontNumber = 0;
    ChannelOrderTable channelOrder{};  // the display's ChannelOrder as read or to be written
    ScreenColourBlock screenColours;
    std::array<Colour, 2> textColours{};                  // entry 254, entry 255
    magazine::BookmarkTable bookmarks{};                             // slots 1..10; 0 unused
};

// The file's fields for a save that keeps what another run saved: the font,
// the channel order, the two screen colours, the reserved bytes, the two
// text colours, the ten bookmark slots.
inline constexpr std::array<uint8_t, 17> kConfigFieldSizes = {1, 3, 3, 3, 9, 3, 3, 5, 5, 5,
                                                              5, 5, 5, 5, 5, 5, 5};

// The settings of the running program; all zero at start-up. The channel
// order lives with the display (ChannelOrder); reading and defaulting the
// settings set it, writing them takes it.
extern ConfigState Config;
// The 75 bytes of the settings as the start-up found them: the file's (the
// defaults beyond a short file's end), or the defaults without a file.
extern std::array<uint8_t, kConfigSize> ConfigAsRead;
void ResetConfig();  // all zero, as at start-up

// The names the program uses for the settings.
inline uint8_t& FontNumber = Config.fontNumber;
inline ScreenColourBlock& ScreenColours = Config.screenColours;
inline Colour& BackgroundColour = Config.screenColours.background;
inline Colour& MenuColour = Config.screenColours.menu;
inline std::array<Colour, 2>& TextColours = Config.textColours;
inline magazine::BookmarkTable& Bookmarks = Config.bookmarks;

// True when BM14.CFG could be opened (and was read). A file shorter than 75
// bytes gives what it holds, the rest its default; bytes after the 75th are
// ignored; a ChannelOrder with a value outside 1..3 gives the order 1, 2, 3.
// False when the file cannot be opened: the settings stay as they are.
bool ReadConfig();
// All five settings to their defaults.
void SetDefaultConfig();
// TextColours into palette entries 254 and 255 of ArtworkPalette (start-up,
// after LoadArtwork).
void TextColoursIntoPalette();
// Copies palette entries 254 and 255 of ArtworkPalette into TextColours, then
// replaces BM14.CFG with the 75 bytes: a new file is written and renamed over
// the old one, so a failed write leaves the old file whole. Reports nothing.
// A field this run did not change since the start-up (ReadConfig or
// SetDefaultConfig) is written as the file holds it now: another bm14's
// bookmarks and settings saved meanwhile stay.
void WriteConfig();

// The 75 bytes of the file and back (the file's layout, for the tests and the
// fuzzer). DecodeConfig takes `size` bytes over the defaults and checks the
// channel order.
void EncodeConfig(const ConfigState& config, uint8_t bytes[kConfigSize]);
ConfigState DecodeConfig(const uint8_t* bytes, int size);
ConfigState DefaultConfig();

}  // namespace bm14
