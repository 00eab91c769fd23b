// Pieces of bm14b without a run: the menu's result, the mouse cell
// conversion and the viewer's fields and printout header.
#include <gtest/gtest.h>

#include <algorithm>

#include "magazine/catalogue.h"
#include "magazine/keys.h"
#include "platform/machine.h"
#include "platform/vpc.h"
#include "textreader/appearance.h"
#include "textreader/menu.h"
#include "textreader/mouse.h"
#include "textreader/program.h"
#include "textreader/state.h"
#include "textreader/viewer.h"
#include "tests/support/text_reader_setup.h"

namespace bm14b {
namespace {

// Both calls share the catalogue and the last positions, so the second menu starts on the bar that
// the first one left.
TEST(RunMenuTest, ResultIsKeyTimes2000PlusTheItem) {
    vpc::ResetMachine();
    bm14::test::ResetTextModeReader();
    magazine::BuildTextCatalogue();
    SetDefaultAppearance();
    vpc::SetVideoMode(vpc::kModeText);
    // End then Enter in menu 1: item 100, "Kívézétô".
    vpc::PushKeystroke(0, magazine::kScanEnd);
    // The keys are queued before the call because RunMenu takes its input from the keyboard
    // buffer.
    vpc::PushKeystroke(magazine::kKeyEnter, 28);
    // Enter is 13, so 13 * 2000 + 100 = 26100.
    EXPECT_EQ(RunMenu(1), 26100);
    // The position counts rows within the menu and is not the item number: row 11 holds item 100.
    EXPECT_EQ(magazine::LastPosition[1], 11);
    // Esc returns the highlighted item, which the menu keeps.
    vpc::PushKeystroke(0, magazine::kScanUp);
    vpc::PushKeystroke(magazine::kKeyEscape, 1);
    // One Up from the kept row 11 gives row 10, where item 10 stands, so row and item agree here.
    EXPECT_EQ(RunMenu(1), 27 * 2000 + 10);
    EXPECT_EQ(magazine::LastPosition[1], 10);
    // The catalogue and the machine are global; without these resets the next test would inherit
    // them.
    magazine::ResetCatalogue();
    vpc::ResetMachine();
}

TEST(DrawMenuTest, ABoxTallerThanTheScreenStaysOnIt) {
    vpc::ResetMachine();
    bm14::test::ResetTextModeReader();
    magazine::BuildTextCatalogue();
    SetDefaultAppearance();
    vpc::SetVideoMode(vpc::kModeText);
    // 24 items in menu 50: the frame would run from row 0 to row 27.
    for (int i = 1; i <= 24; ++i) magazine::TextCatalogue[size_t(i)].menu = 50;
    uint8_t* memory = vpc::TextMemory(0xB800);
    // The visible page is 80 * 25 cells of two bytes, 4000 in all. The filler behind it reveals a
    // write below row 25.
    std::fill(memory + 4000, memory + vpc::kTextMemorySize, uint8_t(0xEE));
    DrawMenu(50);
    // The bar goes on the last item, the one nearest to or past the bottom edge.
    ToggleMenuBar(MenuBoxOf(50), 24);
    EXPECT_TRUE(std::all_of(memory + 4000, memory + vpc::kTextMemorySize, [](uint8_t b) { return b == 0xEE; }));
    // T = -1: what fits is drawn, the sides from row 1 to row 25.
    const int left = MenuBoxOf(50).left;
    EXPECT_EQ(memory[(left - 1) * 2], 179);
    // Row 25 starts at 24 * 160 = 3840; the character is the even byte of each cell, its attribute
    // the odd one.
    EXPECT_EQ(memory[24 * 160 + (left - 1) * 2], 179);
    magazine::ResetCatalogue();
    vpc::ResetMachine();
}

TEST(CursorTest, HideSetsBitFiveShowClearsTheTopThreeBits) {
    vpc::ResetMachine();
    const struct {
        uint8_t start, hidden, shown;
    } cases[] = {{0x06, 0x26, 0x06}, {0x26, 0x26, 0x06}, {0x0D, 0x2D, 0x0D}, {0x3F, 0x3F, 0x1F}};
    for (const auto& c : cases) {
        uint8_t start = 0, end = 0;
        vpc::SetCursorShape(c.start, 0x07);
        HideCursor();
        vpc::GetCursorShape(start, end);
        // The cast makes a failure print the number instead of a character.
        EXPECT_EQ(start, c.hidden) << int(c.start);
        EXPECT_EQ(end, 0x07);
        // The shape is set afresh so that ShowCursor works on the case's own value, not on what
        // HideCursor left.
        vpc::SetCursorShape(c.start, 0x07);
        ShowCursor();
        vpc::GetCursorShape(start, end);
        EXPECT_EQ(start, c.shown) << int(c.start);
        EXPECT_EQ(end, 0x07);
    }
    vpc::ResetMachine();
}

// A cell is 8 units wide and high and counting starts at 1: 639 / 8 + 1 = 80. Nothing is clipped
// to the screen, so 65535 gives 8192.
TEST(TextMouseTest, DriverPositionsToCells) {
    const struct {
        uint16_t x, y;
        int column, row;
    } cases[] = {{0, 0, 1, 1}, {7, 8, 1, 2}, {8, 7, 2, 1}, {639, 199, 80, 25}, {320, 100, 41, 13}, {65535, 65535, 8192, 8192}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnOfMouseX(c.x), c.column) << c.x;
        EXPECT_EQ(RowOfMouseY(c.y), c.row) << c.y;
    }
}

TEST(ViewerFieldsTest, LineNumberAndPercentage) {
    const struct {
        int16_t top, count;
        const char *line, *percent;
    } cases[] = {
        {1, 10, "   1", "100"},   {1, 23, "   1", "100"},   {1, 24, "   1", "  0"},   {2, 24, "   2", "100"},
        {2, 31, "   2", " 13"},   // 12.5 rounds away from zero
        {5, 100, "   5", "  5"},  {40, 100, "  40", " 51"}, {78, 100, "  78", "100"}, {12345, 30000, "2345", " 41"},
        {0, 100, "   0", " -1"},  {0, 23, "   0", "100"},  {-1, 100, "  -1", " -3"}, {1, 0, "   1", "100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineNumberField(c.top), c.line) << c.top << " of " << c.count;
        EXPECT_EQ(PercentageField(c.top, c.count), c.percent) << c.top << " of " << c.count;
    }
}

TEST(ViewerFieldsTest, PrintHeader) {
    // The gap is 64 minus the title's length but at most 63, so an empty title leaves 79
    // characters, not 80.
    EXPECT_EQ(PrintHeader(""), "Brindlemoor XIV." + std::string(63, ' '));
    EXPECT_EQ(PrintHeader("X"), "Brindlemoor XIV." + std::string(63, ' ') + "X");
    const std::string sixty(60, 't');
    EXPECT_EQ(PrintHeader(sixty), "Brindlemoor XIV." + std::string(4, ' ') + sixty);
}

}  // namespace
}  // namespace bm14b
