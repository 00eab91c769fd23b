// The article viewer end to end: scripts drive the headless backend while the
// viewer runs in this process on test articles; dumps show what a reader saw.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "gfxreader/screen_parts.h"
#include "tests/gfxviewer/viewer_fixture.h"
#include "tests/support/child.h"

namespace bm14::test {
namespace {

// Pointer positions (top-left of the image; the hot spot is 3 right, 1 down)
// over the bottom bar's buttons and the two edges.
constexpr char kLineDownButton[] = "move 32 362\nwait 2\n";
// The wait lets the viewer see the pointer at its new place before a click follows. Script adds
// its own newline, so each of these parts leaves an empty line behind it.
constexpr char kPageDownButton[] = "move 77 362\nwait 2\n";
constexpr char kLineUpButton[] = "move 167 362\nwait 2\n";
constexpr char kPictureButton[] = "move 257 362\nwait 2\n";
constexpr char kPrintButton[] = "move 390 362\nwait 2\n";
constexpr char kHelpButton[] = "move 435 362\nwait 2\n";
constexpr char kBookmarksButton[] = "move 480 362\nwait 2\n";
// Lies between the picture and print buttons; a left click here opens the settings screen.
constexpr char kSettingsSpot[] = "move 323 362\nwait 2\n";
constexpr char kLeaveButton[] = "move 604 362\nwait 2\n";
constexpr char kRightEdge[] = "move 639 200\nwait 2\n";  // clamped to x 624
constexpr char kLeftEdge[] = "move 0 200\nwait 2\n";

TEST(LineCounter, TextOfTopAndLength) {
    struct Case {
        int top, count;
        const char* text;
    } cases[] = {
        {1, 120, "Sor :    16 /  120  ( 13%)"},   // 13.3
        {85, 100, "Sor :   100 /  100  (100%)"},
        {120, 120, "Sor :   120 /  120  (100%)"},
        {1, 10, "Sor :    10 /   10  (100%)"},
        {1, 32, "Sor :    16 /   32  ( 50%)"},
        {-14, 200, "Sor :     1 /  200  (  1%)"},  // 0.5 rounds away from zero
        {-40, 120, "Sor :     0 /  120  (  0%)"},  // no line shown
        {0, 0, "Sor :     0 /    0  (100%)"},    // an article without lines
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineCounterText(c.top, c.count), c.text) << c.top << " of " << c.count;
        // The numbers are padded, so the length stays the same and a newly drawn counter covers
        // the previous one completely.
        EXPECT_EQ(LineCounterText(c.top, c.count).size(), 26u);
    }
}

TEST_F(ViewerTest, HundredLinesEndShowsTheLastPage) {
    int16_t top = 0;
    RunScripted(Script({"key End", "wait 3", "dump end.dmp", "key Esc"}), [&] {
        StartInterface();
        OpenItem(1);
        top = TopLine;
    });
    EXPECT_EQ(top, 85);
    const Dump d = ReadDump("end.dmp");
    EXPECT_TRUE(ShowsText(d, 24, 5, "Sor :   100 /  100  (100%)", 120));
    EXPECT_TRUE(ShowsText(d, 0, 72, "Line 85", 255));
    EXPECT_TRUE(ShowsText(d, 0, 72 + 16 * 15, "Line 100", 255));
    EXPECT_TRUE(ShowsText(d, 8, 48, magazine::Catalogue[1].author.View(), 254));
    EXPECT_TRUE(ShowsText(d, 328, 48, magazine::Catalogue[1].shortTitle.View(), 254));
}

TEST_F(ViewerTest, ShortArticleDoesNotScroll) {
    int16_t top = 0;
    uint8_t down = 0, up = 0;
    RunScripted(Script({"key End PgDn Down Right", kLineDownButton, "click left", kPageDownButton, "click left",
                        "click right", kRightEdge, "click left", "wait 3", "dump short.dmp", "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(3);
                    top = TopLine;
                    down = ButtonStates[0];
                    up = ButtonStates[1];
                });
    EXPECT_EQ(top, 1);
    // State 2 is the inactive one; entries 0 and 1 belong to scroll down and scroll up.
    EXPECT_EQ(down, 2);
    EXPECT_EQ(up, 2);
    const Dump d = ReadDump("short.dmp");
    EXPECT_TRUE(ShowsText(d, 24, 5, "Sor :    16 /   16  (100%)", 120));
    EXPECT_TRUE(ShowsImage(d, 19, 349, ButtonImages[1]));  // scroll down inactive
    EXPECT_TRUE(ShowsImage(d, 154, 349, ButtonImages[3]));  // scroll up inactive
}

TEST_F(ViewerTest, StartBeyondTheEndShowsTheLastLineThenUpLowers) {
    std::vector<int16_t> tops;
    // The dump comes before Up, so it shows the opening position, while TopLine is read after the
    // key.
    RunScripted(Script({"dump start.dmp", "key Up", "wait 2", "key Esc"}), [&] {
        StartInterface();
        OpenItem(12, 500);
        tops.push_back(TopLine);
    });
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0], 105);  // 119, lowered to 120 - 15
    const Dump d = ReadDump("start.dmp");
    EXPECT_TRUE(ShowsText(d, 0, 72, "Line 120", 255));
    EXPECT_TRUE(ShowsText(d, 24, 5, "Sor :   120 /  120  (100%)", 120));
    // Row 2 covers y 88 to 103; one pixel line through its middle is enough to find leftover text.
    for (int x = 0; x < 640; ++x) ASSERT_EQ(d.Pixel(x, 88 + 8), 0) << "row 2 stays empty";
}

