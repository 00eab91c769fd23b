// bm14's menus end to end: geometry, the highlight by keys and clicks, going
// back, the picture item, the help screen, and the ways out.
#include "tests/gfxreader/bm14_run.h"
#include "magazine/catalogue.h"

namespace bm14::test {
namespace {

// The menu as the catalogue lays it out: rows and the longest title.
struct Layout {
    // n counts the menu's rows and w is its longest title in characters. Both stay 0 when no
    // catalogue entry carries the menu number.
    int n = 0, w = 0;
    // Each further row moves the start up by 8 pixels, half a row, so the block of bars keeps its
    // centre. With 10 rows Top is 48 and the bars cover 120..279; with 11 rows it is 40 and they
    // cover 112..287. Both are centred on 199.5.
    int Top() const { return 8 * (16 - n); }
    // Rows count from 1, so the 16 pixels of one row are already inside the sum: with 10 rows, row
    // 1 gives 48 + 56 + 16 = 120.
    int BarY(int row) const { return Top() + 56 + 16 * row; }
};

// The expected layout is worked out from the catalogue itself, so changing a title or adding a row
// moves the expectation with it. The fixed numbers in TenRowMenuGeometry are what hold these
// formulas to the real screen.
Layout LayoutOf(uint8_t menu) {
    const magazine::CatalogueTable& table = magazine::IssueCatalogue();
    Layout l;
    for (int i = 1; i <= magazine::kCatalogueSize; ++i) {
        if (table[size_t(i)].menu != menu) continue;
        ++l.n;
        l.w = std::max(l.w, int(table[size_t(i)].title.length));
    }
    return l;
}

// The dump shows menu m: one bar per row at its place, in its own entry.
void ExpectMenu(const Dump& d, uint8_t menu, const std::string& where) {
    // An ASSERT in a helper returns from the helper only. The calling test records the failure and
    // goes on, so its later checks must cope with a wrong dump.
    ASSERT_TRUE(d.Graphics()) << where;
    const Layout l = LayoutOf(menu);
    const std::map<int, Bar> bars = MenuBars(d);
    // The number of rows is settled before the places are compared. The map's key is the row
    // number, counted from 1, that BarY expects.
    ASSERT_EQ(int(bars.size()), l.n) << where << ": rows of menu " << int(menu);
    for (const auto& [row, bar] : bars) {
        EXPECT_EQ(bar.y1, l.BarY(row)) << where << " row " << row;
        EXPECT_EQ(bar.y2, l.BarY(row) + 15) << where << " row " << row;
        // A character adds 8 pixels to the width, 4 on either side. For w = 33 the bar runs from
        // 169 to 480, which is 312 pixels: 8 * 33 for the text and 48 more.
        EXPECT_EQ(bar.x1, 301 - 4 * l.w) << where << " row " << row;
        EXPECT_EQ(bar.x2, 348 + 4 * l.w) << where << " row " << row;
    }
}

// Script lines that move the pointer onto row r of menu m and click.
std::string ClickRow(uint8_t menu, int row) {
    // The x of 320 lies in every bar, because a bar reaches at least from 301 to 348 whatever its
    // titles are. The 4 added to BarY keeps the pointer off the top edge: row 4 of menu 1 is
    // clicked at y = 168 + 4 = 172.
    return "move 320 " + std::to_string(LayoutOf(menu).BarY(row) + 4) + "\nwait 2\nclick left\nwait 5\n";
}

// This only moves the pointer, and a test that wants to press the button appends its own click.
// The help test also uses it without a click, to put the pointer in the same place before each
// dump it compares.
const std::string kHelpButton = "move 430 360\nwait 2\n";
const std::string kBackButton = "move 210 360\nwait 2\n";

using MenuTest = Bm14Run;

TEST_F(MenuTest, TenRowMenuGeometry) {
    RunPlain(kToMenu + "dump menu.dmp\n");
    Dump d = LoadDump("menu.dmp");
    ExpectMenu(d, 1, "menu 1");
    const std::map<int, Bar> bars = MenuBars(d);
    // This has to be an ASSERT, since at(1) and at(10) below throw when the row is missing.
    ASSERT_EQ(bars.size(), 10u);
    // These are plain numbers on purpose and do not come from LayoutOf, so a mistake shared by
    // Layout and the program's geometry would show here.
    EXPECT_EQ(bars.at(1).y1, 120);
    EXPECT_EQ(bars.at(1).y2, 135);
    EXPECT_EQ(bars.at(10).y1, 264);
    EXPECT_EQ(bars.at(10).y2, 279);
    // The longest title, "Zsófi-féle egyéves húsvéti nyuszi", has 33 characters.
    EXPECT_EQ(bars.at(1).x1, 301 - 132);
    EXPECT_EQ(bars.at(1).x2, 348 + 132);
    // Row 1's title "Bévézétô" (8 characters) is centred at x = 325: cells 293..356.
    int inkLeft = 640, inkRight = -1;
    // The search takes in the full width of row 1, so ink that strayed outside the title's cells
    // is found too.
    for (int y = 120; y <= 135; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (d.Pixel(x, y) == 255) inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
        }
    }
    EXPECT_GE(inkLeft, 293);
    EXPECT_LE(inkRight, 356);
    // The first cell is 293..300 and the last 349..356, so these two lines ask for ink in both end
    // cells. They also fail when no ink was found at all, because inkLeft is then still 640 and
    // inkRight -1, values that the two checks above let through.
    EXPECT_LT(inkLeft, 300);
    EXPECT_GT(inkRight, 349);
    EXPECT_EQ(HighlightedRow(d), 1);
}

TEST_F(MenuTest, KeysMoveTheHighlightAndWrap) {
    // Menu 2 has 11 rows.
    const struct {
        // The steps run in one session, each starting from the row the last one left. Up from row
        // 1 wraps to 11, Down wraps back to 1, and the last three steps must leave row 3 alone.
        const char* keys;
        int row;
    } steps[] = {{"Up", 11}, {"Down", 1}, {"End", 11}, {"Home", 1}, {"PgDn", 11},
                 {"PgUp", 1}, {"Down Down", 3}, {"a Space Tab", 3}, {"F1", 3}, {"Alt+F3", 3}};
    // Three Downs from row 1 reach row 4 of menu 1, which opens menu 2.
    std::string script = kToMenu + "key Down Down Down Enter\nwait 5\ndump start.dmp\n";
    for (size_t i = 0; i < std::size(steps); ++i) {
        script += "key " + std::string(steps[i].keys) + "\nwait 3\ndump step" + std::to_string(i) + ".dmp\n";
    }
    RunPlain(script);
    ExpectMenu(LoadDump("start.dmp"), 2, "menu 2");
    EXPECT_EQ(HighlightedRow(LoadDump("start.dmp")), 1);
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(HighlightedRow(LoadDump("step" + std::to_string(i) + ".dmp")), steps[i].row) << steps[i].keys;
    }
    // F1 rewrites the highlight in place: the screen and the palette stay as they were.
    EXPECT_EQ(LoadDump("step8.dmp"), LoadDump("step7.dmp"));
    // Alt+F3 with bookmark slot 3 empty does nothing.
    EXPECT_EQ(LoadDump("step9.dmp"), LoadDump("step8.dmp"));
}

