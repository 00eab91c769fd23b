// bm14b's menus end to end: the boxes, the bar by keys and clicks, going
// back, the settings menus, the backgrounds and the bookmark recall.
#include "tests/textreader/bm14b_run.h"

namespace bm14::test {
namespace {

using MenuTest = Bm14bRun;

// The main menu: 11 items, the longest "Zsófi-féle egyéves húsvéti nyuszi" of 33.
TEST_F(MenuTest, MainMenuBoxAndWrappingBar) {
    Run(kAnswerFont + "dump start.dmp\nkey Up\nwait 2\ndump up.dmp\nkey Down\nwait 2\ndump down.dmp\n");
    const ScreenDump d = Dump("start.dmp");
    const bm14b::MenuBox box = BoxOf(1);
    ASSERT_EQ(box.n, 11);
    ASSERT_EQ(box.w, 33);
    EXPECT_EQ(box.left, 21);
    // Frame rows 6 and 20, columns 21 and 60: single lines top and left, double right and bottom.
    EXPECT_EQ(d.Chars(6, 21, 60), "\xDA" + std::string(38, '\xC4') + "\xB7");
    EXPECT_EQ(d.Chars(20, 21, 60), "\xD4" + std::string(38, '\xCD') + "\xBC");
    for (int row = 7; row <= 19; ++row) {
        EXPECT_EQ(d.Char(21, row), 179) << row;
        EXPECT_EQ(d.Char(60, row), 186) << row;
    }
    // Each frame character in the colour of its class, the box's inside black.
    EXPECT_EQ(d.Attribute(21, 6), 14);
    EXPECT_EQ(d.Attribute(40, 19), 0);
    // Centred titles: "Bévézétô" (8) on row 8 from column 24 + 12; "Kívézétô" on row 18.
    EXPECT_EQ(d.Chars(8, 36, 43), Cp("Bévézétô"));
    EXPECT_EQ(d.Chars(18, 36, 43), Cp("Kívézétô"));
    EXPECT_EQ(d.Chars(12, 24, 56), Cp("Zsófi-féle egyéves húsvéti nyuszi"));
    // Outside the box the caption stays.
    EXPECT_EQ(d.Chars(6, 1, 20), "V.  Brindlemoor XIV.");

    EXPECT_EQ(Highlighted(d, 1), 1);
    EXPECT_EQ(Highlighted(Dump("up.dmp"), 1), 11);
    EXPECT_EQ(Highlighted(Dump("down.dmp"), 1), 1);
}

TEST_F(MenuTest, EndThenEnterChoosesTheLastItemAndLeaves) {
    // The last item, "Kívézétô" (100), ends the program.
    const RunResult r = Run(kAnswerFont + "key End Enter\nwait 3\ndump never.dmp\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(File("never.dmp")));
}

TEST_F(MenuTest, AMenuKeepsItsPositionAfterEsc) {
    // Item 4 of menu 1 opens menu 2; there the bar goes to 3, Esc leads back.
    Run(kAnswerFont + "key Down Down Down Enter\nwait 3\ndump two.dmp\nkey Down Down Esc\nwait 3\ndump one.dmp\n" +
        "key Enter\nwait 3\ndump again.dmp\n");
    const ScreenDump two = Dump("two.dmp");
    EXPECT_TRUE(ShowsMenu(two, 2));
    EXPECT_EQ(Highlighted(two, 2), 1);
    const ScreenDump one = Dump("one.dmp");
    EXPECT_TRUE(ShowsMenu(one, 1));
    EXPECT_EQ(Highlighted(one, 1), 4);
    EXPECT_EQ(Highlighted(Dump("again.dmp"), 2), 3);
}

TEST_F(MenuTest, ClicksBesideTheItemsDoNothing) {
    // Menu 1: bar columns 23..58, item rows 8..18; the frame on rows 6 and 20.
    std::string script = kAnswerFont + "cell 1 1\nwait 2\ndump start.dmp\n";
    const int cells[][2] = {{22, 10}, {59, 10}, {30, 6}, {30, 7}, {30, 19}, {21, 10}, {70, 10}};
    for (const auto& c : cells) {
        script += "cell " + std::to_string(c[0]) + " " + std::to_string(c[1]) + "\nwait 1\nclick left\nwait 3\n";
    }
    // The right button in menu 1 does nothing either.
    script += "cell 30 10\nwait 1\nclick right\nwait 3\ndump after.dmp\n";
    // Pressed on row 10 (item 3): the bar moves there, the choice waits for the release.
    script += "down left\nwait 3\ndump held.dmp\nup left\nwait 5\ndump chosen.dmp\n";
    Run(script);
    EXPECT_EQ(Dump("after.dmp"), Dump("start.dmp"));
    const ScreenDump held = Dump("held.dmp");
    EXPECT_TRUE(ShowsMenu(held, 1));
    EXPECT_EQ(Highlighted(held, 1), 3);
    // Item 3, "Betûkészleteink", is an article: the viewer shows its title.
    const ScreenDump chosen = Dump("chosen.dmp");
    EXPECT_EQ(chosen.Chars(1, 65, 79), Cp("Betûkészleteink"));
    EXPECT_EQ(chosen.Chars(25, 40, 45), "Vissza");
}

TEST_F(MenuTest, VisszaLeavesNothingOfTheLargerSectionBox) {
    // Menu 2 spans columns 8..73, menu 1 columns 21..60, both rows 6..20;
    // "Vissza" is the last item of menu 2. Menu 1 comes back as it was, in
    // both backgrounds.
    const std::string toPattern = "key End Up Enter\nwait 3\nkey Down Down Enter\nwait 3\nkey Down Enter\nwait 3\n" +
                                  std::string("key Esc\nwait 3\nkey Home\nwait 3\n");
    for (const std::string& background : {std::string(), toPattern}) {
        SCOPED_TRACE(background.empty() ? "caption" : "pattern");
        Run(kAnswerFont + background + "key Down Down Down\nwait 3\ndump fresh.dmp\nkey Enter\nwait 3\n" +
            "dump two.dmp\nkey End Enter\nwait 3\ndump back.dmp\n");
        EXPECT_TRUE(ShowsMenu(Dump("two.dmp"), 2));
        const ScreenDump back = Dump("back.dmp");
        EXPECT_EQ(BarsOn(back, 1), std::vector<int>{4});
        EXPECT_EQ(back, Dump("fresh.dmp"));
    }
}

TEST_F(MenuTest, AKeyThatComesWithAClickIsReadWhole) {
    // Item 1, "Bévézétô", on row 8 is clicked while Down (0, 80) waits: the
    // scan code 80 is no "P" for the viewer that the click opens. The right
    // button, held first (it does nothing in menu 1), lets both arrive before
    // the menu's next pass.
    const RunResult r = Run(kAnswerFont + "cell 30 8\nwait 1\ndown right\nwait 2\ndown left\nkey Down\nup right\n" +
                                "wait 3\nup left\nwait 5\ndump viewer.dmp\n",
                            kColourNoVga, "--printer raw:lpt1.prn");
    EXPECT_EQ(r.exitCode, 0);
    const ScreenDump viewer = Dump("viewer.dmp");
    EXPECT_EQ(viewer.Chars(1, 72, 79), Cp("Bévézétô"));
    EXPECT_EQ(viewer.Chars(25, 59, 67), "Sor:    1");
    EXPECT_FALSE(std::filesystem::exists(File("lpt1.prn"))) << "nothing printed";
}

TEST_F(MenuTest, LoadingTheSettingsInstallsTheirFont) {
    // BM14B.CFG holds VGA and font 1 (or 0); in the run font 3 is chosen from
    // the font menu, then "Beállítások betöltése" (6th of menu 10) loads the
    // file again: the glyphs are those of the start once more.
    for (const uint8_t font : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(font));
        std::filesystem::remove(File("BM14B.CFG"));
        Run(kAnswerFont + "key End Up Enter\nwait 3\nkey Down Down Down Down Enter\nwait 3\nkey Esc Esc\n");
        Bytes cfg = ReadFile(File("BM14B.CFG"));
        ASSERT_EQ(cfg.size(), 268u);
        cfg[266] = 1, cfg[267] = font;
        WriteFile(File("BM14B.CFG"), cfg);
        // The title picture first; then menu 10 with the bar on its 6th item.
        Run("wait 3\nkey Space\nwait 3\nkey End Up Enter\nwait 3\nkey Down Down Down Down Down\nwait 3\n"
            "shot start.png\nkey Up Up Enter\nwait 3\nkey Down Down Down Enter\nwait 5\nkey Down Down\nwait 3\n"
            "shot other.png\nkey Enter\nwait 5\nshot loaded.png\n");
        const Bytes start = ReadFile(File("start.png"));
        ASSERT_FALSE(start.empty());
        EXPECT_NE(ReadFile(File("other.png")), start) << "font 3 looks different";
        EXPECT_EQ(ReadFile(File("loaded.png")), start);
    }
}

TEST_F(MenuTest, APictureItemWithoutVgaOnlyRedraws) {
    // Item 5 of menu 1 is the picture "NYUL.PCX".
    Run(kAnswerFont + "key Down Down Down Down\nwait 3\ndump before.dmp\nkey Enter\nwait 5\ndump after.dmp\n");
    const ScreenDump before = Dump("before.dmp");
    EXPECT_EQ(Highlighted(before, 1), 5);
    EXPECT_EQ(Dump("after.dmp"), before);
}

TEST_F(MenuTest, WithoutAMouseTheKeysAloneWork) {
    // A click on item 3's row chooses nothing; Enter opens item 1.
    Run(kAnswerFont + "dump start.dmp\ncell 30 10\nwait 1\nclick left\nwait 3\nclick right\nwait 3\n" +
            "dump clicked.dmp\nkey Enter\nwait 3\ndump viewer.dmp\n" + "cell 42 25\nwait 1\nclick left\nwait 3\n" +
            "click right\nwait 3\ndump still.dmp\n",
        kColourNoVga, "--no-mouse");
    EXPECT_EQ(Dump("clicked.dmp"), Dump("start.dmp"));
    const ScreenDump viewer = Dump("viewer.dmp");
    EXPECT_EQ(viewer.Chars(1, 72, 79), Cp("Bévézétô"));
    EXPECT_EQ(Dump("still.dmp"), viewer);
}

TEST_F(MenuTest, RightClickStepsBackOutsideTheMainMenu) {
    Run(kAnswerFont + "key Down Down Down Enter\nwait 3\ncell 2 2\nwait 1\nclick right\nwait 3\ndump back.dmp\n");
    const ScreenDump back = Dump("back.dmp");
    EXPECT_TRUE(ShowsMenu(back, 1));
    EXPECT_EQ(Highlighted(back, 1), 4);
}

TEST_F(MenuTest, AlignmentMenuAndLeftAlignment) {
    // Szettup (10th of menu 1) -> Szövegigazítás (1st of menu 10) -> menu 17.
    Run(kAnswerFont + "key End Up Enter\nwait 3\ndump ten.dmp\nkey Enter\nwait 3\ndump seventeen.dmp\n" +
        "key Down Enter\nwait 3\ndump left.dmp\nkey Esc\nwait 3\ndump main.dmp\n");
    EXPECT_TRUE(ShowsMenu(Dump("ten.dmp"), 10));
    const ScreenDump d = Dump("seventeen.dmp");
    // n = 2, w = 16: T = 10, the frame on rows 11 to 16, columns 30 to 51.
    EXPECT_EQ(d.Char(30, 11), 218);
    EXPECT_EQ(d.Char(51, 11), 183);
    EXPECT_EQ(d.Char(30, 16), 212);
    EXPECT_EQ(d.Char(51, 16), 188);
    EXPECT_EQ(d.Chars(13, 33, 48), Cp("Középre igazítás"));
    EXPECT_EQ(d.Chars(14, 34, 47), Cp("Balra igazítás"));
    EXPECT_EQ(Highlighted(d, 17), 1);
    // After an alignment the settings menu comes back.
    EXPECT_TRUE(ShowsMenu(Dump("left.dmp"), 10));
    const ScreenDump main = Dump("main.dmp");
    EXPECT_EQ(main.Chars(8, 24, 31), Cp("Bévézétô"));
    EXPECT_EQ(main.Chars(18, 24, 31), Cp("Kívézétô"));
}

TEST_F(MenuTest, PatternBackground) {
    // Háttér (3rd of menu 10) -> Minta (2nd of menu 18).
    Run(kAnswerFont + "key End Up Enter\nwait 3\nkey Down Down Enter\nwait 3\nkey Down Enter\nwait 3\ndump d.dmp\n");
    const ScreenDump d = Dump("d.dmp");
    EXPECT_TRUE(ShowsMenu(d, 10));
    for (const auto& [column, row] : {std::pair{1, 2}, {80, 25}, {10, 12}}) {
        EXPECT_EQ(d.Char(column, row), 176);
        EXPECT_EQ(d.Attribute(column, row), 9);
    }
    EXPECT_EQ(d.Chars(1), std::string(32, ' ') + "Brindlemoor XIV." + std::string(32, ' '));
}

TEST_F(MenuTest, TheBarInBothSchemes) {
    // Row 8 is item 1's, "Bévézétô" in columns 36..43; the bar spans columns 23..58.
    for (const char* parameters : {"s n", "m n"}) {
        SCOPED_TRACE(parameters);
        Run(kAnswerFont + "dump d.dmp\n", parameters);
        const ScreenDump d = Dump("d.dmp");
        const bool mono = parameters[0] == 'm';
        for (int column = 23; column <= 58; ++column) {
            const uint8_t c = d.Char(column, 8), a = d.Attribute(column, 8);
            if (c == 0) {
                EXPECT_EQ(a, mono ? 0x70 : 0x50) << column;
            } else if (mono) {
                EXPECT_EQ(a, c == 'B' ? 15 : 7) << column;  // the text keeps its colours
            } else {
                EXPECT_EQ(a >> 4, 5) << column;
            }
        }
        EXPECT_EQ(d.Attribute(22, 8), 0);
        EXPECT_EQ(d.Attribute(59, 8), 0);
    }
}

TEST_F(MenuTest, AltFRecallsABookmark) {
    // Slot 4: item 24, the second of menu 4, at line 5; slot 5 names an item
    // above 100 and slot 6 an item of no menu: both are ignored.
    Bytes marks(50, 0);
    marks[15] = 24, marks[16] = 5;
    marks[20] = 150, marks[21] = 1;
    marks[25] = 21, marks[26] = 1;
    WriteFile(File("BM14.KJL"), marks);
    Run(kAnswerFont + "dump start.dmp\nkey Alt+F5 Alt+F6 Alt+F1\nwait 3\ndump ignored.dmp\nkey Alt+F4\nwait 3\n" +
        "dump viewer.dmp\nkey Esc\nwait 3\ndump four.dmp\nkey Esc\nwait 3\ndump one.dmp\n");
    EXPECT_EQ(Dump("ignored.dmp"), Dump("start.dmp"));
    const ScreenDump viewer = Dump("viewer.dmp");
    EXPECT_EQ(viewer.Chars(1, 50, 79), Cp("Egy érdekes könyv a sámánokról"));
    EXPECT_EQ(viewer.Chars(25, 59, 67), "Sor:    5");
    const ScreenDump four = Dump("four.dmp");
    EXPECT_TRUE(ShowsMenu(four, 4));
    EXPECT_EQ(Highlighted(four, 4), 2);
    EXPECT_EQ(four.Chars(1), std::string(32, ' ') + "Brindlemoor XIV." + std::string(32, ' '));
    EXPECT_TRUE(ShowsMenu(Dump("one.dmp"), 1));
    EXPECT_EQ(Highlighted(Dump("one.dmp"), 1), 1);
}

}  // namespace
}  // namespace bm14::test
