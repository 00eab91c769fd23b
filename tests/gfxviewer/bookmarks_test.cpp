// Bookmarks: recall from the menus, the recall screen, and BM14.CFG across runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tests/gfxviewer/viewer_fixture.h"

extern char** environ;

namespace bm14::test {
namespace {

void WriteConfigWith(std::initializer_list<std::pair<int, magazine::Bookmark>> slots) {
    // Slots that are not named keep their default, so a test lists only the bookmarks it needs.
    // The file has to be written before the interface starts or the program is run.
    ConfigState config = DefaultConfig();
    for (const auto& [slot, mark] : slots) config.bookmarks[size_t(slot)] = mark;
    uint8_t bytes[kConfigSize];
    EncodeConfig(config, bytes);
    WriteFile(kConfigFileName, Bytes(bytes, bytes + kConfigSize));
}

bool Highlighted(const Dump& d, int entry) {
    // The dump's palette is compared with the current value of MenuColour, so the colour must not
    // have changed since the dump. Callers pass 230 plus the row number.
    const Rgb rgb = d.Dac(entry);
    return rgb[0] == MenuColour[0] && rgb[1] == MenuColour[1] && rgb[2] == MenuColour[2];
}

// The menu loop from menu 1 until the script ends.
void MenusFromTheStart() {
    StartInterface();
    MainLoop();
}

TEST_F(ViewerTest, AltF4RecallsItsArticleAndThenShowsTheItemsMenu) {
    WriteConfigWith({{4, {26, 120}}});
    RunScripted(Script({"key Alt+F4", "wait 3", "dump viewer.dmp", "key Esc", "wait 3", "dump menu4.dmp", "key Esc",
                        "wait 3", "dump menu1.dmp"}),
                MenusFromTheStart);
    const Dump viewer = ReadDump("viewer.dmp");
    EXPECT_TRUE(ShowsText(viewer, 0, 72, "Line 120", 255));
    // The counter shows the last line on the screen. Sixteen lines fit, so a start at 120 gives
    // 135, and 135 of 200 is 67.5%, rounded up to 68.
    EXPECT_TRUE(ShowsText(viewer, 24, 5, "Sor :   135 /  200  ( 68%)", 120));
    EXPECT_TRUE(Highlighted(ReadDump("menu4.dmp"), 230 + 4));  // row 4: item 26
    EXPECT_FALSE(Highlighted(ReadDump("menu4.dmp"), 230 + 1));
    EXPECT_TRUE(Highlighted(ReadDump("menu1.dmp"), 230 + 1));
    EXPECT_EQ(CurrentMenu, 1);
    // The recall also moved menu 4's remembered row to 4, the row of item 26, as if the item had
    // been chosen there.
    EXPECT_EQ(magazine::LastPosition[4], 4);
}

TEST_F(ViewerTest, RecalledLineIsTakenByItsLow16Bits) {
    // 65556 is 20 in 16 bits (not the article's end); -1 starts above line 1.
    WriteConfigWith({{1, {26, 65556}}, {2, {26, -1}}});
    RunScripted(Script({"key Alt+F1", "wait 3", "dump low.dmp", "key Esc", "wait 3", "key Alt+F2", "wait 3",
                        "dump above.dmp", "key Esc", "wait 3"}),
                MenusFromTheStart);
    const Dump low = ReadDump("low.dmp");
    EXPECT_TRUE(ShowsText(low, 0, 72, "Line 20", 255));
    // 65556 - 65536 = 20, and the last line shown is 20 + 15 = 35.
    EXPECT_TRUE(ShowsText(low, 24, 5, "Sor :    35 /  200  ( 18%)", 120));
    const Dump above = ReadDump("above.dmp");
    EXPECT_TRUE(ShowsText(above, 0, 72 + 16 * 2, "Line 1", 255));
    EXPECT_TRUE(ShowsText(above, 24, 5, "Sor :    14 /  200  (  7%)", 120));
}

TEST_F(ViewerTest, RecallScreenShowsUsedSlotsAndRecallsOnlyArticles) {
    // Slot 3 holds the quit item 100: used, never followed. Slot 4's picture
    // spans x 248..274, its square 257..283.
    WriteConfigWith({{3, {100, 1}}, {4, {26, 120}}});
    // The click at x = 250 hits slot 4's picture but lies left of its square, so nothing may
    // happen. The one at 278 lies right of the picture but inside the square, and recalls the
    // article. The square decides, not the picture.
    RunScripted(Script({"move 480 362", "wait 2", "click left", "wait 2", "wait 3", "dump recall.dmp", "key Alt+F3 Alt+F1 x", "wait 3",
                        "dump still.dmp", "move 250 300", "wait 2", "click left", "wait 2", "wait 3", "dump still2.dmp", "move 278 300",
                        "click left", "wait 3", "dump viewer.dmp", "key Esc", "wait 3"}),
                MenusFromTheStart);
    const Dump recall = ReadDump("recall.dmp");
    EXPECT_TRUE(ShowsImage(recall, SlotImageX(1), kSlotImageY, SlotEmptyImage.data()));
    // Slot 3 looks like any used slot although its item is never followed. The keys sent before
    // still.dmp include Alt+F3, and the screen must not change.
    EXPECT_TRUE(ShowsImage(recall, SlotImageX(3), kSlotImageY, SlotSetImage.data()));
    EXPECT_TRUE(ShowsImage(recall, SlotImageX(4), kSlotImageY, SlotSetImage.data()));
    EXPECT_TRUE(ShowsText(recall, 8, 48, "Brindlemoor", 254));
    EXPECT_EQ(ReadDump("still.dmp"), recall);
    EXPECT_TRUE(ShowsImage(ReadDump("still2.dmp"), SlotImageX(4), kSlotImageY, SlotSetImage.data(), 12));
    EXPECT_TRUE(ShowsText(ReadDump("still2.dmp"), 8, 48, "Brindlemoor", 254));
    EXPECT_TRUE(ShowsText(ReadDump("viewer.dmp"), 0, 72, "Line 120", 255));
    EXPECT_EQ(CurrentMenu, 4);
}

TEST_F(ViewerTest, BookmarkOfAnEmptyCatalogueSlotOpensNothing) {
    // Item 10 is an empty slot of the catalogue (a hand-made BM14.CFG).
    WriteConfigWith({{2, {10, 5}}});
    // Down moves the highlight to row 2 first, so a recall that wrongly reset the menu would be
    // noticed.
    RunScripted(Script({"key Down", "key Alt+F2", "wait 3", "dump menu.dmp"}), MenusFromTheStart);
    EXPECT_EQ(CurrentMenu, 1);
    EXPECT_EQ(archive::Article.first, nullptr);
    EXPECT_TRUE(Highlighted(ReadDump("menu.dmp"), 230 + 2));
}

// Pixels other than 0 in the two title areas.
int TitleInk(const Dump& d) {
    int ink = 0;
    for (int y = 45; y <= 70; ++y) {
        for (int x = 0; x < 640; ++x) {
            // These are the two title areas; the strip from x = 136 to 319 between them is left
            // out.
            if ((x <= 135 || x >= 320) && d.Pixel(x, y) != 0) ++ink;
        }
    }
    return ink;
}

TEST_F(ViewerTest, RecallingASubmenuItemLeavesNoTitlesOnEitherPage) {
    uint8_t submenuItem = 0;
    const magazine::CatalogueTable& table = magazine::IssueCatalogue();
    // The loop stops at the first submenu item. If there is none, submenuItem stays 0 and the
    // ASSERT ends the test before a bookmark is written.
    for (int i = 1; i <= 99 && submenuItem == 0; ++i) {
        if (table[size_t(i)].kind == magazine::kKindSubmenu) submenuItem = uint8_t(i);
    }
    ASSERT_NE(submenuItem, 0);
    WriteConfigWith({{3, {submenuItem, 1}}});
    // Four pixels in from the corner puts the pointer inside the slot's square.
    const std::string slot3 = "move " + std::to_string(SlotClickX1(3) + 4) + " " + std::to_string(kSlotClickY1 + 4);
    // Recalled from the screen: the menu is drawn on one page, the next
    // menu (the highlighted submenu item opened) on the other.
    RunScripted(Script({"move 480 362", "wait 2", "click left", "wait 3", "dump recall.dmp", slot3, "wait 2",
                        "click left", "wait 5", "move 630 390", "wait 2", "dump first.dmp", "key Enter", "wait 5",
                        "dump second.dmp", "key Esc", "wait 5", "dump third.dmp"}),
                MenusFromTheStart);
    // Without this check the zeros below would prove little, since the titles must have been drawn
    // before they can be left behind.
    EXPECT_GT(TitleInk(ReadDump("recall.dmp")), 0) << "the recall screen has its titles";
    EXPECT_EQ(TitleInk(ReadDump("first.dmp")), 0);
    EXPECT_EQ(TitleInk(ReadDump("second.dmp")), 0);
    EXPECT_EQ(TitleInk(ReadDump("third.dmp")), 0);
}

// The bm14 program itself in the test's folder; its exit code.
int RunBm14(const std::string& script) {
    WriteFile("run.txt", Bytes(script.begin(), script.end()));
    const std::string program = std::string(BM14_BIN_DIR) + "/bm14";
    std::vector<std::string> args = {program, "--headless", "--script", "run.txt", "--seed", "1"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not be changed or destroyed before the
    // spawn. The list has to end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The result is -1 both when the program could not be started and when it did not exit
    // normally, so neither is mistaken for a real exit code.
    if (spawned != 0) return -1;
    int status = 0;
    // The wait makes sure that the configuration and the dumps are complete before the caller
    // reads them.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr char kThroughStartUp[] = "wait 5\nkey i\nwait 20\nkey Space\nwait 20\n";

TEST_F(ViewerTest, BookmarksAreInTheConfigurationAfterTheExitAndInTheNextRun) {
    WriteConfigWith({{1, {23, 120}}});
    ASSERT_EQ(RunBm14(std::string(kThroughStartUp) + "key Alt+F1\nwait 5\nkey Ctrl+F2\nkey Esc\nwait 5\n"), 0);
    Bytes cfg = ReadFile(kConfigFileName);
    ASSERT_EQ(cfg.size(), 75u);
    // A slot takes five bytes, the item and then four for the line, low byte first. Slot 1 begins
    // at byte 25, so slot 2 is at 30..34.
    EXPECT_EQ(Bytes(cfg.begin() + 30, cfg.begin() + 35), (Bytes{23, 120, 0, 0, 0}));

    // The next run: slot 2 brings BOOK.DAT back at line 120; the run ends in
    // the viewer, which saves like the normal end.
    ASSERT_EQ(RunBm14(std::string(kThroughStartUp) + "key Alt+F2\nwait 5\ndump recalled.dmp\nkey PgDn Ctrl+F3\n"), 0);
    cfg = ReadFile(kConfigFileName);
    ASSERT_EQ(cfg.size(), 75u);
    EXPECT_EQ(Bytes(cfg.begin() + 30, cfg.begin() + 35), (Bytes{23, 120, 0, 0, 0}));
    // Slot 3 begins at 25 + 2 * 5 = 35. PgDn moved the text on by 15 lines, from 120 to 135.
    EXPECT_EQ(Bytes(cfg.begin() + 35, cfg.begin() + 40), (Bytes{23, 135, 0, 0, 0}));

    archive::LoadDirectory();
    LoadFont(2);
    archive::LoadArticleText("BOOK.DAT");
    // The total is read from the article itself, so the expected counter does not depend on a
    // fixed length.
    const int lines = archive::Article.lineCount;
    const Dump recalled = ReadDump("recalled.dmp");
    EXPECT_TRUE(ShowsText(recalled, 24, 5, LineCounterText(120, lines), 120));
    archive::FreeArticleText();
}

// Two bm14 at once: each sets a bookmark of its own, and the one that ends
// last keeps the other's. The first waits at two dumps into FIFOs, the second
// of them until the other run has ended.
TEST_F(ViewerTest, TwoRunsAtOnceKeepEachOthersBookmarks) {
    WriteConfigWith({{1, {23, 120}}});
    // Opening a FIFO for writing blocks until somebody opens it for reading, so the first run
    // stands still at each dump until the shell reads it.
    ASSERT_EQ(::mkfifo("first.dmp", 0600), 0);
    ASSERT_EQ(::mkfifo("second.dmp", 0600), 0);
    const std::string a = std::string(kThroughStartUp) + "key Alt+F1\nwait 5\nkey Ctrl+F2\nwait 5\n"
                                                         "dump first.dmp\ndump second.dmp\nkey Esc\nwait 5\n";
    const std::string b = std::string(kThroughStartUp) + "key Alt+F1\nwait 5\nkey PgDn Ctrl+F3\nwait 5\n";
    WriteFile("a.txt", Bytes(a.begin(), a.end()));
    WriteFile("b.txt", Bytes(b.begin(), b.end()));
    const std::string bm14 = std::string(BM14_BIN_DIR) + "/bm14 --headless --seed 1 --script ";
    // Reading first.dmp shows that run a has set its bookmark. Run b then starts, sets its own and
    // ends while a is held at second.dmp. Only after that is a released to save last, and the
    // closing wait lets it finish before the file is checked.
    const std::string command = "{ " + bm14 + "a.txt > a.out 2>&1 & } && cat first.dmp > /dev/null && " + bm14 +
                                "b.txt > b.out 2>&1 && cat second.dmp > /dev/null && wait";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes cfg = ReadFile(kConfigFileName);
    ASSERT_EQ(cfg.size(), 75u);
    // These are slots 1 to 3. Slot 3 was still empty when run a started, so its 135 is there only
    // if a's later save kept what b had written.
    EXPECT_EQ(Bytes(cfg.begin() + 25, cfg.begin() + 40), (Bytes{23, 120, 0, 0, 0, 23, 120, 0, 0, 0, 23, 135, 0, 0, 0}));
}

}  // namespace
}  // namespace bm14::test
