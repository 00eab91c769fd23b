// bm14b's article viewer end to end: the page and its colours, scrolling by
// keys and mouse, the position fields, bookmarks, printing and the picture.
#include <algorithm>

#include "tests/textreader/bm14b_run.h"

namespace bm14::test {
namespace {

// An article of n lines "k. sor" (UTF-8, one line per "\n").
std::string Lines(int n, const std::string& first = "") {
    std::string text;
    for (int k = 1; k <= n; ++k) text += (k == 1 && !first.empty() ? first : std::to_string(k) + ". sor") + "\n";
    return text;
}

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// "Bévézétô", item 1, is the first item of menu 1: Enter opens it.
const std::string kArticle = "BEVEZETO.DAT";
const std::string kOpen = kAnswerFont + "key Enter\nwait 3\n";

class ViewerTest : public Bm14bRun {
protected:
    // The line number and the percentage of the status line.
    static std::string Position(const ScreenDump& d) { return d.Chars(25, 64, 67) + "|" + d.Chars(25, 74, 76); }
};

TEST_F(ViewerTest, StatusLineTitleAndColours) {
    UseArticles({{kArticle, Lines(22, "Abc, 12 αß ░│")}});
    Run(kOpen + "dump d.dmp\n");
    const ScreenDump d = Dump("d.dmp");
    EXPECT_EQ(d.Chars(1), Padded(" Brindlemoor XIV." + std::string(54, ' ') + Cp("Bévézétô")));
    const std::string status = "   " + std::string(6, '\x18') + "      " + std::string(6, '\x19') + "      \x18\x18    \x19\x19" +
                               "    Vissza" + std::string(13, ' ') + "Sor:    1      " + "100 %  ";
    EXPECT_EQ(d.Chars(25), status);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(d.Attribute(column, 1), 11);
        EXPECT_EQ(d.Attribute(column, 25), 11);
    }
    // Every character in the colour of its code: capitals, small letters,
    // punctuation, digits, Greek, shades (as digits), frames, spaces.
    const uint8_t expected[] = {10, 2, 2, 3, 13, 6, 6, 13, 12, 12, 13, 6, 14};
    for (int column = 1; column <= 13; ++column) EXPECT_EQ(d.Attribute(column, 2), expected[column - 1]) << column;
    EXPECT_EQ(d.Attribute(80, 2), 13);
    // Below the 22 lines a blank row in the colour of the space.
    EXPECT_EQ(d.Chars(23), Padded("22. sor"));
    EXPECT_EQ(d.Chars(24), std::string(80, ' '));
    EXPECT_EQ(d.Attribute(1, 24), 13);
}

TEST_F(ViewerTest, ShortArticlesStayAtTheirFirstLine) {
    for (int n : {22, 23}) {
        SCOPED_TRACE(n);
        UseArticles({{kArticle, Lines(n)}});
        // Keys, then both buttons on the down arrows of the status line.
        Run(kOpen + "dump open.dmp\nkey Down PgDn End Down\nwait 3\ncell 20 25\nwait 1\nclick right\nwait 3\n" +
            "click left\nwait 3\ncell 34 25\nwait 1\nclick left\nwait 3\ndump moved.dmp\n");
        const ScreenDump open = Dump("open.dmp");
        EXPECT_EQ(Position(open), "   1|100");
        EXPECT_EQ(open.Chars(2), Padded("1. sor"));
        EXPECT_EQ(open.Chars(24), n == 23 ? Padded("23. sor") : std::string(80, ' '));
        EXPECT_EQ(Dump("moved.dmp"), open);
    }
}

TEST_F(ViewerTest, KeysScrollWithinTheArticle) {
    UseArticles({{kArticle, Lines(100)}});
    const struct {
        const char* keys;
        int top;
        const char* position;
    } steps[] = {
        {"Down Down Down Down", 5, "   5|  5"}, {"PgUp", 1, "   1|  0"},  {"PgDn", 21, "  21| 26"},
        {"PgDn PgDn PgDn PgDn", 78, "  78|100"}, {"Up", 77, "  77| 99"}, {"Home", 1, "   1|  0"},
        {"End", 78, "  78|100"},  {"Up Up Right", 76, "  76| 97"}, {"Home Up", 1, "   1|  0"},
    };
    std::string script = kOpen;
    for (size_t i = 0; i < std::size(steps); ++i) {
        script += "key " + std::string(steps[i].keys) + "\nwait 2\ndump " + std::to_string(i) + ".dmp\n";
    }
    Run(script);
    for (size_t i = 0; i < std::size(steps); ++i) {
        const ScreenDump d = Dump(std::to_string(i) + ".dmp");
        EXPECT_EQ(Position(d), steps[i].position) << steps[i].keys;
        EXPECT_EQ(d.Chars(2), Padded(std::to_string(steps[i].top) + ". sor")) << steps[i].keys;
        EXPECT_EQ(d.Chars(24), Padded(std::to_string(steps[i].top + 22) + ". sor")) << steps[i].keys;
    }
}

TEST_F(ViewerTest, BookmarksAreSetClampedAndRecalledBeyondTheEnd) {
    UseArticles({{kArticle, Lines(30)}});
    Bytes marks(50, 0);
    marks[0] = 1, marks[1] = 0xF4, marks[2] = 0x01;  // slot 1: line 500
    marks[5] = 1, marks[6] = 7, marks[8] = 1;          // slot 2: line 65536 + 7, of which 7 counts
    WriteFile(File("BM14.KJL"), marks);
    Run(kAnswerFont + "key Alt+F1\nwait 3\ndump beyond.dmp\nkey Down\nwait 2\ndump clamped.dmp\n" +
        "key Ctrl+F3\nwait 2\nkey Esc\nwait 3\nkey Alt+F2\nwait 3\ndump low.dmp\nkey Esc\nwait 3\nkey Esc\n");
    const ScreenDump beyond = Dump("beyond.dmp");
    EXPECT_EQ(Position(beyond), "  30|100");
    EXPECT_EQ(beyond.Chars(2), Padded("30. sor"));
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(beyond.Chars(row), std::string(80, ' ')) << row;
    EXPECT_EQ(Position(Dump("clamped.dmp")), "   8|100");
    EXPECT_EQ(Position(Dump("low.dmp")), "   7| 86");
    Bytes expected = marks;
    expected[10] = 1, expected[11] = 8;  // slot 3: item 1, line 8
    EXPECT_EQ(ReadFile(File("BM14.KJL")), expected);
}

TEST_F(ViewerTest, AnEmptyArticleShowsAnEmptyPage) {
    UseArticles({{kArticle, ""}});
    Run(kOpen + "dump open.dmp\nkey End PgDn Down Up PgUp Home\nwait 3\ndump moved.dmp\nkey Esc\nwait 3\ndump menu.dmp\n");
    const ScreenDump open = Dump("open.dmp"), moved = Dump("moved.dmp");
    for (int row = 2; row <= 24; ++row) {
        EXPECT_EQ(open.Chars(row), std::string(80, ' ')) << row;
        EXPECT_EQ(moved.Chars(row), std::string(80, ' ')) << row;
    }
    // The start line is cut to the line count, 0; the first key brings it to 1.
    EXPECT_EQ(Position(open), "   0|100");
    EXPECT_EQ(Position(moved), "   1|100");
    EXPECT_TRUE(ShowsMenu(Dump("menu.dmp"), 1));
}

TEST_F(ViewerTest, PrintsTheArticleByteForByte) {
    UseArticles({{kArticle, "Első sor\n\nHarmadik, űr\n"}});
    const RunResult r = Run(kOpen + "key p\nwait 3\ndump after.dmp\n", kColourNoVga, "--printer raw:lpt1.prn");
    EXPECT_EQ(r.exitCode, 0);
    const std::string header = "Brindlemoor XIV." + std::string(56, ' ') + Cp("Bévézétô");
    ASSERT_EQ(header.size(), 80u);
    const std::string expected =
        "\r\n" + header + "\r\n\r\n\r\n" + Cp("Első sor") + "\r\n\r\n" + Cp("Harmadik, űr") + "\r\n";
    EXPECT_EQ(ReadText(File("lpt1.prn")), expected);
    EXPECT_EQ(Dump("after.dmp").Chars(25, 40, 45), "Vissza") << "the viewer stays open";
}

TEST_F(ViewerTest, AnArticleThatMayNotBePrintedOnlyRings) {
    // Item 11, the first of menu 2 (item 4 of menu 1 opens it), may not be printed.
    const RunResult r =
        Run(kAnswerFont + "key Down Down Down Enter\nwait 3\nkey Enter\nwait 3\ndump before.dmp\nkey P\nwait 3\n" +
                "dump after.dmp\n",
            kColourNoVga, "--printer raw:lpt1.prn");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\a'), 1) << "the bell, once";
    EXPECT_FALSE(std::filesystem::exists(File("lpt1.prn")));
    EXPECT_EQ(Dump("after.dmp"), Dump("before.dmp"));
    EXPECT_EQ(Dump("after.dmp").Chars(1, 52, 79), Cp("Aurelius : Kieran történetei"));
}

TEST_F(ViewerTest, ThePictureField) {
    // Item 3, "Betûkészleteink" (XAVO.DAT), has a picture; without VGA "K" does nothing.
    Run(kAnswerFont + "key Down Down Enter\nwait 3\ndump d.dmp\nkey k\nwait 3\ncell 52 25\nwait 1\nclick left\nwait 3\n" +
        "dump after.dmp\n");
    const ScreenDump d = Dump("d.dmp");
    EXPECT_EQ(d.Chars(25, 46, 58), "    \xAEK\x82p\xAF    ");
    EXPECT_EQ(Dump("after.dmp"), d);
}

TEST_F(ViewerTest, ThePictureWithVgaAndBack) {
    // With VGA the title picture comes first; "K" shows the article's and a key ends it.
    Run("key 0\nwait 3\nkey Space\nwait 3\nkey Down Down Enter\nwait 3\ndump before.dmp\nkey K\nwait 5\n"
        "dump picture.dmp\nkey Space\nwait 5\ndump after.dmp\n",
        "s v");
    EXPECT_TRUE(Dump("before.dmp").Text());
    EXPECT_EQ(Dump("picture.dmp").kind, 1);
    EXPECT_EQ(Dump("after.dmp"), Dump("before.dmp"));
}

TEST_F(ViewerTest, AHeldPictureFieldShowsOnePictureAtTheRelease) {
    // "Betûkészleteink" (item 3) with VGA; the button held on «Kép» for
    // a while: nothing yet; released: the picture, which stays.
    Run("key 0\nwait 3\nkey Space\nwait 3\nkey Down Down Enter\nwait 3\ndump before.dmp\ncell 52 25\nwait 1\n"
        "down left\nwait 10\ndump held.dmp\nwait 1\ndump held2.dmp\nup left\nwait 5\ndump shown.dmp\nwait 20\n"
        "dump later.dmp\nkey Space\nwait 5\ndump after.dmp\n",
        "s v");
    const ScreenDump before = Dump("before.dmp");
    EXPECT_EQ(Dump("held.dmp"), before);
    EXPECT_EQ(Dump("held2.dmp"), before);
    EXPECT_TRUE(Dump("shown.dmp").Graphics());
    EXPECT_EQ(Dump("later.dmp"), Dump("shown.dmp"));
    EXPECT_EQ(Dump("after.dmp"), before);
}

TEST_F(ViewerTest, TheClickThatEndsThePictureStaysWithThePicture) {
    // "K" shows the picture of item 3; a click ends it with the pointer on
    // "Vissza", on the down arrows or on «Kép»: the viewer comes back as it
    // was and stays.
    UseArticles({{"XAVO.DAT", Lines(100)}});
    for (const int column : {42, 18, 35, 52}) {
        SCOPED_TRACE(column);
        Run("key 0\nwait 3\nkey Space\nwait 3\nkey Down Down Enter\nwait 3\ncell " + std::to_string(column) +
                " 25\nwait 1\ndump before.dmp\nkey K\nwait 5\ndump picture.dmp\nclick left\nwait 10\n"
                "dump after.dmp\n",
            "s v");
        EXPECT_TRUE(Dump("picture.dmp").Graphics());
        EXPECT_EQ(Dump("after.dmp"), Dump("before.dmp"));
    }
}

TEST_F(ViewerTest, TheHeldArrowsScrollALineAFrame) {
    UseArticles({{kArticle, Lines(300)}});
    for (const int column : {4, 21}) {
        SCOPED_TRACE(column);
        const bool up = column == 4;
        Run(kOpen + (up ? "key End\nwait 2\n" : "") + "cell " + std::to_string(column) +
            " 25\nwait 1\ndown left\nwait 5\ndump a.dmp\nwait 35\ndump b.dmp\nup left\nwait 3\n");
        const int a = std::stoi(Dump("a.dmp").Chars(25, 64, 67)), b = std::stoi(Dump("b.dmp").Chars(25, 64, 67));
        EXPECT_NEAR(up ? a - b : b - a, 35, 1);
    }
}

TEST_F(ViewerTest, MouseFieldsOfTheStatusLine) {
    UseArticles({{kArticle, Lines(100)}});
    auto at = [](int column, int row) {
        return "cell " + std::to_string(column) + " " + std::to_string(row) + "\nwait 1\n";
    };
    const std::string script =
        kOpen + at(35, 25) + "click left\nwait 3\ndump down1.dmp\nclick left\nwait 3\ndump down2.dmp\n" + at(29, 25) +
        "click left\nwait 3\ndump up1.dmp\n" + at(17, 25) + "down left\nwait 3\ndump held.dmp\nup left\nwait 2\n" +
        "dump released.dmp\nwait 5\ndump later.dmp\n" + at(5, 25) + "click right\nwait 3\ndump home.dmp\n" +
        at(20, 25) + "click right\nwait 3\ndump end.dmp\n" + at(60, 25) + "click right\nwait 3\nclick left\nwait 3\n" +
        "dump other.dmp\n" + at(10, 10) + "click right\nwait 3\ndump menu.dmp\nkey Enter\nwait 3\n" + at(42, 25) +
        "click left\nwait 3\ndump back.dmp\n";
    Run(script);
    EXPECT_EQ(Position(Dump("down1.dmp")), "   2|  1");
    EXPECT_EQ(Position(Dump("down2.dmp")), "   3|  3");
    EXPECT_EQ(Position(Dump("up1.dmp")), "   2|  1");
    // The six arrows go on scrolling while the button is held.
    const ScreenDump held = Dump("held.dmp");
    const int heldTop = std::stoi(held.Chars(25, 64, 67));
    EXPECT_GT(heldTop, 3);
    const ScreenDump released = Dump("released.dmp");
    EXPECT_GE(std::stoi(released.Chars(25, 64, 67)), heldTop);
    EXPECT_EQ(Dump("later.dmp"), released);
    EXPECT_EQ(Position(Dump("home.dmp")), "   1|  0");
    EXPECT_EQ(Position(Dump("end.dmp")), "  78|100");
    EXPECT_EQ(Dump("other.dmp"), Dump("end.dmp"));
    EXPECT_TRUE(ShowsMenu(Dump("menu.dmp"), 1));
    EXPECT_TRUE(ShowsMenu(Dump("back.dmp"), 1));
}

TEST_F(ViewerTest, RunningOutOfHeapWhileLoadingEndsWithTheMessage) {
    // 100 nodes of more than 85 bytes each do not fit in 3000 bytes.
    UseArticles({{kArticle, Lines(100)}});
    const RunResult r = Run(kOpen + "dump never.dmp\n", kColourNoVga, "--heap 3000");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Nincs elég memória a BM biztonságos futtatásához."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(File("never.dmp")));
    EXPECT_FALSE(std::filesystem::exists(File("BM14.KJL"))) << "an end through an error saves nothing";
}

}  // namespace
}  // namespace bm14::test