// A start line below 1 is kept as it is until the first scroll. With top -2 the rows stand for
// lines -2, -1, 0 and 1, so three stay empty, and the counter shows -2 + 15 = 13.
TEST_F(ViewerTest, StartBelowLineOneLeavesTheRowsAboveEmpty) {
    int16_t top = 0;
    RunScripted(Script({"dump above.dmp", "key Down", "wait 2", "key Esc"}), [&] {
        StartInterface();
        OpenItem(1, -2);
        top = TopLine;
    });
    EXPECT_EQ(top, 1);
    const Dump d = ReadDump("above.dmp");
    EXPECT_TRUE(ShowsText(d, 0, 72 + 16 * 3, "Line 1", 255));  // line 1 in row 4
    EXPECT_TRUE(ShowsText(d, 24, 5, "Sor :    13 /  100  ( 13%)", 120));
}

TEST_F(ViewerTest, ArticleWithoutLines) {
    // Starts at a value the viewer is not expected to leave, so a body that never ran cannot pass.
    int16_t top = -1;
    RunScripted(Script({"key Down End", kRightEdge, "click left", "wait 2", "dump empty.dmp", "key Esc"}), [&] {
        StartInterface();
        OpenItem(2);
        top = TopLine;
    });
    EXPECT_EQ(top, 1);  // Down raised it from 0
    const Dump d = ReadDump("empty.dmp");
    EXPECT_TRUE(ShowsText(d, 24, 5, "Sor :     0 /    0  (100%)", 120));
    for (int y = 71; y <= 329; ++y) {
        // Stops at x 600 because the pointer, parked at the right edge, covers x 624 to 639.
        for (int x = 0; x < 600; ++x) ASSERT_EQ(d.Pixel(x, y), 0) << x << "," << y;
    }
}

TEST_F(ViewerTest, RightButtonJumps) {
    std::vector<int16_t> tops;
    // One script serves two viewer runs: the Esc in it ends the first article, and what follows
    // acts on the second. A right click on a scroll button jumps to that end of the article, while
    // one over the text leaves the viewer.
    RunScripted(Script({kPageDownButton, "click right", "wait 2", kRightEdge, "click left", "wait 2", "key Esc",
                        kLineDownButton, "wait 2", "click right", "wait 2", kLineUpButton, "click right", "wait 2",
                        "move 300 200", "wait 2", "click right", "wait 2"}),
                [&] {
                    StartInterface();
                    OpenItem(11);  // 10 lines: the end jump is -5, raised to 1
                    tops.push_back(TopLine);
                    OpenItem(1);
                    tops.push_back(TopLine);  // to 85, back to 1, then out by a right click
                });
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(tops[0], 1);
    EXPECT_EQ(tops[1], 1);
}