// Both clicks go to the same pixel, so only the highlight's state tells them apart. The second
// dump shows menu 2 with its own highlight on row 1, not on the row number that was clicked.
TEST_F(MenuTest, FirstClickHighlightsSecondChooses) {
    RunPlain(kToMenu + ClickRow(1, 4) + "dump first.dmp\n" + ClickRow(1, 4) + "dump second.dmp\n");
    Dump first = LoadDump("first.dmp");
    ExpectMenu(first, 1, "after the first click");
    EXPECT_EQ(HighlightedRow(first), 4);
    Dump second = LoadDump("second.dmp");
    ExpectMenu(second, 2, "after the second click");
    EXPECT_EQ(HighlightedRow(second), 1);
}

TEST_F(MenuTest, AClickCountsOnlyWhereItWasPressedAndReleased) {
    const Layout l = LayoutOf(1);
    // The button goes down at x = 320 on fromY, stays down during the move, and is released at the
    // target. Press and release can therefore fall on different things.
    auto drag = [](int fromY, int toX, int toY) {
        return "move 320 " + std::to_string(fromY) + "\nwait 2\ndown left\nwait 2\nmove " + std::to_string(toX) +
               " " + std::to_string(toY) + "\nwait 2\nup left\nwait 5\n";
    };
    // This is an offset in pixels, not a row number. In the last case row 3 begins at 152, so the
    // press is at 156 and the release at 162, both inside 152..167, and that counts as a click
    // although the pointer moved.
    const int row = 4;  // a pixel inside the bar, away from its edges
    // Row 1 is highlighted at the start; "Kívézétô" (row 10) is chosen by a second click.
    const struct {
        const char* what;
        std::string script;
        int highlighted;
    } cases[] = {
        {"row 3 to row 5", drag(l.BarY(3) + row, 320, l.BarY(5) + row), 1},
        {"row 2 up off the rows", drag(l.BarY(2) + row, 320, l.BarY(1) - 20), 1},
        {"row 1 down off the rows", drag(l.BarY(1) + row, 320, 380), 1},
        {"the last row to the bottom bar", "key End\nwait 3\n" + drag(l.BarY(10) + row, 320, 380), 10},
        {"help button dragged off", "move 430 360\nwait 2\ndown left\nwait 2\nmove 320 200\nwait 2\nup left\nwait 5\n", 1},
        {"row 3 pressed and released", drag(l.BarY(3) + row, 330, l.BarY(3) + row + 6), 3},
    };
    for (const auto& c : cases) {
        RunResult r = RunPlain(kToMenu + c.script + "dump after.dmp\n");
        Dump after = LoadDump("after.dmp");
        ExpectMenu(after, 1, c.what);
        EXPECT_EQ(HighlightedRow(after), c.highlighted) << c.what;
        EXPECT_EQ(r.exitCode, 0) << c.what;
    }
}

