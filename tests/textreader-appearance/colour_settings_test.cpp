// The colour settings screen driven by scripts in the headless backend: its
// lists, the grid and the palette by keys and mouse, and what each applies.
#include <filesystem>

#include "tests/textreader-appearance/fixture.h"
#include "textreader/appearance.h"
#include "textreader/colour_settings.h"
#include "textreader/mouse.h"

namespace bm14b::test {
namespace {

// The screen over a text screen in the default colour scheme, mouse shown.
void OpenScreen() {
    MonoMode = 0;
    SetDefaultAppearance();
    MouseReset();
    MouseShow();
    ColourSettingsScreen();
}

// A frame to settle, the lines, a few frames more.
std::string Script(const std::string& lines) { return "wait 3\n" + lines + "\nwait 3\n"; }

constexpr uint8_t kBar = 5 << 4;  // the default highlight in an empty cell

bool BarOn(const TextDump& d, int row) { return d.Attribute(49, row) == kBar; }

std::array<uint8_t, kAttributeCount> Defaults() {
    MonoMode = 0;
    SetDefaultAppearance();
    return AttributeTable;
}

using ColourSettingsTest = TextReaderTest;

TEST_F(ColourSettingsTest, TheMainListWrapsBothWays) {
    RunScripted(Script("key Up\nwait 2\ndump up.dmp\nkey Down\nwait 2\ndump down.dmp\nkey Esc"), OpenScreen);
    const auto up = ReadTextDump("up.dmp"), down = ReadTextDump("down.dmp");
    ASSERT_TRUE(up && down);
    EXPECT_TRUE(BarOn(*up, 21));  // "Vissza"
    EXPECT_FALSE(BarOn(*up, 10));
    EXPECT_TRUE(BarOn(*down, 10));  // "Egy karakter"
    EXPECT_FALSE(BarOn(*down, 21));
    // The layout: the frame, a grid cell, a swatch, a centred label.
    EXPECT_EQ(down->Char(13, 4), 218);
    EXPECT_EQ(down->Char(68, 23), 188);
    EXPECT_EQ(down->Char(15 + 1, 5 + 2), 65);  // 'A' = 2 x 32 + 1
    EXPECT_EQ(down->Attribute(15 + 1, 5 + 2), 10);
    EXPECT_EQ(down->Char(16, 14), 219);
    EXPECT_EQ(down->Attribute(35, 21), 15);
    EXPECT_EQ(down->Char(50 + (16 - 6) / 2, 21), 'V');
}

TEST_F(ColourSettingsTest, EndInTheSubMenuSelectsBlinkAndKeepsTheMainCursor) {
    const auto before = Defaults();
    ResetTextReader();
    RunScripted(Script("key Down Enter End\nwait 2\ndump sub.dmp\nkey Enter\nwait 2\ndump after.dmp\nkey Esc"),
                OpenScreen);
    const auto sub = ReadTextDump("sub.dmp"), after = ReadTextDump("after.dmp");
    ASSERT_TRUE(sub && after);
    EXPECT_TRUE(BarOn(*sub, 8));
    EXPECT_FALSE(BarOn(*sub, 6));
    EXPECT_TRUE(BarOn(*sub, 11));
    EXPECT_FALSE(BarOn(*after, 8)) << "the sub-menu bar goes after blinking";
    EXPECT_TRUE(BarOn(*after, 11));
    EXPECT_EQ(AttributeTable['a'], before['a'] ^ 0x80);
    EXPECT_EQ(AttributeTable[160], before[160] ^ 0x80);
    EXPECT_EQ(AttributeTable['A'], before['A']);
    // The grid was drawn again with the new entries.
    EXPECT_EQ(after->Attribute(15 + 1, 5 + 3), before['a'] ^ 0x80);
}

TEST_F(ColourSettingsTest, CharacterZeroTakesNoColour) {
    const auto before = Defaults();
    ResetTextReader();
    // Entry 1, pick (1, 1) = code 0, foreground, colour 10.
    RunScripted(Script("key Enter Enter Down Enter Down Down Right Enter\nwait 2\ndump after.dmp\nkey Esc"),
                OpenScreen);
    const auto after = ReadTextDump("after.dmp");
    ASSERT_TRUE(after);
    EXPECT_EQ(AttributeTable, before);
    EXPECT_EQ(after->Char(15, 5), 0);
    EXPECT_EQ(after->Attribute(15, 5), 0);
}

TEST_F(ColourSettingsTest, OneCharacterPickedOnTheGridTakesTheColour) {
    const auto before = Defaults();
    ResetTextReader();
    // Entry 1; the grid from (1, 1) left to 32 and up to 8 (wrapping), then
    // down 3 and right 1: (1, 3) = code 64 '@'; background, palette row 4.
    RunScripted(Script("key Enter Left Up Down Down Down Right Enter Enter Down Down Down Enter\nkey Esc"),
                OpenScreen);
    auto expected = before;
    expected['@'] = uint8_t((before['@'] & 0x8F) | 3 << 4);
    EXPECT_EQ(AttributeTable, expected);
}

TEST_F(ColourSettingsTest, MenuTakesPaletteRowThreeAndRefusesColumnTwo) {
    const auto before = Defaults();
    ResetTextReader();
    RunScripted(Script("key End Up Up Enter Right\nwait 2\ndump palette.dmp\nkey Down Down Enter\nwait 2\n"
                       "dump menu.dmp\nkey Esc"),
                OpenScreen);
    const auto palette = ReadTextDump("palette.dmp"), menu = ReadTextDump("menu.dmp");
    ASSERT_TRUE(palette && menu);
    EXPECT_EQ(palette->Attribute(16, 14), 0x80) << "row 1, column 1 designated";
    EXPECT_EQ(palette->Attribute(26, 14), 8);
    EXPECT_EQ(MenuHighlight, 2);
    EXPECT_EQ(menu->Attribute(49, 19), 2 << 4) << "the bar shows the new colour at once";
    EXPECT_EQ(menu->Attribute(16, 16), 2) << "the swatch is plain again";
    EXPECT_EQ(AttributeTable, before);
}

TEST_F(ColourSettingsTest, BlinkTwiceLeavesTheDigitsAsBefore) {
    const auto before = Defaults();
    ResetTextReader();
    RunScripted(Script("key Down Down Down Down Enter End Enter\nwait 2\ndump once.dmp\nkey Enter End Enter\nkey Esc"),
                OpenScreen);
    const auto once = ReadTextDump("once.dmp");
    ASSERT_TRUE(once);
    EXPECT_EQ(once->Attribute(15 + 16, 5 + 1), before['0'] ^ 0x80);  // '0' = 48 = 1 x 32 + 16
    EXPECT_EQ(AttributeTable, before);
}

TEST_F(ColourSettingsTest, FramesTakeTheNewForegroundInTheGridAtOnceAndInTheBoxWhenRedrawn) {
    const auto before = Defaults();
    ResetTextReader();
    // "Keretek", foreground, palette row 5 column 2 = colour 12.
    RunScripted(Script("key Down Down Down Down Down Down Enter Down Enter Down Down Down Down Right Enter\n"
                       "wait 2\ndump after.dmp\nkey Esc"),
                OpenScreen);
    const auto after = ReadTextDump("after.dmp");
    ASSERT_TRUE(after);
    for (int code = 179; code <= 218; ++code) EXPECT_EQ(AttributeTable[size_t(code)], (before[size_t(code)] & 0xF0) | 12);
    EXPECT_EQ(after->Attribute(15 + 196 % 32, 5 + 196 / 32), 12);
    EXPECT_EQ(after->Attribute(13, 4), before[218]) << "the box keeps its old colour";
}

TEST_F(ColourSettingsTest, EscInTheGridLeavesTheWholeScreenEscElsewhereReturnsToTheList) {
    RunScripted(Script("key Down Enter Esc\nwait 2\ndump sub.dmp\nkey Enter Enter Esc\nwait 2\ndump palette.dmp\n"
                       "key Home Enter Esc\nwait 2\ndump gone.dmp"),
                OpenScreen);
    const auto sub = ReadTextDump("sub.dmp"), palette = ReadTextDump("palette.dmp");
    ASSERT_TRUE(sub && palette);
    EXPECT_TRUE(BarOn(*sub, 11));
    EXPECT_FALSE(BarOn(*sub, 6));
    EXPECT_TRUE(BarOn(*palette, 11));
    EXPECT_FALSE(BarOn(*palette, 6));
    EXPECT_EQ(palette->Attribute(16, 14), 0) << "no swatch designated";
    EXPECT_FALSE(std::filesystem::exists("gone.dmp")) << "the screen had returned";
}

TEST_F(ColourSettingsTest, TheMouseChoosesInEveryListAndTheRightButtonGoesBack) {
    const auto before = Defaults();
    ResetTextReader();
    // "Számok" by a click, foreground, colour 11 (row 4 of column 2); then
    // "Menü": a click on column 2 changes nothing, row 3 of column 1 is taken;
    // "Fejléc", then the right button leaves the sub-menu and the screen.
    RunScripted(Script("cell 55 14\nclick left\nwait 2\ndump sub.dmp\ncell 60 7\nclick left\nwait 2\n"
                       "cell 30 17\nclick left\nwait 2\n"
                       "cell 50 19\nclick left\nwait 2\ncell 30 15\nclick left\nwait 2\ndump refused.dmp\n"
                       "cell 20 16\nclick left\nwait 2\n"
                       "cell 66 17\nclick left\nwait 2\nclick right\nwait 2\ndump list.dmp\nclick right\nwait 2\n"
                       "dump gone.dmp"),
                OpenScreen);
    const auto sub = ReadTextDump("sub.dmp"), refused = ReadTextDump("refused.dmp"), list = ReadTextDump("list.dmp");
    ASSERT_TRUE(sub && refused && list);
    EXPECT_TRUE(BarOn(*sub, 14));
    EXPECT_TRUE(BarOn(*sub, 6));
    for (int d = '0'; d <= '9'; ++d) EXPECT_EQ(AttributeTable[size_t(d)], (before[size_t(d)] & 0xF0) | 11);
    EXPECT_EQ(refused->Attribute(16, 14), 0x80) << "still in the palette, row 1 designated";
    EXPECT_EQ(MenuHighlight, 2);
    EXPECT_TRUE(list->Attribute(49, 17) == 2 << 4) << "back in the list on \"Fejl\x82" "c\"";
    EXPECT_EQ(AttributeTable[kEntryHeader], before[kEntryHeader]);
    EXPECT_FALSE(std::filesystem::exists("gone.dmp"));
}

}  // namespace
}  // namespace bm14b::test
