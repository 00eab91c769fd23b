// bm14b's start-up end to end: parameters and questions, and the ways out.
#include <sys/stat.h>

#include "tests/textreader/bm14b_run.h"

namespace bm14::test {
namespace {

using StartupTest = Bm14bRun;

// Script lines that save the settings from the settings menu and leave:
// "Szettup" is the tenth item of menu 1, "Beállítások elmentése" the fifth of menu 10.
const std::string kSaveAndLeave = "key End Up Enter\nwait 3\nkey Down Down Down Down Enter\nwait 3\nkey Esc Esc\n";

TEST_F(StartupTest, ParametersAnswerTheQuestions) {
    const std::string display = "Mono vagy Színes mód?", vga = "VGA vagy nem?", font = "Melyiket választod?";
    const struct {
        const char* parameters;
        std::string answers;  // script lines before the menu
        bool asksDisplay, asksVga, asksFont;
        uint8_t mono, vgaMode, fontNumber;
    } cases[] = {
        // Keys a question does not take are ignored: x at the first, m at the second, 9 at the third.
        {"", "text \"xmm\"\nwait 2\ntext \"n\"\nwait 2\ntext \"92\"\nwait 3\n", true, true, true, 1, 0, 2},
        {"m v 3", "wait 3\nkey Space\nwait 3\n", false, false, false, 1, 1, 3},
        // The scan codes of extended keys are no answers: Right is 0, 77 ("M"),
        // Ctrl+PgDn 0, 118 ("v"), Alt+B 0, 48 ("0").
        {"5", "key Right\ntext \"s\"\nwait 2\nkey Ctrl+PgDn\ntext \"n\"\nwait 2\nkey Alt+B\ntext \"4\"\nwait 3\n", true,
         true, true, 0, 0, 4},
        {"s n", "key 1\nwait 3\n", false, false, true, 0, 0, 1},
        {"Sz nem 7 3 4x", "wait 3\n", false, false, false, 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("parameters '") + c.parameters + "'");
        std::filesystem::remove(File("BM14B.CFG"));
        const RunResult r = Run(c.answers + "dump menu.dmp\n" + kSaveAndLeave, c.parameters);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.find(display) != std::string::npos, c.asksDisplay);
        EXPECT_EQ(r.out.find(vga) != std::string::npos, c.asksVga);
        EXPECT_EQ(r.out.find(font) != std::string::npos, c.asksFont);
        if (c.asksDisplay && c.asksVga && c.asksFont) {
            EXPECT_LT(r.out.find(display), r.out.find(vga));
            EXPECT_LT(r.out.find(vga), r.out.find(font));
            EXPECT_NE(r.out.find(" (4) : A CWI.COM betűkészlete\n"), std::string::npos);
        }
        const ScreenDump menu = Dump("menu.dmp");
        ASSERT_TRUE(menu.Text());
        EXPECT_TRUE(ShowsMenu(menu, 1));
        // The defaults of the scheme: the header in light cyan or in white.
        EXPECT_EQ(menu.Attribute(1, 1), c.mono ? 15 : 11);
        const Bytes cfg = ReadFile(File("BM14B.CFG"));
        ASSERT_EQ(cfg.size(), 268u);
        EXPECT_EQ(cfg[262], c.mono);
        EXPECT_EQ(cfg[266], c.vgaMode);
        EXPECT_EQ(cfg[267], c.fontNumber);
    }
}

TEST_F(StartupTest, TitleRowAndCaptionBackground) {
    Run(kAnswerFont + "dump menu.dmp\n");
    const ScreenDump d = Dump("menu.dmp");
    EXPECT_EQ(d.Chars(1), std::string(32, ' ') + "Brindlemoor XIV." + std::string(32, ' '));
    const std::string caption = "Brindlemoor XIV.  ";
    EXPECT_EQ(d.Chars(2, 1, 18), caption);
    // Row 3 starts with the caption's ninth character: 80 cells are four captions and 8.
    EXPECT_EQ(d.Chars(3, 1, 10), "oor XIV.  ");
    EXPECT_EQ(d.Chars(25, 1, 8), "dlemoor ");
    // Capitals, small letters, the full stop and spaces each in their entry.
    const struct {
        int column;
        uint8_t character, attribute;
    } cells[] = {{1, 'B', 3}, {2, 'r', 11}, {13, 'X', 3}, {16, '.', 10}, {17, ' ', 11}};
    for (const auto& c : cells) {
        EXPECT_EQ(d.Char(c.column, 2), c.character) << c.column;
        EXPECT_EQ(d.Attribute(c.column, 2), c.attribute) << c.column;
    }
}

TEST_F(StartupTest, EscInTheMainMenuEndsAndWritesTheBookmarks) {
    const RunResult r = Run(kAnswerFont + "key Esc\nwait 3\ndump never.dmp\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(File("never.dmp"))) << "the program ended at Esc";
    EXPECT_EQ(ReadFile(File("BM14.KJL")), Bytes(50, 0));
}

TEST_F(StartupTest, CloseRequestEndsLikeTheNormalEnd) {
    // The script ends in the viewer after Ctrl+F2 on "Bévézétô" (item 1).
    const RunResult r = Run(kAnswerFont + "key Enter\nwait 3\nkey Down Down\nkey Ctrl+F2\nwait 3\n");
    EXPECT_EQ(r.exitCode, 0);
    Bytes expected(50, 0);
    expected[5] = 1, expected[6] = 3;
    EXPECT_EQ(ReadFile(File("BM14.KJL")), expected);
}

// Two readers at once: each sets a bookmark of its own, and the one that
// ends last keeps the other's. The first waits at two dumps into FIFOs (the
// second of them until the other run has ended), after it has read BM14.KJL.
TEST_F(StartupTest, TwoRunsAtOnceKeepEachOthersBookmarks) {
    Bytes stored(50, 0);
    stored[45] = 24, stored[46] = 7;  // slot 10, set before either run
    WriteFile(File("BM14.KJL"), stored);
    ASSERT_EQ(::mkfifo(File("first.dmp").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(File("second.dmp").c_str(), 0600), 0);
    // Slot 2 on line 3 of "Bévézétô" (item 1); slot 5 on its first line.
    std::ofstream(File("a.txt")) << kAnswerFont + "key Enter\nwait 3\nkey Down Down\nkey Ctrl+F2\nwait 3\n"
                                                  "dump first.dmp\ndump second.dmp\n";
    std::ofstream(File("b.txt")) << kAnswerFont + "key Enter\nwait 3\nkey Ctrl+F5\nwait 3\n";
    const std::string bm14b = Quote(fs::path(BM14_BIN_DIR) / "bm14b") + " --headless --timeout 20 --seed 1 --script ";
    const std::string command = "cd " + Quote(dir_) + " && { " + bm14b + "a.txt s n > a.out 2>&1 & } && " +
                                "cat first.dmp > /dev/null && " + bm14b + "b.txt s n > b.out 2>&1 && " +
                                "cat second.dmp > /dev/null && wait";
    EXPECT_EQ(Shell(command), 0);
    Bytes expected = stored;
    expected[5] = 1, expected[6] = 3;   // the first run's
    expected[20] = 1, expected[21] = 1;  // the second run's
    EXPECT_EQ(ReadFile(File("BM14.KJL")), expected);
}

TEST_F(StartupTest, CloseRequestDuringTheQuestionsKeepsTheBookmarksFile) {
    Bytes stored(50, 0);
    stored[0] = 24, stored[1] = 7;
    WriteFile(File("BM14.KJL"), stored);
    EXPECT_EQ(Run("wait 3\n", "").exitCode, 0);
    EXPECT_EQ(ReadFile(File("BM14.KJL")), stored);
}

TEST_F(StartupTest, TheClickThatEndsTheTitlePictureDoesNotChoose) {
    // The pointer starts in the middle of the screen, on row 13: item 6 of
    // menu 1, the submenu "Mások mit alkottak?". A click ends the picture as
    // a key does and leaves menu 1 as it comes.
    Run("key 0\nwait 3\nkey Space\nwait 5\ndump key.dmp\n", "s v");
    Run("key 0\nwait 3\nclick left\nwait 5\ndump click.dmp\n", "s v");
    const ScreenDump click = Dump("click.dmp");
    EXPECT_TRUE(ShowsMenu(click, 1));
    EXPECT_EQ(Highlighted(click, 1), 1);
    EXPECT_EQ(click, Dump("key.dmp"));
}

TEST_F(StartupTest, AFontByteOutsideTheFontsStartsWithTheAdaptersFont) {
    // A font 9 would end every start at the font load, silently.
    Run(kAnswerFont + "dump plain.dmp\n" + kSaveAndLeave);
    Bytes cfg = ReadFile(File("BM14B.CFG"));
    ASSERT_EQ(cfg.size(), 268u);
    ASSERT_EQ(cfg[267], 0);
    cfg[267] = 9;
    WriteFile(File("BM14B.CFG"), cfg);
    const RunResult r = Run("wait 3\ndump menu.dmp\n" + kSaveAndLeave);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find("Melyiket"), std::string::npos) << "the file answers the questions";
    EXPECT_EQ(Dump("menu.dmp"), Dump("plain.dmp"));
    EXPECT_EQ(ReadFile(File("BM14B.CFG"))[267], 0) << "saved as the font in use";
}

TEST_F(StartupTest, HelpListsTheProgramsParameters) {
    const std::string command = Quote(fs::path(BM14_BIN_DIR) / "bm14b") + " --help > " + Quote(File("help.txt"));
    EXPECT_EQ(Shell(command), 0);
    const std::string help = ReadText(File("help.txt"));
    EXPECT_NE(help.find("--headless"), std::string::npos);
    EXPECT_NE(help.find("[M|S] [V|N] [1..4]"), std::string::npos);
    EXPECT_NE(help.find("  M, S "), std::string::npos);
    EXPECT_NE(help.find("  V, N "), std::string::npos);
    EXPECT_NE(help.find("  1..4 "), std::string::npos);
}

}  // namespace
}  // namespace bm14::test