// The highlight is first moved to row 2, so a click that reset the menu to its starting state
// would make the two dumps differ.
TEST_F(MenuTest, MenuOneIgnoresBackButtonAndRightButtonButEscQuits) {
    // The bookmarks button, with no bookmark set, does nothing either.
    RunResult r = RunPlain(kToMenu + "key Down\nwait 3\ndump before.dmp\n" + kBackButton + "click left\nwait 5\n" +
                           "move 480 360\nwait 2\nclick left\nwait 5\n" +
                           "move 630 390\nwait 2\nclick right\nwait 5\ndump after.dmp\n" +
                           "key Esc\nwait 10\ndump exit.dmp\nkey Enter\nwait 10\ndump late.dmp\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(LoadDump("after.dmp"), LoadDump("before.dmp"));
    Dump exit = LoadDump("exit.dmp");
    EXPECT_FALSE(exit.Graphics()) << "Esc in menu 1 leads to the exit screen";
    // A dump command that comes after the program's end is not carried out, so the missing file
    // shows that Enter ended the program.
    EXPECT_FALSE(fs::exists(File("late.dmp"))) << "Enter ends the exit screen";
    EXPECT_TRUE(r.out.ends_with("Exiting...\n"));
    EXPECT_EQ(ReadFile(File("BM14.CFG")).size(), 75u);
}

TEST_F(MenuTest, EveryWayBackFromASubmenu) {
    const std::string enter = "key Enter\nwait 5\n";  // row 4 of menu 1 stays highlighted: menu 2
    const struct {
        const char* what;
        std::string script;
    } ways[] = {
        {"Vissza", "key End Enter\nwait 5\n"},
        {"Esc", "key Esc\nwait 5\n"},
        {"back button", kBackButton + "click left\nwait 5\nmove 630 390\nwait 2\n"},
        {"right button", "click right\nwait 5\n"},
    };
    // All four ways back run in one session, so each begins where the one before ended. Every out
    // dump has to equal menu1.dmp as a whole, with the highlight still on row 4.
    std::string script = kToMenu + "key Down Down Down\nwait 3\ndump menu1.dmp\n";
    for (size_t i = 0; i < std::size(ways); ++i) {
        script += enter + "dump in" + std::to_string(i) + ".dmp\n" + ways[i].script + "dump out" +
                  std::to_string(i) + ".dmp\n";
    }
    RunPlain(script);
    const Dump menu1 = LoadDump("menu1.dmp");
    for (size_t i = 0; i < std::size(ways); ++i) {
        ExpectMenu(LoadDump("in" + std::to_string(i) + ".dmp"), 2, ways[i].what);
        EXPECT_EQ(LoadDump("out" + std::to_string(i) + ".dmp"), menu1) << ways[i].what;
    }
}

TEST_F(MenuTest, PictureItemAndReturn) {
    // Four Downs from row 1 reach row 5, the picture item. Enter opens it and Space leaves it.
    RunPlain(kToMenu + "key Down Down Down Down\nwait 3\ndump menu.dmp\nkey Enter\nwait 10\ndump picture.dmp\n" +
             "key Space\nwait 10\ndump back.dmp\n");
    Dump picture = LoadDump("picture.dmp");
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
    EXPECT_EQ(picture.dac, PictureDac("NYUL.PCX"));
    // The interface comes back as it was: frame, rows, palette, highlight.
    EXPECT_EQ(LoadDump("back.dmp"), LoadDump("menu.dmp"));
}

// Menu 1 has ten rows, so End and four Ups give 10 - 4 = 6, and two Downs in menu 4 give row 3. At
// the end Home and three Downs choose row 4, which opens menu 2 for the first time.
TEST_F(MenuTest, LastPositionIsKeptPerMenu) {
    // Row 6 of menu 1 leads to menu 4; leave it on row 3 and come back.
    RunPlain(kToMenu + "key End Up Up Up Up\nwait 3\ndump row6.dmp\nkey Enter\nwait 5\nkey Down Down\nwait 3\n" +
             "key Esc\nwait 5\ndump menu1.dmp\nkey Enter\nwait 5\ndump again.dmp\n" +
             "key Esc\nwait 5\nkey Home Down Down Down Enter\nwait 5\ndump menu2.dmp\n");
    EXPECT_EQ(HighlightedRow(LoadDump("row6.dmp")), 6);
    Dump menu1 = LoadDump("menu1.dmp");
    ExpectMenu(menu1, 1, "back in menu 1");
    EXPECT_EQ(HighlightedRow(menu1), 6);
    Dump again = LoadDump("again.dmp");
    ExpectMenu(again, 4, "menu 4 again");
    EXPECT_EQ(HighlightedRow(again), 3);
    EXPECT_EQ(HighlightedRow(LoadDump("menu2.dmp")), 1) << "menu 2 was never left elsewhere";
}

TEST_F(MenuTest, HelpScreenAndEveryWayBack) {
    const struct {
        const char* what;
        std::string script;
    } ways[] = {
        {"Esc", "key Esc\nwait 5\n"},
        {"back button", kBackButton + "click left\nwait 5\n"},
        {"right button", "move 320 200\nwait 2\nclick right\nwait 5\n"},
    };
    // The reference is taken with row 2 highlighted and the pointer on the help button. Each way
    // back returns the pointer there before its dump, so whole screens can be compared.
    std::string script = kToMenu + "key Down\n" + kHelpButton + "dump menu.dmp\n";
    for (size_t i = 0; i < std::size(ways); ++i) {
        // The keys x, Enter and Space are sent before the help dump, so the checks on it also show
        // that none of them leaves the help screen.
        script += kHelpButton + "click left\nwait 5\nkey x Enter Space\nwait 3\ndump help" + std::to_string(i) +
                  ".dmp\n" + ways[i].script + kHelpButton + "dump back" + std::to_string(i) + ".dmp\n";
    }
    RunPlain(script);
    const Dump menu = LoadDump("menu.dmp");
    for (size_t i = 0; i < std::size(ways); ++i) {
        Dump help = LoadDump("help" + std::to_string(i) + ".dmp");
        ASSERT_TRUE(help.Graphics());
        EXPECT_TRUE(MenuBars(help).empty()) << "no menu rows on the help screen";
        // The two headings stand in the title areas.
        int leftHeading = 0, rightHeading = 0;
        for (int y = 45; y <= 70; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Pixels of entry 254 are counted, and those between x = 136 and 319 belong to
                // neither heading. The limits below are only lower bounds, so the headings'
                // wording may change.
                if (help.Pixel(x, y) != 254) continue;
                if (x <= 135) ++leftHeading;
                if (x >= 320) ++rightHeading;
            }
        }
        EXPECT_GT(leftHeading, 50);
        EXPECT_GT(rightHeading, 100);
        EXPECT_EQ(LoadDump("back" + std::to_string(i) + ".dmp"), menu) << ways[i].what;
    }
}