TEST_F(ViewerTest, RightClickOnScrollDownJumpsToTheEnd) {
    int16_t top = 0;
    RunScripted(Script({kLineDownButton, "click right", "wait 2", "key Esc"}), [&] {
        StartInterface();
        OpenItem(1);
        top = TopLine;
    });
    EXPECT_EQ(top, 85);
}

TEST_F(ViewerTest, EdgesScrollAndShowTheirPointerShapes) {
    int16_t top = 0;
    // The first dump is taken before the click, while lines remain below. End then fixes the
    // position at 85 whatever the click did, so the last step depends on the left edge alone.
    RunScripted(Script({kRightEdge, "wait 2", "dump right.dmp", "click left", "wait 2", "key End", "wait 2",
                        "dump right-end.dmp", kLeftEdge, "wait 2", "dump left.dmp", "click left", "wait 2",
                        "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(1);
                    top = TopLine;
                });
    // A page step is 15 lines for 16 rows, so one line of the old page stays in view.
    EXPECT_EQ(top, 70);  // 85 - 15
    // At the right edge shape 2 appears while there is more to scroll and shape 1 at the end of
    // the article; the left edge has shape 3.
    EXPECT_TRUE(ShowsPointer(ReadDump("right.dmp"), 624, 200, PointerShapes[2]));
    EXPECT_TRUE(ShowsPointer(ReadDump("right-end.dmp"), 624, 200, PointerShapes[1]));
    EXPECT_TRUE(ShowsPointer(ReadDump("left.dmp"), 0, 200, PointerShapes[3]));
}

TEST_F(ViewerTest, HeldKeysDoNotPileUp) {
    // Keys typed while the bookmark screen waits after setting a slot queue up;
    // back in the viewer only one of them is left.
    int16_t top = 0;
    // Ctrl+F1 sets slot 1 on the bookmark screen, and the five Down keys arrive during the pause
    // that follows. The single Esc at the end is then left for the viewer.
    RunScripted(Script({kBookmarksButton, "click left", "wait 3", "key Ctrl+F1 Down Down Down Down Down", "wait 10",
                        "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(1);
                    top = TopLine;
                });
    EXPECT_EQ(top, 2);
    EXPECT_EQ(Bookmarks[1].item, 1);
    // The slot keeps the line the article stood at when the key was pressed, before the leftover
    // Down moved it.
    EXPECT_EQ(Bookmarks[1].line, 1);
}

TEST_F(ViewerTest, CtrlF5SetsTheSlotWithoutDrawingAndTheScreenShowsIt) {
    RunScripted(Script({"key PgDn", "wait 2", "dump before.dmp", "key Ctrl+F5", "wait 2", "dump after.dmp",
                        kBookmarksButton, "click left", "wait 3", "dump screen.dmp", "key Esc", "wait 3",
                        "dump back.dmp", "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(1);
                });
    EXPECT_EQ(Bookmarks[5].item, 1);
    EXPECT_EQ(Bookmarks[5].line, 16);
    EXPECT_EQ(ReadDump("before.dmp"), ReadDump("after.dmp"));
    const Dump screen = ReadDump("screen.dmp");
    EXPECT_TRUE(ShowsImage(screen, SlotImageX(5), kSlotImageY, SlotSetImage.data()));
    EXPECT_TRUE(ShowsImage(screen, SlotImageX(4), kSlotImageY, SlotEmptyImage.data()));
    EXPECT_TRUE(ShowsText(screen, SlotNumberX(10), kSlotNumberY, "10", 92));
    const Dump back = ReadDump("back.dmp");
    EXPECT_TRUE(ShowsText(back, 0, 72, "Line 16", 255));
    EXPECT_TRUE(ShowsText(back, 8, 48, magazine::Catalogue[1].author.View(), 254));
}

// The two clicks pick points where picture and square disagree. Pointer 210 puts the hot spot at
// 213, on the picture but left of the square, so nothing is set. Pointer 240 puts it at 243, past
// the picture but on the last column of the square, so the slot is set.
TEST_F(ViewerTest, BookmarkScreenSquaresBeginNinePixelsIntoTheSlot) {
    // Slot 3's picture spans x 208..234, its square 217..243 (hot spot = pointer + 3).
    RunScripted(Script({kBookmarksButton, "click left", "wait 3", "move 210 300", "wait 2", "click left", "wait 2", "wait 12",
                        "dump left.dmp", "move 240 300", "wait 2", "click left", "wait 2", "wait 15", "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(1);
                });
    // Still the bookmark screen, slot 3 empty (the rows above the pointer).
    EXPECT_TRUE(ShowsImage(ReadDump("left.dmp"), SlotImageX(3), kSlotImageY, SlotEmptyImage.data(), 12));
    EXPECT_EQ(Bookmarks[3].item, 1);
}

TEST_F(ViewerTest, HelpReturnsToTheSameLine) {
    RunScripted(Script({"key PgDn PgDn", kHelpButton, "click left", "wait 3", "dump help.dmp", "key x Esc", "wait 3",
                        "dump back.dmp", "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(1);
                });
    const Dump help = ReadDump("help.dmp");
    EXPECT_TRUE(ShowsText(help, 8, 48, "Brindlemoor", 254));
    EXPECT_TRUE(ShowsImage(help, 88, 84, ButtonImages[2]));
    EXPECT_TRUE(ShowsImage(help, 208, 284, ButtonImages[13]));
    const Dump back = ReadDump("back.dmp");
    EXPECT_TRUE(ShowsText(back, 0, 72, "Line 31", 255));
    EXPECT_TRUE(ShowsText(back, 328, 48, magazine::Catalogue[1].shortTitle.View(), 254));
}

TEST_F(ViewerTest, SubScreensShowTheCounterOfTheirArticle) {
    // One PgDn: lines 16..31 of 100. The sub-screens are composed on the page
    // the article did not scroll to.
    RunScripted(Script({"key PgDn", "wait 3", "dump article.dmp", kHelpButton, "click left", "wait 3", "dump help.dmp",
                        "key Esc", "wait 3", kBookmarksButton, "click left", "wait 3", "dump marks.dmp", "key Esc",
                        "wait 3", "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(1);
                });
    // From top 16 the last visible line is 31, so all three screens must show 31 of 100 and 31%.
    const std::string counter = LineCounterText(16, 100);
    EXPECT_TRUE(ShowsText(ReadDump("article.dmp"), 24, 5, counter, 120));
    EXPECT_TRUE(ShowsText(ReadDump("help.dmp"), 24, 5, counter, 120));
    EXPECT_TRUE(ShowsText(ReadDump("marks.dmp"), 24, 5, counter, 120));
}

std::string ExpectedPrint(uint8_t item, int lines) {
    const magazine::CatalogueItem& c = magazine::Catalogue[item];
    std::string names(c.author.View());
    names += std::string(size_t(79 - c.author.length - c.shortTitle.length), ' ');
    names += c.shortTitle.View();
    std::string out = "\r\n  Brindlemoor XIII.   Brindlemoor XIII.   Brindlemoor XIII.   Brindlemoor XIII.\r\n";
    out += names + "\r\n\r\n\r\n";
    for (int i = 1; i <= lines; ++i) out += "Line " + std::to_string(i) + "\r\n";
    return out;
}

TEST_F(ViewerTest, PrintsTheArticleInTheMagazinesLayout) {
    std::string expected;
    RunScripted(Script({"key p", "wait 2", kPrintButton, "click left", "wait 2", "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(1);
                    // Built inside the run, where StartInterface has already set up the catalogue.
                    expected = ExpectedPrint(1, 100);
                },
                {"--printer", "raw:PRN.RAW"});
    ASSERT_EQ(std::string(79, ' ').size(), 79u);
    const Bytes printed = ReadFile("PRN.RAW");
    EXPECT_EQ(std::string(printed.begin(), printed.end()), expected + expected);  // the key, then the button
    // Skips the leading CR LF. The heading is 19 characters and three times 20, which fills the 79
    // columns exactly.
    EXPECT_EQ(expected.substr(2, 79), "  Brindlemoor XIII.   Brindlemoor XIII.   Brindlemoor XIII.   Brindlemoor XIII.");
}

// Covers two ways of getting no printout. For an article marked as not printable, the keys and the
// button must not even create the output file; with no printer present, printing fails and the
// viewer must still handle the next key.
TEST_F(ViewerTest, NotPrintableArticleAndAPrinterThatFails) {
    uint8_t printButton = 0;
    RunScripted(Script({"key p P", kPrintButton, "click left", "wait 2", "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(11);
                    // Entry 4 is the print button, and state 2 marks it inactive.
                    printButton = ButtonStates[4];
                },
                {"--printer", "raw:PRN.RAW"});
    EXPECT_EQ(printButton, 2);
    EXPECT_FALSE(std::filesystem::exists("PRN.RAW"));

    int16_t top = 0;
    RunScripted(Script({"key p PgDn", "wait 2", "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(1);
                    top = TopLine;
                },
                {"--printer", "none"});
    EXPECT_EQ(top, 16);  // the viewer went on
}

TEST_F(ViewerTest, ASpoolerThatNeverEndsLeavesTheViewerResponsive) {
    // A stand-in lp that never reads its job and never ends.
    const std::string lp = "#!/bin/sh\nexec >/dev/null 2>&1\necho $$ >> spoolers\nexec /bin/sleep 1000\n";
    WriteFile("lp", Bytes(lp.begin(), lp.end()));
    std::filesystem::permissions("lp", std::filesystem::perms(0755));
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", std::filesystem::current_path().c_str(), 1);
    const int code = RunInChild([&] {
        ::alarm(20);  // a viewer held by the printer fails here instead of hanging
        RunScripted(Script({"key p", "wait 2", "key PgDn", "wait 2", "dump after.dmp", "key p", "wait 2", "key Esc"}),
                    [] {
                        StartInterface();
                        OpenItem(1);
                    },
                    {"--printer", "lp"});
        // The next key was handled at once.
        return ShowsText(ReadDump("after.dmp"), 24, 5, LineCounterText(16, 100), 120) ? 0 : 1;
    });
    ::setenv("PATH", oldPath.c_str(), 1);
    // Both stand-ins are ended before the scratch folder goes; the second
    // may still be starting (it writes its number into the folder).
    std::vector<int> pids;
    for (int tries = 0; tries < 300 && pids.size() < 2; ++tries) {
        if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const Bytes written = std::filesystem::exists("spoolers") ? ReadFile("spoolers") : Bytes{};
        std::istringstream spoolers(std::string(written.begin(), written.end()));
        pids.clear();
        for (int pid; spoolers >> pid;) pids.push_back(pid);
    }
    for (int pid : pids) ::kill(pid, SIGKILL);
    EXPECT_EQ(pids.size(), 2u);
    EXPECT_EQ(code, 0) << "1: the key came too late, 142: the program hung";
}

TEST_F(ViewerTest, PicturesOfBookStandBesideTheirLines) {
    uint32_t loads = 0;
    RunScripted(Script({"dump top1.dmp", "key PgDn PgDn PgDn Down Down", "wait 2", "dump top48.dmp", "key Esc"}), [&] {
        StartInterface();
        OpenItem(23);
        loads = InlinePicture.loads;
    });
    EXPECT_EQ(loads, 2u);  // picture 7, then picture 3
    // Record 7 at TopLine 1: strips 1..13 in rows 3..15 at x 512.
    const Dump top1 = ReadDump("top1.dmp");
    const Bytes pcx7 = MemberOf(TestArchiveMembers(), "7.PCX");
    // Pixel data starts after the 128-byte header. A first byte above 0xC0 is a run count, so the
    // pixel value is the byte after it; otherwise the byte is the value itself.
    const uint8_t firstPixel7 = pcx7[128] > 0xC0 ? pcx7[129] : pcx7[128];
    // Row 3 starts at y 72 + 32. Picture values are moved up by 160 on the screen, past the
    // colours the interface uses.
    EXPECT_EQ(top1.Pixel(512, 72 + 32), uint8_t(firstPixel7 + 160));
    // Record 3 at TopLine 48: its first strip in row 16 (line 63).
    const Dump top48 = ReadDump("top48.dmp");
    const Bytes pcx3 = MemberOf(TestArchiveMembers(), "3.PCX");
    const uint8_t firstPixel3 = pcx3[128] > 0xC0 ? pcx3[129] : pcx3[128];
    EXPECT_EQ(top48.Pixel(510, 72 + 16 * 15), uint8_t(firstPixel3 + 160));
    const Rgb rgb = top48.Dac(160);
    // Picture 3 was the last one loaded, so ArtworkPalette still holds its colours after the run
    // and can be compared with the dump.
    EXPECT_EQ(0, std::memcmp(rgb.data(), ArtworkPalette + 3 * 160, 3));  // picture 3's colour 0
}

// A one-line scroll moves the rows the shown page holds: every page it gives
// is the page a full redraw gives. BOOK.DAT with its two pictures, one line
// at a time to its end and back with the pointer over the text and the
// pictures; then steps after a page jump, after a sub-screen that drew over
// the whole content area, around line one and past the end. Again with the
// second picture moved up to where the first takes over from it in view.
TEST_F(ViewerTest, OneLineScrollsGiveThePagesOfAFullRedraw) {
    struct Steps {
        std::vector<size_t> pages;  // both pages' pixels, hashed
        std::vector<std::string> texts;
        uint32_t moved = 0;
    };
    auto run = [](bool fullRedraws, int secondPictureLine) {
        vpc::ResetMachine();
        StartInterface();
        if (secondPictureLine) magazine::ArticlePictures[3].firstLine = uint16_t(secondPictureLine);
        archive::LoadArticleText("BOOK.DAT");
        Viewer.item = 23;
        Viewer.printable = 1;
        TopLine = 1;
        DrawArticleScreen();
        Steps steps;
        auto scroll = [&](int top) {
            // Where the pointer is drawn next; the event routine does not run here.
            const int n = int(steps.pages.size());
            MouseSetPosition(uint16_t(4 * ((37 * n) % 625)), uint16_t(4 * (60 + (23 * n) % 280)));
            TopLine = int16_t(top);
            if (fullRedraws) Viewer.shown.known = false;
            ScrollRedraw();
            const char* memory = reinterpret_cast<const char*>(vpc::VideoMemory());
            steps.pages.push_back(std::hash<std::string_view>{}(std::string_view(memory, 2 * 400 * 640)));
            steps.texts.push_back(vpc::ScreenTextListing());
        };
        const int lines = archive::Article.lineCount, last = lines - 15;
        for (int top = 2; top <= last; ++top) scroll(top);
        for (int top = last - 1; top >= 1; --top) scroll(top);
        for (int top : {16, 17, 16, 17}) scroll(top);
        BeginPageChange();
        FillBar(0, 45, 639, 340, 77);
        ShowSubScreen();
        ReturnToArticle();
        for (int top : {18, 19, 18, -3, -2, -1, 0, 1, 2, 1, 0, lines + 2, lines + 1, lines, lines - 1, lines}) scroll(top);
        steps.moved = Viewer.movedScrolls;
        archive::FreeArticleText();
        FreeInlinePicture();
        return steps;
    };
    for (int secondPictureLine : {0, 20}) {
        SCOPED_TRACE(secondPictureLine);
        const Steps moved = run(false, secondPictureLine);
        const Steps drawn = run(true, secondPictureLine);
        EXPECT_EQ(drawn.moved, 0u);
        EXPECT_GT(moved.moved, moved.pages.size() * 9 / 10);  // all but the jumps and the pictures' changes
        ASSERT_EQ(moved.pages.size(), drawn.pages.size());
        for (size_t i = 0; i < moved.pages.size(); ++i) {
            ASSERT_EQ(moved.pages[i], drawn.pages[i]) << "step " << i;
            ASSERT_EQ(moved.texts[i], drawn.texts[i]) << "step " << i;
        }
    }
}

TEST_F(ViewerTest, EnlargedPictureWithATableThatHasOne) {
    // Record 8 (item 3, line 1) with a full-screen version 8NAGY.PCX.
    std::vector<bm14pack::Member> members = TestArchiveMembers();
    members.push_back({"8NAGY.PCX", MemberOf(members, "CIMLAP.PCX")});
    WriteFile("BM14.DAT", bm14pack::WriteArchive(members));
    uint8_t pictureButton = 0;
    RunScripted(Script({kPictureButton, "click left", "wait 5", "dump big.dmp", "click left", "wait 5",
                        "move 300 200", "wait 2", "dump back.dmp", "key Esc"}),
                [&] {
                    StartInterface();
                    magazine::ArticlePictures[8].hasLargeVersion = 1;
                    OpenItem(3);
                    pictureButton = ButtonStates[3];
                });
    EXPECT_EQ(pictureButton, 1);
    const Dump big = ReadDump("big.dmp");
    const Dump back = ReadDump("back.dmp");
    EXPECT_NE(big, back);
    EXPECT_TRUE(ShowsText(back, 0, 72, "Line 1", 255));
    EXPECT_TRUE(ShowsImage(back, 244, 349, ButtonImages[20]));  // picture button active
    const Rgb rgb = back.Dac(0);  // the configured background, not the artwork's black
    EXPECT_EQ(rgb[0], BackgroundColour[0]);
    EXPECT_EQ(rgb[2], BackgroundColour[2]);
    // Without a full-screen version the button is inactive and does nothing.
    pictureButton = 0;
    RunScripted(Script({kPictureButton, "click left", "wait 5", "key Esc"}), [&] {
        StartInterface();
        OpenItem(3);
        pictureButton = ButtonStates[3];
    });
    EXPECT_EQ(pictureButton, 2);
}

TEST_F(ViewerTest, SettingsFromTheViewerRedrawsTheArticle) {
    // The click on the settings screen picks font 1, and Esc returns to the article at the line it
    // was left on.
    RunScripted(Script({"key PgDn", kSettingsSpot, "click left", "wait 3", "move 50 162", "wait 2", "click left", "wait 2", "wait 2",
                        "key Esc", "wait 3", "dump back.dmp", "key Esc"}),
                [&] {
                    StartInterface();
                    OpenItem(1);
                });
    EXPECT_EQ(FontNumber, 1);
    const Dump back = ReadDump("back.dmp");
    // ShowsText compares with the font now loaded, so a page still drawn in the old font would not
    // match.
    EXPECT_TRUE(ShowsText(back, 0, 72, "Line 16", 255));  // in the new font
    EXPECT_TRUE(ShowsText(back, 24, 5, "Sor :    31 /  100  ( 31%)", 120));
}

TEST_F(ViewerTest, LeaveButtonEndsTheProgramAndSavesTheBookmarks) {
    const int code = RunScripted(Script({"key Ctrl+F2", kLeaveButton, "click left", "wait 20", "key Enter"}), [&] {
        StartInterface();
        OpenItem(1);
        ADD_FAILURE() << "the viewer returned";
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(archive::Article.first, nullptr);
    const Bytes cfg = ReadFile("BM14.CFG");
    ASSERT_EQ(cfg.size(), 75u);
    EXPECT_EQ(cfg[30], 1);
    EXPECT_EQ(cfg[31], 1);
}

}  // namespace
}  // namespace bm14::test
