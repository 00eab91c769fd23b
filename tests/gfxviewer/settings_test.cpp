// The settings screen from the menu: fonts, channel order, colour sliders.
#include "tests/gfxviewer/viewer_fixture.h"

namespace bm14::test {
namespace {

// The screen run from the menu; true when it returned.
std::function<void()> Settings(bool& returned, bool removeArchive = false) {
    return [&returned, removeArchive] {
        StartInterface();
        if (removeArchive) std::filesystem::remove("BM14.DAT");
        RunSettingsScreen(false);
        returned = true;
    };
}

constexpr char kToSettings[] = "move 323 362\nwait 2\nclick left\nwait 3";

TEST_F(ViewerTest, ChosenFontChannelAndColourClickedAgainDoNothing) {
    bool returned = false;
    // Font 2's button (40, 184), output 1's component 1 (512, 216), colour 1 (280, 120).
    RunScripted(Script({kToSettings, "dump before.dmp", "move 45 190", "wait 2", "click left", "wait 2", "move 517 222", "wait 2", "click left", "wait 2",
                        "move 285 125", "wait 2", "click left", "wait 2", "move 323 362", "wait 2", "dump after.dmp", "key a Esc"}),
                Settings(returned, true));  // a font read would end the program: the archive is gone
    EXPECT_TRUE(returned);
    EXPECT_EQ(ReadDump("before.dmp"), ReadDump("after.dmp"));
    EXPECT_EQ(FontNumber, 2);
}

TEST_F(ViewerTest, ComponentOneForAllThreeOutputs) {
    bool returned = false;
    RunScripted(Script({kToSettings, "move 517 254", "wait 2", "click left", "wait 2", "move 517 286", "wait 2", "click left", "wait 2", "wait 2",
                        "dump red.dmp", "key Esc"}),
                Settings(returned));
    EXPECT_TRUE(returned);
    EXPECT_EQ(ChannelOrder, (std::array<uint8_t, 3>{1, 1, 1}));
    const Dump d = ReadDump("red.dmp");
    for (int entry : {0, 120, 254, 255}) {
        const Rgb rgb = d.Dac(entry);
        EXPECT_EQ(rgb[0], rgb[1]) << entry;
        EXPECT_EQ(rgb[0], rgb[2]) << entry;
    }
    const Rgb rgb = d.Dac(255);
    EXPECT_EQ(rgb[0], ArtworkPalette[3 * 255]);
    EXPECT_TRUE(ShowsImage(d, 512, 280, SlotSetImage.data(), 5));  // above the pointer
    EXPECT_TRUE(ShowsImage(d, 576, 280, SlotEmptyImage.data()));
}

TEST_F(ViewerTest, SlidersTakeThePlaceOfThePress) {
    bool returned = false;
    // Hot spot x 606 on the red slider, 607 on the green one, 480 on the blue
    // one, then the heading colour's red slider at 500 (value 10).
    RunScripted(Script({kToSettings, "move 603 90", "wait 2", "click left", "wait 2", "move 604 112", "wait 2", "click left", "wait 2", "move 477 134",
                        "click left", "wait 2", "dump sliders.dmp", "move 285 157", "wait 2", "click left", "wait 2", "move 497 90",
                        "click left", "wait 2", "key Esc"}),
                Settings(returned));
    EXPECT_TRUE(returned);
    EXPECT_EQ(BackgroundColour, (Colour{63, 63, 0}));
    EXPECT_EQ(ArtworkPalette[3 * 254], 10);
    EXPECT_EQ(SettingsScreen.selectedColour, 2);
    const Dump d = ReadDump("sliders.dmp");
    EXPECT_EQ(d.Pixel(607, 88), 96);   // a full bar, no second one
    EXPECT_EQ(d.Pixel(481, 132), 96);  // value 0: two pixels
    EXPECT_EQ(d.Pixel(482, 132), 86);
    const Rgb rgb = d.Dac(0);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[1], 63);
}

TEST_F(ViewerTest, RightButtonOverTheBottomBarDoesNotLeave) {
    bool returned = false;
    Bytes row;  // a row of the content area on the page shown after leaving
    RunScripted(Script({kToSettings, "move 300 360", "wait 2", "click right", "wait 2", "dump bar.dmp",
                        "move 300 200", "wait 2", "click right", "wait 2"}),
                [&] {
                    Settings(returned)();
                    const uint8_t* line = vpc::VideoMemory() + size_t(PageOffset + 150) * 640;
                    row.assign(line, line + 640);
                });
    EXPECT_TRUE(returned);
    EXPECT_TRUE(ShowsImage(ReadDump("bar.dmp"), 40, 184, SlotSetImage.data()));
    EXPECT_EQ(row, Bytes(640, 0));  // blacked out on leaving
}

}  // namespace
}  // namespace bm14::test
