/*
 * Checks that console output reaches two places: the character and colour cells of text memory,
 * and a UTF-8 copy on standard output. Cell reads the first and Captured collects the second. Each
 * test sets console.ansi before it writes, since that decides whether colour codes go into the
 * copy.
 */
#include "tests/platform/platform_fixture.h"

using namespace vpc;

namespace {

const uint8_t* Cell(int column, int row) {  // 1-based
    // A cell is two bytes, the character and then its colours, with 80 cells to a row: Cell(1, 2)
    // is at byte 160.
    return TextMemory(0xB800) + ((row - 1) * 80 + (column - 1)) * 2;
}

// A plain function pointer, so the lambdas passed in cannot capture anything.
std::string Captured(void (*write)()) {
    testing::internal::CaptureStdout();
    write();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST_F(PlatformTest, ConsoleWritesCellsWithColoursAndMirrorsUtf8) {
    TheMachine().console.ansi = false;
    std::string out = Captured([] {
        ConsoleTextMode();
        ConsoleSetTextColour(14);
        ConsoleSetBackgroundColour(1);
        ConsoleWrite("Elég memória\x93\x96");  // cp437 bytes: é, ó, then ô/û read as ő/ű
        ConsoleWriteLine();
        ConsoleSetTextColour(15 + 128);
        ConsoleWriteLine("x");
    });
    // The test source is UTF-8; the console takes code page 437 bytes.
    EXPECT_EQ(out.substr(out.size() - 3), "\nx\n");
    EXPECT_NE(out.find("ő"), std::string::npos);
    EXPECT_NE(out.find("ű"), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);  // not a terminal: no colour codes

    EXPECT_EQ(Cell(1, 1)[0], 'E');
    // Background 1 times 16 plus text colour 14.
    EXPECT_EQ(Cell(1, 1)[1], 0x1E);
    EXPECT_EQ(Cell(1, 2)[0], 'x');
    EXPECT_EQ(Cell(1, 2)[1], 0x9F);  // bit 7 blinks
    uint8_t row, column;
    // The cursor is counted from 0, unlike Cell: after two line ends it stands on the third row.
    GetCursorPosition(row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 0);
}

TEST_F(PlatformTest, ConsoleMirrorReadsHungarianLetters) {
    TheMachine().console.ansi = false;
    std::string out = Captured([] { ConsoleWrite("\x82\x93\x96\xDB\x99"); });
    EXPECT_EQ(out, "éőű█Ö");
}

TEST_F(PlatformTest, ConsoleColoursWithAnsiOnATerminal) {
    TheMachine().console.ansi = true;
    std::string out = Captured([] {
        ConsoleSetTextColour(14);
        ConsoleSetBackgroundColour(4);
        ConsoleWriteLine("A");
    });
    // DOS and ANSI number colours differently: bright yellow 14 becomes 93 and red 4 becomes 41.
    // The reset comes before the line end.
    EXPECT_EQ(out, "\x1b[0;93;41mA\x1b[0m\n");
}

TEST_F(PlatformTest, ConsoleLineEndScrollsAndWraps) {
    TheMachine().console.ansi = false;
    Captured([] {
        ConsoleTextMode();
        ConsoleWriteLine("first");
        for (int i = 0; i < 24; ++i) ConsoleWriteLine("line");
    });
    // That makes 25 line ends on 25 rows, so the last one scrolls once: "line" fills rows 1 to 24
    // and the bottom row is blank.
    EXPECT_EQ(Cell(1, 1)[0], 'l');  // "first" scrolled away
    EXPECT_EQ(Cell(1, 25)[0], ' ');
    uint8_t row, column;
    GetCursorPosition(row, column);
    EXPECT_EQ(row, 24);

    Captured([] {
        ConsoleClear();
        ConsoleGotoXY(80, 1);
        ConsoleWrite("ab");
    });
    EXPECT_EQ(Cell(80, 1)[0], 'a');
    // The first letter took column 80, so the second wraps to the next row.
    EXPECT_EQ(Cell(1, 2)[0], 'b');
    Captured([] {
        ConsoleGotoXY(0, 5);  // out of range: ignored
        ConsoleGotoXY(10, 3);
        ConsoleWrite("c");
    });
    EXPECT_EQ(Cell(10, 3)[0], 'c');
}
