// bm14 with the mouse only: a click that ends a picture ends only the
// picture, and a screen that appears under a held button waits for it.
#include "tests/gfxreader/bm14_run.h"

namespace bm14::test {
namespace {

// A left press held for `frames` frames where the pointer is.
std::string Press(int frames) {
    return "down left\nwait " + std::to_string(frames) + "\nup left\n";
}

// Row 5 of menu 1 (the picture item) under the pointer: its bar is at y 184..199.
const std::string kOnPictureRow = "move 320 188\nwait 2\n";

using ClicksTest = Bm14Run;

TEST_F(ClicksTest, APictureItemClickedAwayStaysAway) {
    for (int frames : {1, 3, 10}) {
        RunPlain(kToMenu + kOnPictureRow + "click left\nwait 5\ndump menu.dmp\nclick left\nwait 10\n" +
                 "dump picture.dmp\n" + Press(frames) + "wait 20\ndump after.dmp\n");
        const Dump picture = LoadDump("picture.dmp");
        ASSERT_EQ(picture.width, 320) << frames;
        EXPECT_EQ(picture.dac, PictureDac("NYUL.PCX")) << frames;
        const Dump after = LoadDump("after.dmp");
        EXPECT_EQ(after.width, 640) << frames << "-frame click: the menu is back";
        EXPECT_EQ(HighlightedRow(after), 5) << frames;
        EXPECT_EQ(after, LoadDump("menu.dmp")) << frames;
    }
}

TEST_F(ClicksTest, TheTitlePictureClickedAwayLeavesRowOneLit) {
    // The pointer starts in the middle of the screen, over row 6.
    RunPlain("text \"i\"\nwait 10\n" + Press(10) + "wait 10\ndump menu.dmp\n");
    const Dump menu = LoadDump("menu.dmp");
    ASSERT_TRUE(menu.Graphics());
    EXPECT_EQ(menu.width, 640);
    EXPECT_EQ(HighlightedRow(menu), 1);
}

TEST_F(ClicksTest, TheFarewellPictureClickedAwayShowsTheExitScreen) {
    const uint32_t seed = SeedWhere([](int, int quit) { return quit <= 5; });
    for (int frames : {1, 10}) {
        Run(kToMenu + "key Esc\nwait 10\ndump farewell.dmp\n" + Press(frames) + "wait 10\ndump exit.dmp\n",
            "--seed " + std::to_string(seed));
        ASSERT_TRUE(LoadDump("farewell.dmp").Graphics()) << frames;
        ASSERT_TRUE(fs::exists(File("exit.dmp"))) << frames << "-frame click ended the exit screen too";
        EXPECT_FALSE(LoadDump("exit.dmp").Graphics()) << frames;
    }
}

TEST_F(ClicksTest, TheSettingsScreenKeepsTheMenusHighlight) {
    RunPlain(kToMenu + "key Down Down\nwait 3\nmove 323 362\nwait 2\nclick left\nwait 5\nkey Esc\nwait 5\n" +
             "move 630 390\nwait 3\ndump menu.dmp\n");
    EXPECT_EQ(HighlightedRow(LoadDump("menu.dmp")), 3);
}

}  // namespace
}  // namespace bm14::test