TEST_F(MenuTest, CloseOnTheExitScreenEndsIt) {
    RunResult r = RunPlain(kToMenu + "key Esc\nwait 10\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.ends_with("(address of Pellow)\n\nExiting...\n")) << r.out;
    // The first and the last occurrence being the same means that the line is printed once.
    EXPECT_EQ(r.out.find("Exiting..."), r.out.rfind("Exiting..."));
    EXPECT_EQ(ReadFile(File("BM14.CFG")).size(), 75u);
}

TEST_F(MenuTest, LeaveButtonEndsThroughTheExitScreen) {
    RunResult r = RunPlain(kToMenu + "move 600 360\nwait 2\nclick left\nwait 10\ndump exit.dmp\nkey Space\nwait 5\n" +
                           "dump late.dmp\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(LoadDump("exit.dmp").Graphics());
    EXPECT_FALSE(fs::exists(File("late.dmp")));
    EXPECT_EQ(ReadFile(File("BM14.CFG")).size(), 75u);
}

TEST_F(MenuTest, FarewellPictureOnlyForOneToFive) {
    for (int quit : {5, 6}) {
        // The lambda gets the title number and the quit number and looks at the second only. 5 is
        // the last number with a farewell picture and 6 the first without.
        const uint32_t seed = SeedWhere([&](int, int q) { return q == quit; });
        Run(kToMenu + "key Esc\nwait 10\ndump quit.dmp\nkey Space\nwait 10\ndump exit.dmp\n",
            "--seed " + std::to_string(seed));
        Dump d = LoadDump("quit.dmp");
        if (quit == 5) {
            ASSERT_TRUE(d.Graphics());
            EXPECT_EQ(d.dac, PictureDac("WINSUX4.PCX"));
            // exit.dmp is read in this branch only. Without the picture, Space already ends the
            // exit screen, so the program stops before that dump.
            EXPECT_FALSE(LoadDump("exit.dmp").Graphics());
        } else {
            EXPECT_FALSE(d.Graphics()) << "straight to the exit screen";
        }
    }
}

TEST_F(MenuTest, ExitScreenText) {
    RunResult r = RunPlain(kToMenu + "key Esc\nwait 10\ndump exit.dmp\nkey Enter\n");
    Dump d = LoadDump("exit.dmp");
    ASSERT_FALSE(d.Graphics());
    EXPECT_EQ(d.TextRow(1), "");
    // Banner rows 2..8 in yellow, slogan rows 10..16 in white, full blocks only.
    for (int row = 2; row <= 16; ++row) {
        if (row == 9) continue;
        const std::string text = d.TextRow(row);
        ASSERT_FALSE(text.empty()) << row;
        for (size_t c = 0; c < text.size(); ++c) {
            // The cast is needed because char may be signed, in which case byte 219, the full
            // block, would compare as a negative number.
            ASSERT_TRUE(text[c] == ' ' || uint8_t(text[c]) == 219) << "row " << row;
            if (text[c] != ' ') {
                // The string counts from 0 and the screen's columns from 1, hence c + 1.
                EXPECT_EQ(d.Attribute(int(c) + 1, row), row < 9 ? 14 : 15) << "row " << row;
            }
        }
    }
    EXPECT_EQ(d.TextRow(4), d.TextRow(5)) << "the banner's third and fourth rows are the same";
    // Letters are column groups with blank columns between: BRINDLEMOOR has 11,
    // DOBJ NAGYOT! 11 as well.
    auto letterCount = [&](int firstRow) {
        int groups = 0;
        bool inLetter = false;
        for (int c = 1; c <= 80; ++c) {
            bool ink = false;
            // A column has ink when any of the seven rows from firstRow holds a block. A group is
            // counted where ink follows a blank column, so ink in columns 1..3 and 5..7 makes two
            // letters.
            for (int row = firstRow; row < firstRow + 7; ++row) ink |= d.Char(c, row) == 219;
            if (ink && !inLetter) ++groups;
            inLetter = ink;
        }
        return groups;
    };
    EXPECT_EQ(letterCount(2), 11);
    EXPECT_EQ(letterCount(10), 11);
    // The text screen holds code page 437 bytes, such as A1 for í and 81 for ü, while the console
    // output checked below is UTF-8.
    EXPECT_EQ(d.TextRow(18), "                            C\xA1m\x81nk / Contact us at :");
    EXPECT_EQ(d.Attribute(29, 18), 11);
    EXPECT_EQ(d.Attribute(21, 19), 10);
    EXPECT_EQ(d.TextRow(20), "      H\xA0l\xA2zaton / in e-mail : pellow@brindlemoor.example (address of Pellow)");
    // Columns 7, 31 and 58 are where the label, the address and the bracket begin, so each part's
    // colour is read at its first character.
    EXPECT_EQ(d.Attribute(7, 20), 11);
    EXPECT_EQ(d.Attribute(31, 20), 10);
    EXPECT_EQ(d.Attribute(58, 20), 11);

    EXPECT_NE(r.out.find("Brindlemoor Szerkesztőség, 9999 Ködlápa, Sárkány utca 14.\n"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("(address of Pellow)\n\nExiting...\n"));
}

}  // namespace
}  // namespace bm14::test
