// The terminal backend's picture and input: what it sends, read back through
// a real terminal emulator (libvterm), and what it makes of the bytes that
// terminals send.
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "cp437/cp437.h"
#include "platform/render.h"
#include "platform/backends/terminal/terminal_graphics.h"
#include "platform/backends/terminal/terminal_input.h"
#include "platform/backends/terminal/terminal_screen.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/vterm_screen.h"

namespace {

using vpc::TerminalColours;

// DAC entry behind each of the 16 attribute colours. The mapping isn't straight: attribute 0x6E
// has foreground 14, which is entry 62, and background 6, which is entry 20.
constexpr uint8_t kTextDacEntry[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
// Turns the low three bits of a PC colour into the ANSI number. The PC has blue in bit 0 and red
// in bit 2, ANSI the reverse, so blue 1 becomes 4 and brown 6 becomes 3.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The 80x25 picture is centred in a larger terminal: (100 - 80) / 2 = 10 columns on the left, (30
// - 25) / 2 = 2 rows above, rounded down.
constexpr int kTermColumns = 100, kTermRows = 30, kLeft = 10, kTop = 2;

// Packs an entry as 0xRRGGBB, each channel widened by ExpandDac. It reads the live DAC, so
// expectations follow colours that FillScreen has reprogrammed.
uint32_t DacColour(int entry) {
    const auto& dac = vpc::TheMachine().video.dac[entry];
    return uint32_t(vpc::ExpandDac(dac[0])) << 16 | uint32_t(vpc::ExpandDac(dac[1])) << 8 |
           vpc::ExpandDac(dac[2]);
}

// Two bytes per cell, the character and then its attribute, row after row: the cell at (column,
// row) starts at (row * 80 + column) * 2.
uint8_t* Cells() { return vpc::TextMemory(0xB800); }

// ScreenTestName uses these values as array indexes, so a new or moved entry has to be matched
// there.
enum class Screen { AllCharacters, AllAttributes, ReprogrammedDac, BlinkOff };

void FillScreen(Screen screen) {
    uint8_t* cells = Cells();
    // 2000 is 80 * 25 cells. The casts to a byte wrap, so all 256 codes or attributes come round
    // at least seven times: cell 300 gets the letter O and attribute 300 - 256 = 0x2C.
    for (int i = 0; i < 2000; ++i) {
        switch (screen) {
        case Screen::AllCharacters: cells[i * 2] = uint8_t(i), cells[i * 2 + 1] = 0x07; break;
        default: cells[i * 2] = uint8_t('A' + i % 26), cells[i * 2 + 1] = uint8_t(i); break;
        }
    }
    if (screen == Screen::ReprogrammedDac) {
        // Gives each attribute colour a value of its own within the DAC's range of 0 to 63. Colour
        // 10 becomes (40, 53, 26), since 90 % 64 = 26.
        for (int c = 0; c < 16; ++c) vpc::SetDac(kTextDacEntry[c], uint8_t(c * 4), uint8_t(63 - c), uint8_t(9 * c % 64));
    }
    // The blink phase comes from the frame count: at 0 blinking characters show, at 16 they are in
    // their blank half.
    vpc::TheMachine().frameCount = screen == Screen::BlinkOff ? 16 : 0;
}

// The largest difference in one channel, not a sum over the three: 0xFF0000 against 0xD70000 gives
// 40.
int ChannelError(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
    return worst;
}

// Takes the machine from PlatformTest and adds two parameters, the screen contents and the colour
// depth.
class TerminalScreenTest : public PlatformTest,
                           public ::testing::WithParamInterface<std::tuple<Screen, TerminalColours>> {};

TEST_P(TerminalScreenTest, TheTerminalShowsTheTextScreen) {
    auto [screen, colours] = GetParam();
    // Bit 5 of the start line hides the hardware cursor, which the check of cursorVisible at the
    // end relies on.
    vpc::SetCursorShape(0x20, 0);
    FillScreen(screen);
    vpc::TerminalPicture picture;
    vpc::BuildTextPicture(picture);
    // A new painter has sent nothing yet, so this one call has to produce the whole picture.
    vpc::TerminalPainter painter;
    painter.SetColours(colours);
    std::string out;
    painter.Paint(picture, kLeft, kTop, out);
    bm14test::VtermScreen term(kTermRows, kTermColumns);
    term.Feed(out);

    const bool blinkOff = screen == Screen::BlinkOff;
    int mismatches = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const uint8_t* cell = Cells() + (row * 80 + column) * 2;
            uint8_t code = cell[0], attribute = cell[1];
            // Code 0 counts as a blank. In the off half of the blink, a cell with attribute bit 7
            // keeps its background but loses its character.
            char32_t expected = (blinkOff && (attribute & 0x80)) || code == 0 ? U' ' : cp437::HungarianReading(code);
            uint32_t foreground = DacColour(kTextDacEntry[attribute & 15]);
            // Only three bits choose the background, because bit 7 means blinking: 0x9E is colour
            // 14 on colour 1, not on colour 9.
            uint32_t background = DacColour(kTextDacEntry[(attribute >> 4) & 7]);
            int tc = kLeft + column, tr = kTop + row, fgIndex, bgIndex;
            // (For palette colours libvterm's own values differ from xterm's: the index counts.)
            uint32_t fg = term.Foreground(tc, tr, &fgIndex), bg = term.Background(tc, tr, &bgIndex);
            bool ok = term.Character(tc, tr) == expected;
            switch (colours) {
            case TerminalColours::Direct: ok = ok && fg == foreground && bg == background; break;
            case TerminalColours::Palette256:
                // The index alone would only show that painter and test call the same function, so
                // the colour's distance is checked too. The 256-colour cube has the levels 0, 95,
                // 135, 175, 215 and 255; a channel is at most 47 from the nearest one, within the
                // limit of 48.
                ok = ok && fgIndex == vpc::NearestColour256(foreground) &&
                     bgIndex == vpc::NearestColour256(background) &&
                     ChannelError(vpc::Colour256(fgIndex), foreground) <= 48 &&
                     ChannelError(vpc::Colour256(bgIndex), background) <= 48;
                break;
            case TerminalColours::Palette16: {
                int f = vpc::NearestColour16(foreground), b = vpc::NearestColour16(background);
                // Only the low three bits change order; the brightness bit stays. Light blue 9
                // becomes kAnsi[1] + 8 = 12.
                ok = ok && fgIndex == kAnsi[f & 7] + (f & 8) && bgIndex == kAnsi[b & 7] + (b & 8);
                // The standard colours are the terminal's own 16.
                if (screen == Screen::AllAttributes) ok = ok && f == (attribute & 15) && b == ((attribute >> 4) & 7);
                break;
            }
            }
            // The count rises for each wrong cell, but only the first five are described, so that
            // a broken picture doesn't flood the log with 2000 messages.
            if (!ok && ++mismatches <= 5) {
                ADD_FAILURE() << "cell " << column << "," << row << " code " << int(code) << " attribute "
                              << int(attribute) << ": U+" << std::hex << uint32_t(term.Character(tc, tr))
                              << " fg " << fg << " bg " << bg;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The margins stay blank.
    for (int column = 0; column < kLeft; ++column) EXPECT_EQ(term.Character(column, kTop), U' ');
    // The first cell to the right of the picture's last one: a row painted one column too wide
    // would show here.
    EXPECT_EQ(term.Character(kLeft + 80, kTop + 24), U' ');
    EXPECT_FALSE(term.cursorVisible);
}

// Builds names such as BlinkOff_Palette16, which GoogleTest needs to be unique and made of
// letters, digits and underscores. Both arrays are indexed by enum value and must keep the order
// of the enumerators.
std::string ScreenTestName(const ::testing::TestParamInfo<std::tuple<Screen, TerminalColours>>& info) {
    static const char* const kScreens[] = {"AllCharacters", "AllAttributes", "ReprogrammedDac", "BlinkOff"};
    static const char* const kColours[] = {"Direct", "Palette256", "Palette16"};
    return std::string(kScreens[int(std::get<0>(info.param))]) + "_" + kColours[int(std::get<1>(info.param))];
}

// Each of the four screens runs in each of the three colour depths, twelve tests in all.
INSTANTIATE_TEST_SUITE_P(
    Screens, TerminalScreenTest,
    ::testing::Combine(::testing::Values(Screen::AllCharacters, Screen::AllAttributes, Screen::ReprogrammedDac,
                                         Screen::BlinkOff),
                       ::testing::Values(TerminalColours::Direct, TerminalColours::Palette256,
                                         TerminalColours::Palette16)),
    ScreenTestName);

TEST_F(PlatformTest, TerminalCursorFollowsTheHardwareCursor) {
    // Start and end are the scan lines of the cursor: a thin band low in the cell becomes an
    // underline, the full height a block, and start bit 5 hides it.
    struct Case {
        uint8_t start, end;
        bool visible;
        int shape;
    } cases[] = {
        {13, 14, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
        {0, 15, true, VTERM_PROP_CURSORSHAPE_BLOCK},
        {0x20, 0, false, 0},
    };
    for (const Case& c : cases) {
        // Starts each case from a fresh machine, so no cursor setting carries over.
        vpc::ResetMachine();
        vpc::SetCursorShape(c.start, c.end);
        // The row comes first here, while the emulator's Cursor gives the column first.
        vpc::SetCursorPosition(7, 33);
        vpc::TerminalPicture picture;
        vpc::BuildTextPicture(picture);
        vpc::TerminalPainter painter;
        std::string out;
        painter.Paint(picture, kLeft, kTop, out);
        bm14test::VtermScreen term(kTermRows, kTermColumns);
        term.Feed(out);
        EXPECT_EQ(term.cursorVisible, c.visible) << int(c.start);
        // A hidden cursor has no position or shape worth comparing.
        if (!c.visible) continue;
        int column, row;
        term.Cursor(column, row);
        EXPECT_EQ(column, kLeft + 33);
        EXPECT_EQ(row, kTop + 7);
        EXPECT_EQ(term.cursorShape, c.shape);
        EXPECT_TRUE(term.cursorBlink);
    }
}

// A screen like an article page: a title row, 22 text rows, a status row.
void ArticlePage(int firstLine) {
    uint8_t* cells = Cells();
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            uint8_t* cell = cells + (row * 80 + column) * 2;
            int line = firstLine + row - 1;
            if (row == 0 || row == 24) {
                cell[0] = uint8_t(row == 0 ? '=' : '-'), cell[1] = 0x1F;
            } else {
                // Words of different lengths, so that shifted lines differ.
                cell[0] = uint8_t((column * 7 + line * 13) % 11 < 2 ? ' ' : 'a' + (line + column) % 26);
                cell[1] = uint8_t(0x07 + (line % 3) * 0x10);
            }
        }
    }
}

TEST_F(PlatformTest, TerminalSendsOnlyWhatChanged) {
    vpc::SetCursorShape(0x20, 0);
    struct Case {
        const char* name;
        int nextFirstLine;
    } cases[] = {{"one line down", 11}, {"one line up", 9}, {"three lines down", 13}};
    for (const Case& c : cases) {
        ArticlePage(10);
        vpc::TerminalPicture picture;
        vpc::BuildTextPicture(picture);
        // Painter and emulator are made anew for each case and then kept through its paints: the
        // painter's memory of what it sent has to agree with what the terminal shows.
        vpc::TerminalPainter painter;
        bm14test::VtermScreen term(kTermRows, kTermColumns);
        std::string full;
        painter.Paint(picture, kLeft, kTop, full);
        term.Feed(full);

        std::string again;
        painter.Paint(picture, kLeft, kTop, again);
        EXPECT_EQ(again, "") << "an unchanged frame sends nothing";

        ArticlePage(c.nextFirstLine);
        vpc::BuildTextPicture(picture);
        std::string step;
        // Fed on top of the first picture, so whatever the painter leaves out must already stand
        // correctly on the terminal.
        painter.Paint(picture, kLeft, kTop, step);
        term.Feed(step);
        // The update has to take less than a third of the bytes of the full picture. Rewriting all
        // the moved rows would be correct on screen but should fail here.
        EXPECT_LT(step.size() * 3, full.size()) << c.name;
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                const vpc::TerminalCell& want = picture.At(column, row);
                // Stops at the first wrong cell, since a scroll gone wrong usually shifts whole
                // rows.
                ASSERT_EQ(term.Character(kLeft + column, kTop + row), want.character)
                    << c.name << " at " << column << "," << row;
                ASSERT_EQ(term.Foreground(kLeft + column, kTop + row), want.foreground) << c.name;
                ASSERT_EQ(term.Background(kLeft + column, kTop + row), want.background) << c.name;
            }
        }
        EXPECT_EQ(term.Character(kLeft - 1, kTop + 5), U' ') << "margins stay blank";
    }
}

// An article page whose lines end in blanks at different columns, the
// mouse pointer at a cell; without a status row the text reaches the bottom.
void RaggedPage(int firstLine, int pointerColumn, int pointerRow, bool statusRow = true) {
    uint8_t* cells = Cells();
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            uint8_t* cell = cells + (row * 80 + column) * 2;
            // The same mapping as in ArticlePage: row 1 shows firstLine, and the contents depend
            // on the line, not on the row.
            int line = firstLine + row - 1;
            const bool fixed = row == 0 || (row == 24 && statusRow);
            bool blank = !fixed && ((column * 7 + line * 13) % 11 < 2 || column > 40 + line * 7 % 39);
            cell[0] = uint8_t(fixed ? '=' : blank ? ' ' : 'a' + (line + column) % 26);
            // Blanks have a blue background and letters a black one. A row's empty end is
            // therefore not the terminal's default, and an erase in the wrong colour shows up.
            cell[1] = uint8_t(fixed ? 0x1F : blank ? 0x17 : 0x02 + cell[0] % 5);
        }
    }
    vpc::Machine& m = vpc::TheMachine();
    // A negative column means no mouse at all.
    m.mouse.present = pointerColumn >= 0;
    m.mouse.showCounter = 0;
    // The pointer is placed in steps of 8 both ways, so cell (40, 12) is (320, 96). The max keeps
    // -1 from wrapping to a huge unsigned coordinate.
    m.mouse.x = uint16_t(std::max(pointerColumn, 0) * 8), m.mouse.y = uint16_t(std::max(pointerRow, 0) * 8);
}

// Whatever the terminal can do and wherever the picture stands, each
// picture of a run ends up on the terminal exactly: scroll steps, pages,
// a bar moved, the pointer moved, blank rows, noise.
TEST_F(PlatformTest, TerminalShowsEveryPictureOfARun) {
    vpc::SetCursorShape(0x20, 0);
    // Each case pairs a set of abilities with a place for the picture. Where it fills the terminal
    // or touches its bottom, as with top 2 + 25 = 27 rows, there is no margin to absorb a stray
    // scroll.
    struct Case {
        const char* name;
        vpc::TerminalAbilities abilities;
        int screenColumns, screenRows, left, top;
    } cases[] = {
        {"a VT100, centred", {}, 100, 30, 10, 2},
        {"xterm, the whole terminal", {true, true, true}, 80, 25, 0, 0},
        {"xterm, centred", {true, true, true}, 100, 30, 10, 2},
        {"xterm, at the bottom", {true, true, true}, 80, 27, 0, 2},
        {"tmux, the whole terminal", {false, true, true}, 80, 25, 0, 0},
    };
    struct Step {
        int firstLine, pointerColumn, pointerRow;
        int bar;  // a row whose colours change (a menu's bar), 0 none
        bool noise;
        bool statusRow = true;  // without one a region reaches the bottom
    } steps[] = {
        {10, 40, 12, 0, false}, {11, 40, 12, 0, false}, {12, 40, 12, 0, false}, {11, 40, 12, 0, false},
        {31, 40, 12, 0, false}, {11, 40, 12, 0, false}, {11, 41, 13, 0, false}, {12, 79, 24, 0, false},
        {12, 0, 0, 0, false},   {12, -1, 0, 5, false},  {12, -1, 0, 6, false},  {13, 3, 1, 0, true},
        {60, 40, 12, 0, false}, {59, 40, 11, 0, false}, {10, 40, 12, 0, false},
        {20, 40, 12, 0, false, false}, {21, 40, 12, 0, false, false}, {19, 40, 24, 0, false, false},
        {39, 40, 24, 0, false, false},
    };
    for (const Case& c : cases) {
        // Painter and emulator live through all steps of a case, so an error left by one update
        // stays visible in the next.
        vpc::TerminalPainter painter;
        painter.SetAbilities(c.abilities);
        // The painter must be told the size the emulator really has. The argument order differs:
        // columns first here, rows first for VtermScreen.
        painter.SetScreenSize(c.screenColumns, c.screenRows);
        bm14test::VtermScreen term(c.screenRows, c.screenColumns);
        vpc::TerminalPicture picture;
        int stepNumber = 0;
        for (const Step& s : steps) {
            ++stepNumber;
            RaggedPage(s.firstLine, s.pointerColumn, s.pointerRow, s.statusRow);
            if (s.bar) {
                // Changes only the attributes of columns 10 to 69; the text under the bar stays,
                // as when a menu selection moves.
                for (int column = 10; column < 70; ++column) Cells()[(s.bar * 80 + column) * 2 + 1] = 0x70;
            }
            if (s.noise) {
                // Overwrites every 37th cell with a digit and an arbitrary attribute: 55 cells
                // spread over the screen, title row included, so rows differ in a few scattered
                // places.
                for (int i = 0; i < 2000; i += 37) Cells()[i * 2] = uint8_t('0' + i % 10), Cells()[i * 2 + 1] = uint8_t(i);
            }
            vpc::BuildTextPicture(picture);
            std::string out;
            painter.Paint(picture, c.left, c.top, out);
            term.Feed(out);
            int mismatches = 0;
            for (int row = 0; row < 25; ++row) {
                for (int column = 0; column < 80; ++column) {
                    // The picture holds the pointer's cell apart from the text cells, so at that
                    // one place the overlay is what the terminal must show.
                    const bool overlay =
                        picture.overlayShown && column == picture.overlayColumn && row == picture.overlayRow;
                    const vpc::TerminalCell& want = overlay ? picture.overlay : picture.At(column, row);
                    const int tc = c.left + column, tr = c.top + row;
                    if ((term.Character(tc, tr) != want.character || term.Foreground(tc, tr) != want.foreground ||
                         term.Background(tc, tr) != want.background) &&
                        ++mismatches <= 3) {
                        ADD_FAILURE() << c.name << ", step " << stepNumber << ": cell " << column << "," << row;
                    }
                }
            }
            // Outside the 80x25 rectangle each cell must be blank and in the default background.
            // This catches scrolls and erases that reach beyond the picture, even when they leave
            // only a colour behind.
            for (int row = 0; row < c.screenRows; ++row) {
                for (int column = 0; column < c.screenColumns; ++column) {
                    bool inside = column >= c.left && column < c.left + 80 && row >= c.top && row < c.top + 25;
                    if (!inside && (term.Character(column, row) != U' ' || !term.DefaultBackground(column, row)) &&
                        ++mismatches <= 3) {
                        ADD_FAILURE() << c.name << ", step " << stepNumber << ": margin " << column << "," << row;
                    }
                }
            }
            // Later steps paint over this one's result, so going on after a failure would only
            // report its consequences.
            ASSERT_EQ(mismatches, 0) << c.name << ", step " << stepNumber;
        }
    }
}

// The farewell screen's pen: black backgrounds are the terminal's own, any
// other colour stays, in every colour depth.
TEST(TerminalColoursTest, BlackAsTheTerminalsOwnBackground) {
    for (TerminalColours colours : {TerminalColours::Direct, TerminalColours::Palette256, TerminalColours::Palette16}) {
        // A picture put together by hand, without machine memory: cells go in row by row, and
        // there must be columns * rows of them, here 6.
        vpc::TerminalPicture line;
        line.columns = 6, line.rows = 1;
        // The order covers the changes that matter: black kept, black to blue, blue kept, blue
        // back to black, and black to grey. A pen that forgets to reset would leave cell 4 blue.
        const uint32_t backgrounds[6] = {0, 0, 0x0000AA, 0x0000AA, 0, 0xAAAAAA};
        for (int i = 0; i < 6; ++i) line.cells.push_back({char32_t('a' + i), 0xAAAAAA, backgrounds[i]});
        vpc::TerminalPainter pen;
        pen.SetColours(colours);
        pen.SetBlackAsDefault(true);
        std::string out;
        pen.Paint(line, 0, 0, out);
        bm14test::VtermScreen term(3, 10);
        term.Feed(out);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(term.Character(i, 0), char32_t('a' + i));
            // Must hold both ways: black cells take the default background and the others don't.
            EXPECT_EQ(term.DefaultBackground(i, 0), backgrounds[i] == 0) << "cell " << i;
            if (backgrounds[i] != 0) {
                // Only tested for not being black, because in the palette modes the emulator's own
                // colour values come back.
                EXPECT_NE(term.Background(i, 0), 0u) << "cell " << i;
            }
        }
    }
}

// The first argument takes the values of COLORTERM, the second those of TERM. A direct colour
// value in the first wins whatever the second says; null or empty leaves the choice to the name,
// and without a name there are 16 colours.
TEST(TerminalColoursTest, FromTheEnvironment) {
    EXPECT_EQ(vpc::DetectTerminalColours("truecolor", "xterm"), TerminalColours::Direct);
    EXPECT_EQ(vpc::DetectTerminalColours("24bit", "xterm-256color"), TerminalColours::Direct);
    EXPECT_EQ(vpc::DetectTerminalColours(nullptr, "tmux-256color"), TerminalColours::Palette256);
    EXPECT_EQ(vpc::DetectTerminalColours("", "linux"), TerminalColours::Palette16);
    EXPECT_EQ(vpc::DetectTerminalColours(nullptr, nullptr), TerminalColours::Palette16);
}

TEST(TerminalPointerTest, CellsAndPixels) {
    // Terminal cells count from 1, area offsets from 0. As text, (51, 15) is cell (40, 12) of the
    // area, thus 40 * 8 = 320 and 12 * 16 = 192. As graphics half a cell is added before scaling:
    // (41, 16) at 320x200 gives 40.5 * 4 = 162 and 15.5 * 200 / 30 = 103, rounded down.
    struct Case {
        int column, row;
        bool text;
        vpc::TerminalArea area;
        int width, height, x, y;
    } cases[] = {
        // Text: the cell's top left pixel of 640x400 (driver 8x8 per cell).
        {11, 3, true, {10, 2, 80, 25}, 640, 400, 0, 0},
        {90, 27, true, {10, 2, 80, 25}, 640, 400, 632, 384},
        {1, 1, true, {10, 2, 80, 25}, 640, 400, 0, 0},        // left of the screen: clamped
        {100, 30, true, {10, 2, 80, 25}, 640, 400, 632, 384},  // beyond: clamped
        {51, 15, true, {10, 2, 80, 25}, 640, 400, 320, 192},
        // Graphics: the pixel under the cell's middle.
        {1, 1, false, {0, 0, 80, 30}, 640, 400, 4, 6},
        {80, 30, false, {0, 0, 80, 30}, 640, 400, 636, 393},
        {41, 16, false, {0, 0, 80, 30}, 320, 200, 162, 103},
        {11, 1, false, {10, 0, 60, 25}, 640, 480, 5, 9},
    };
    for (const Case& c : cases) {
        int x, y;
        vpc::TerminalPointerPixel(c.column, c.row, c.text, c.area, c.width, c.height, x, y);
        EXPECT_EQ(x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(y, c.y) << c.column << "," << c.row;
    }
}

// ---------------------------------------------------------------- graphics

// The answers to the probe at start: what libvterm says, what xterm as a
// VT340 and as a VT420, kitty, the Linux console say, keys typed meanwhile,
// other reports; whole and a byte at a time.
TEST(TerminalProbeTest, TheAnswersSayWhatTheTerminalShows) {
    // Sends the real query to the emulator and uses its recorded reply as the first case, so one
    // answer is not written by hand.
    bm14test::VtermScreen vterm(25, 80);
    vterm.Feed(vpc::TerminalProbe::Query());
    ASSERT_FALSE(vterm.replies.empty()) << "libvterm answers the device attributes";
    // The number 4 in the device attributes (ESC [ ? ... c) announces sixels, but only as a whole
    // parameter: 14 and 44 don't count. A report ending in S gives the sixel size when its second
    // number is 0; with 3 the size stays 0. The rest is what the probe must hand back, in order,
    // so that typed keys aren't lost.
    struct Case {
        const char* name;
        std::string answer;
        bool answered, kitty, sixels;
        std::string rest;
        int sixelWidth = 0, sixelHeight = 0;
    } cases[] = {
        {"libvterm", vterm.replies, true, false, false, ""},
        {"xterm -ti vt340", "\x1b[?2;0;800;480S\x1b[?63;1;2;4;6;9;15;16;22;28c", true, false, true, "", 800, 480},
        {"a sixel size refused", "\x1b[?2;3;0S\x1b[?63;4c", true, false, true, ""},
        {"xterm", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, false, false, ""},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, true, false, ""},
        {"kitty graphics refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;4c", true, false, true, ""},
        {"the Linux console", "\x1b[?6c", true, false, false, ""},
        {"a 4 in another number", "\x1b[?14;44c", true, false, false, ""},
        {"keys typed meanwhile", "a\x1b[A\x1b[?62;4cb", true, false, true, "a\x1b[Ab"},
        {"another report", "\x1b[12;5R\x1b[?1;2R", false, false, false, "\x1b[12;5R\x1b[?1;2R"},
        {"no answer, a lone Esc", "\x1b", false, false, false, "\x1b"},
    };
    for (const Case& c : cases) {
        // Answers may arrive cut at any point, so what the probe has half read must survive from
        // one Feed to the next.
        for (bool bytewise : {false, true}) {
            vpc::TerminalProbe probe;
            std::string rest;
            if (bytewise) {
                for (char byte : c.answer) probe.Feed(&byte, 1, rest);
            } else {
                probe.Feed(c.answer.data(), c.answer.size(), rest);
            }
            // Gives back what is still held as a possible beginning of an answer; the lone Esc is
            // such a case.
            probe.Finish(rest);
            EXPECT_EQ(probe.Answered(), c.answered) << c.name;
            EXPECT_EQ(probe.Kitty(), c.kitty) << c.name;
            EXPECT_EQ(probe.Sixels(), c.sixels) << c.name;
            EXPECT_EQ(probe.SixelWidth(), c.sixelWidth) << c.name;
            EXPECT_EQ(probe.SixelHeight(), c.sixelHeight) << c.name;
            EXPECT_EQ(rest, c.rest) << c.name << (bytewise ? ", a byte at a time" : "");
        }
    }
}

// The environment wins where it names a protocol; else the answers, kitty
// graphics before sixels.
TEST(TerminalProbeTest, TheChoice) {
    using vpc::TerminalPixels;
    // Symbols as the environment's value means that it names no protocol, and only then do the
    // answers count. A terminal that says nothing stays with symbols.
    struct Case {
        TerminalPixels environment;
        std::string answer;
        TerminalPixels chosen;
    } cases[] = {
        {TerminalPixels::Symbols, "\x1b[?63;4c", TerminalPixels::Sixels},
        {TerminalPixels::Symbols, "\x1b_Gi=31;OK\x1b\\\x1b[?63;4c", TerminalPixels::Kitty},
        {TerminalPixels::Symbols, "\x1b[?64;1c", TerminalPixels::Symbols},
        {TerminalPixels::Symbols, "", TerminalPixels::Symbols},
        {TerminalPixels::Sixels, "\x1b_Gi=31;OK\x1b\\\x1b[?62c", TerminalPixels::Sixels},
        {TerminalPixels::Kitty, "\x1b[?63;4c", TerminalPixels::Kitty},
    };
    for (const Case& c : cases) {
        vpc::TerminalProbe probe;
        std::string rest;
        // Finish isn't needed for the choice: the answers here are complete, or there is none.
        probe.Feed(c.answer.data(), c.answer.size(), rest);
        EXPECT_EQ(vpc::TerminalGraphics::Choose(c.environment, probe), c.chosen) << c.answer;
    }
}

TEST(TerminalGraphicsTest, TheFrameFillsA43AreaCentred) {
    // In the first case 25 rows of height 2 are 50 units, and 50 * 4 / 3 = 66.7 gives 67 columns
    // with (80 - 67) / 2 = 6 on the left. With the 800x480 limit, 480 / 13 leaves 36 whole rows or
    // 468 pixels, hence 624 pixels of width and 104 columns.
    struct Case {
        int cellWidth, cellHeight, columns, rows;
        vpc::TerminalArea area;
        int sixelWidth = 0, sixelHeight = 0;  // sixels, as large as the terminal takes them
    } cases[] = {
        {0, 0, 80, 25, {6, 0, 67, 25}},     // cells taken as twice as tall as wide
        {0, 0, 200, 60, {20, 0, 160, 60}},
        {0, 0, 80, 60, {0, 15, 80, 30}},      // narrow: full width, centred rows
        {8, 16, 100, 30, {10, 0, 80, 30}},    // reported by the terminal
        {10, 10, 100, 30, {30, 0, 40, 30}},   // square cells
        {6, 13, 200, 60, {48, 12, 104, 36}, 800, 480},  // xterm as a VT340: 624x468 pixels
        {6, 13, 80, 25, {4, 0, 72, 25}, 800, 480},      // within the limit anyway
    };
    for (const Case& c : cases) {
        vpc::TerminalGraphics graphics;
        // Zero here means that the terminal reported no cell size, so the default shape of a cell
        // stays in force.
        if (c.cellWidth) graphics.SetCellSize(c.cellWidth, c.cellHeight);
        if (c.sixelWidth) graphics.SetPixels(vpc::TerminalPixels::Sixels);
        graphics.SetSixelLimit(c.sixelWidth, c.sixelHeight);
        vpc::TerminalArea area = graphics.Fit(c.columns, c.rows);
        EXPECT_EQ(std::tie(area.left, area.top, area.columns, area.rows),
                  std::tie(c.area.left, c.area.top, c.area.columns, c.area.rows))
            << c.columns << "x" << c.rows << " cells of " << c.cellWidth << "x" << c.cellHeight;
    }
}

// The environment chafa reads the terminal from, for one test.
class TermVariable {
public:
    // Must stay in scope as long as the code under test reads TERM; the destructor puts the old
    // state back.
    explicit TermVariable(const char* value) {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TERM")) old_ = old, had_ = true;
        ::setenv("TERM", value, 1);
    }
    ~TermVariable() { had_ ? ::setenv("TERM", old_.c_str(), 1) : ::unsetenv("TERM"); }

private:
    std::string old_;
    // Tells a variable that was not set from one set to an empty string, so the destructor knows
    // whether to restore or to remove it.
    bool had_ = false;
};

TEST(TerminalGraphicsTest, SymbolsInColourOrPixelsAsTheTerminalTakesThem) {
    // Left half red, right half blue; white above y 45, the middle of cell row 4.
    vpc::Frame frame;
    frame.width = 320, frame.height = 200;
    frame.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Pixels are 0xAARRGGBB and opaque. In the 40x20 area a cell covers 320 / 40 = 8 by
            // 200 / 20 = 10 pixels, so row 4 spans y 40 to 49 and the edge at 45 cuts it in half.
            frame.pixels[size_t(y) * 320 + x] = y < 45 ? 0xFFFFFFFFu : x < 160 ? 0xFFFF0000u : 0xFF0000FFu;
        }
    }
    const vpc::TerminalArea area{0, 0, 40, 20};
    {
        vpc::TerminalGraphics graphics;
        vpc::TerminalPicture cells;
        graphics.DrawCells(frame, area, cells);
        ASSERT_EQ(cells.columns, 40);
        ASSERT_EQ(cells.rows, 20);
        // The colour of a cell that shows just one: a blank shows its background, a full block its
        // foreground. Other characters give 0x123456, which matches none of the expected colours.
        auto solid = [&](int column, int row) {
            const vpc::TerminalCell& c = cells.At(column, row);
            return c.character == U' ' ? c.background : c.character == U'\u2588' ? c.foreground : 0x123456u;
        };
        EXPECT_EQ(solid(2, 15), 0xFF0000u);
        EXPECT_EQ(solid(37, 15), 0x0000FFu);
        EXPECT_EQ(solid(20, 1), 0xFFFFFFu);
        // Half white, half red: a half block in both colours.
        const vpc::TerminalCell& half = cells.At(5, 4);
        // An upper block in white on red and a lower block in red on white look the same, so
        // either is accepted.
        const bool upper = half.character == U'\u2580' && half.foreground == 0xFFFFFF && half.background == 0xFF0000;
        const bool lower = half.character == U'\u2584' && half.foreground == 0xFF0000 && half.background == 0xFFFFFF;
        EXPECT_TRUE(upper || lower) << "U+" << std::hex << uint32_t(half.character) << " " << half.foreground << " "
                                    << half.background;
    }
    // Sixels travel in a device control string (ESC P), kitty graphics in an application command
    // (ESC _ G); both end with ESC \\.
    struct Case {
        const char* term;
        vpc::TerminalPixels pixels;
        const char* start;
        const char* end;
    } cases[] = {
        {"mlterm", vpc::TerminalPixels::Sixels, "\x1bP", "\x1b\\"},
        {"xterm-kitty", vpc::TerminalPixels::Kitty, "\x1b_G", "\x1b\\"},
    };
    for (const Case& c : cases) {
        // Set before Detect and kept until after DrawPixels, since both may depend on the
        // terminal's name.
        TermVariable term(c.term);
        EXPECT_EQ(vpc::TerminalGraphics::Detect(), c.pixels) << c.term;
        vpc::TerminalGraphics graphics;
        graphics.SetPixels(c.pixels);
        std::string out;
        graphics.DrawPixels(frame, area, out);
        EXPECT_TRUE(out.starts_with(c.start)) << c.term << ": " << ::testing::PrintToString(out.substr(0, 16));
        EXPECT_TRUE(out.ends_with(c.end)) << c.term;
        // The frame around the data alone would pass the two checks above; the size shows that
        // there is a picture in it.
        EXPECT_GT(out.size(), 1000u) << c.term;
    }
}

// ---------------------------------------------------------------- input

struct Keystroke {
    // The two halves of a BIOS keystroke, character code and scan code. Decode also uses code -1
    // for an event that is no key, with the event's kind as scan.
    int code, scan;
    bool operator==(const Keystroke&) const = default;
};

// Plays one read from the terminal followed by the timeout: bytes go in, events come out as BIOS
// keystrokes. Unfinished input is settled before it returns, so tests that need a sequence cut by
// a timeout call it once per piece.
std::vector<Keystroke> Decode(vpc::TerminalInput& input, const std::string& bytes) {
    std::vector<Keystroke> keys;
    size_t at = 0;
    vpc::TerminalEvent event;
    auto drain = [&](bool force) {
        while (input.Next(event, force)) {
            // Other events are recorded rather than skipped, so an unexpected mouse report makes
            // the comparison fail.
            if (event.kind != vpc::TerminalEvent::Kind::Key) {
                keys.push_back({-1, int(event.kind)});
                continue;
            }
            uint8_t code, scan;
            if (vpc::TranslateKey(event.key, event.character, event.modifiers, code, scan)) {
                keys.push_back({code, scan});
            }
        }
    };
    while (at < bytes.size()) {
        // Push may take fewer bytes than offered; draining after each call makes room for the
        // rest. The loop relies on at least one byte being taken each time.
        at += input.Push(bytes.data() + at, bytes.size() - at);
        drain(false);
    }
    // Force stands for the timeout: what is still waiting, such as a lone Esc, has to be decided
    // now.
    drain(true);
    return keys;
}

class TerminalKeysTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalKeysTest, SequencesBecomeBiosKeystrokes) {
    // One decoder serves all cases, so bytes left over from one sequence would spoil the next.
    vpc::TerminalInput input(GetParam());
    // A code of -2 stands for no keystroke. The second number of a sequence is 1 plus Shift 1, Alt
    // 2 and Ctrl 4, so ESC [ 1 ; 5 H is Ctrl+Home. Byte 7Fh is Backspace with scan 14, while 08h
    // counts as Ctrl+H and has the scan code of H, 35.
    struct Case {
        const char* bytes;
        Keystroke key;
    } cases[] = {
        {"a", {'a', 30}}, {"Z", {'Z', 44}}, {"7", {'7', 0}}, {" ", {32, 57}}, {"\r", {13, 28}},
        {"\x7f", {8, 14}}, {"\x08", {8, 35}}, {"\t", {9, 15}}, {"\x1b[Z", {0, 15}},
        {"\x03", {3, 46}}, {"\x1a", {26, 44}}, {"\x1c", {-2, -2}},  // Ctrl+\ is no BIOS key
        {"\x1b[A", {0, 72}}, {"\x1b[B", {0, 80}}, {"\x1b[D", {0, 75}}, {"\x1b[C", {0, 77}},
        {"\x1bOA", {0, 72}}, {"\x1b[H", {0, 71}}, {"\x1b[F", {0, 79}}, {"\x1bOH", {0, 71}},
        {"\x1b[1~", {0, 71}}, {"\x1b[4~", {0, 79}}, {"\x1b[7~", {0, 71}}, {"\x1b[8~", {0, 79}},
        {"\x1b[5~", {0, 73}}, {"\x1b[6~", {0, 81}}, {"\x1b[2~", {0, 82}}, {"\x1b[3~", {0, 83}},
        {"\x1b[1;5H", {0, 119}}, {"\x1b[1;5D", {0, 115}}, {"\x1b[5;5~", {0, 132}},
        {"\x1bOP", {0, 59}}, {"\x1bOS", {0, 62}}, {"\x1b[11~", {0, 59}}, {"\x1b[15~", {0, 63}},
        {"\x1b[21~", {0, 68}}, {"\x1b[23~", {0, 133}}, {"\x1b[24~", {0, 134}},
        {"\x1b[[A", {0, 59}}, {"\x1b[[E", {0, 63}},  // the Linux console's F1, F5
        {"\x1b[1;2P", {0, 84}}, {"\x1b[21;2~", {0, 93}}, {"\x1b[24;5~", {0, 138}},
        {"\x1bx", {0, 45}}, {"\x1b" "a", {0, 30}}, {"\x1b" "1", {0, 120}},
        {"\xc5\x91", {0x93, 0}}, {"\xc5\xb1", {0x96, 0}}, {"\xc5\x90", {0x99, 0}}, {"\xc3\x81", {0x8F, 0}},
        {"\xc3\xa9", {0x82, 0}},
    };
    for (const Case& c : cases) {
        std::vector<Keystroke> got = Decode(input, c.bytes);
        std::vector<Keystroke> want;
        if (c.key.code != -2) want.push_back(c.key);
        // The -9 only fills the message when nothing was decoded.
        EXPECT_EQ(got, want) << "sequence " << ::testing::PrintToString(std::string(c.bytes)) << " gave "
                             << (got.empty() ? -9 : got[0].code) << "," << (got.empty() ? -9 : got[0].scan);
    }
    // Every bookmark chord: Ctrl+F1..F10 store, Alt+F1..F10 recall.
    const char* fkeys[10] = {"1;%dP", "1;%dQ", "1;%dR", "1;%dS", "15;%d~", "17;%d~", "18;%d~", "19;%d~", "20;%d~", "21;%d~"};
    // Modifier 5 is Ctrl and 3 is Alt, by the same sum of 1 + 4 and 1 + 2.
    for (int modifier : {5, 3}) {
        for (int n = 0; n < 10; ++n) {
            char sequence[24] = "\x1b[";
            // Writes behind the ESC [ already in the buffer, hence the offset of 2 and the size
            // reduced by as much.
            std::snprintf(sequence + 2, sizeof sequence - 2, fkeys[n], modifier);
            // Scan codes run on from F1: Ctrl+F5 is 94 + 4 = 98 and Alt+F10 is 104 + 9 = 113.
            int scan = (modifier == 5 ? 94 : 104) + n;
            EXPECT_EQ(Decode(input, sequence), (std::vector<Keystroke>{{0, scan}})) << sequence + 1;
        }
    }
}

TEST_P(TerminalKeysTest, ALoneEscapeWaitsForTheTimeout) {
    vpc::TerminalInput input(GetParam());
    vpc::TerminalEvent event;
    input.Push("\x1b", 1);
    EXPECT_FALSE(input.Next(event));  // maybe the start of a sequence
    EXPECT_TRUE(input.Waiting());
    ASSERT_TRUE(input.Next(event, true));
    EXPECT_EQ(event.key, vpc::HostKey::Escape);
    EXPECT_FALSE(input.Waiting());
    // Two keys in one read: both arrive, in order.
    EXPECT_EQ(Decode(input, "\x1b[Aq"), (std::vector<Keystroke>{{0, 72}, {'q', 16}}));
}

// libtermkey 0.22 crashes on a CSI sequence with intermediate bytes or a
// number beyond int: such sequences never reach it, however they start
// (ESC [, or 9Bh where it is no part of a character), and the keys after them
// still arrive.
TEST_P(TerminalKeysTest, SequencesTheDecoderCannotTakeAreDropped) {
    vpc::TerminalInput input(GetParam());
    // Each inner list holds the reads of one case, with a timeout after each. Literals such as
    // \\x9b are split from the text after them because a hex escape would swallow the following
    // hex digits.
    const std::vector<std::vector<std::string>> cases = {
        {"\x1b[1.A"},
        {"\x1b[77777777777u"},
        {"\x9b" "777/7A"},
        {"\xc3\x9b"},  // 9Bh continuing a character: U+00DB
        // A character cut short and taken after the timeout, then a stray
        // continuation byte and 9Bh: the 9Bh starts a sequence again.
        {"\xe2", "\xad\x9b" "777/77777A\x00"},
        {"\xf8", "\x9b/A"},
        // CSI M: an X10 mouse report, whose three bytes are no sequence;
        // cut short, the bytes after the timeout are read anew.
        {"\x1b[M\x1b\xe2\x9b\x9b$P"},
        {"\x1b[M\x20", "\x9b$P"},
        {"\x1b[<M\x1b[!E"},  // with an initial byte no X10 report
        // A sequence broken off is dropped unseen: the character it cut
        // into is still being read, and takes the 9Bh after it.
        {"\xd5\x1b[\x9b" "M\x9b$P"},
        // CSI ; ; : M has two numbers to termkey: an X10 report.
        {"\x9b;;:M\x1b[M\x9b$P"},
        // Control strings are no keys, whatever they hold, up to ST (9Ch or
        // ESC \\); one not ended is over after the timeout.
        {"\x9d\x9bM\x9c\x9b$P"},
        {"\x1b]0;\x9b$P\x1b\\"},
        {"\x1bP\x1b[M\x9b", "$P"},
        {"\x90" "abc"},
    };
    for (const auto& reads : cases) {
        // What the damaged input itself yields is left open; the test is that the next key comes
        // through alone and nothing stays pending.
        for (const std::string& bytes : reads) Decode(input, bytes);
        EXPECT_EQ(Decode(input, "q"), (std::vector<Keystroke>{{'q', 16}})) << ::testing::PrintToString(reads);
        EXPECT_FALSE(input.Waiting());
    }
}

// Runs each TerminalKeysTest under three terminal names, so the same bytes must mean the same keys
// whichever one the decoder is given.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest, ::testing::Values("xterm-256color", "tmux-256color", "linux"));

TEST(TerminalMouseTest, SgrReports) {
    using Kind = vpc::TerminalEvent::Kind;
    // The wire numbers buttons left 0, middle 1, right 2, but events have right as 1 and middle as
    // 2. To the button are added 4 for Shift and 32 for motion, while 64 and 65 are the wheel. A
    // final M is a press, m a release, and cells count from 1.
    struct Case {
        const char* bytes;
        Kind kind;
        int button, column, row;
    } cases[] = {
        {"\x1b[<0;10;5M", Kind::MousePress, 0, 10, 5},
        {"\x1b[<0;10;5m", Kind::MouseRelease, 0, 10, 5},
        {"\x1b[<2;1;1M", Kind::MousePress, 1, 1, 1},
        {"\x1b[<2;200;60m", Kind::MouseRelease, 1, 200, 60},
        {"\x1b[<1;3;4M", Kind::MousePress, 2, 3, 4},
        {"\x1b[<32;11;5M", Kind::MouseMove, 0, 11, 5},   // drag with the left button
        {"\x1b[<35;12;6M", Kind::MouseMove, 0, 12, 6},   // motion, no button
        {"\x1b[<64;7;8M", Kind::WheelUp, 0, 7, 8},
        {"\x1b[<65;7;8M", Kind::WheelDown, 0, 7, 8},
        {"\x1b[<4;10;5M", Kind::MousePress, 0, 10, 5},   // with Shift held
    };
    for (const char* term : {"xterm-256color", "tmux-256color", "linux"}) {
        vpc::TerminalInput input(term);
        for (const Case& c : cases) {
            input.Push(c.bytes, std::strlen(c.bytes));
            vpc::TerminalEvent event;
            // The message starts at the second byte, which keeps the raw Esc out of the test's
            // output.
            ASSERT_TRUE(input.Next(event, true)) << term << " " << c.bytes + 1;
            EXPECT_EQ(event.kind, c.kind) << term << " " << c.bytes + 1;
            EXPECT_EQ(event.column, c.column) << c.bytes + 1;
            EXPECT_EQ(event.row, c.row) << c.bytes + 1;
            // Moves and wheel turns carry no button worth checking; the 0 in their rows is only a
            // filler.
            if (c.kind == Kind::MousePress || c.kind == Kind::MouseRelease) {
                EXPECT_EQ(event.button, c.button) << c.bytes + 1;
            }
            EXPECT_FALSE(input.Next(event, true)) << "one event per report: " << c.bytes + 1;
        }
    }
}

}  // namespace

// Ctrl+Shift+C, where the terminal tells it from Ctrl+C (CSI u, xterm's
// modifyOtherKeys), is the copy; OSC 52 takes it to the terminal's clipboard.
TEST_F(PlatformTest, CtrlShiftCCopiesThroughOsc52) {
    // The text goes out as base64 of its UTF-8 bytes: C5 90 0A is xZAK. An empty text still gives
    // a complete sequence, with nothing between the last semicolon and the end.
    EXPECT_EQ(vpc::ClipboardSequence("Ő\n"), "\x1b]52;c;xZAK\x1b\\");
    EXPECT_EQ(vpc::ClipboardSequence("ab"), "\x1b]52;c;YWI=\x1b\\");
    EXPECT_EQ(vpc::ClipboardSequence(""), "\x1b]52;c;\x1b\\");
    // The same chord in two encodings: 99 is c and 67 is C, and the modifier 6 is 1 + Shift 1 +
    // Ctrl 4.
    for (const char* bytes : {"\x1b[99;6u", "\x1b[27;6;67~"}) {
        vpc::TerminalInput input("xterm-256color");
        // Clears the previous round's clipboard and keys, so the second encoding can't pass on the
        // first one's result.
        vpc::ResetMachine();
        uint8_t* cells = vpc::TextMemory(0xB800);
        cells[0] = 0x93;  // ô, the magazine's ő
        input.Push(bytes, std::strlen(bytes));
        vpc::TerminalEvent event;
        int keys = 0;
        while (input.Next(event, true)) {
            ++keys;
            if (event.kind == vpc::TerminalEvent::Kind::Key) vpc::HostKeyPress(event.key, event.character, event.modifiers);
        }
        EXPECT_EQ(keys, 1) << bytes + 1;
        // One character and one line end out of 2000 cells: blanks at the end of the row and the
        // empty rows below are not copied.
        EXPECT_EQ(vpc::TheMachine().screenText.clipboard, "ő\n") << bytes + 1;
        EXPECT_FALSE(vpc::KeyPressed()) << "the program never sees the copy key";
    }
}

namespace {

// Terminals without SGR mouse mode: X10 reports (CSI M and three bytes, each
// 32 + the value) and urxvt's (CSI code ; column ; row M, the code + 32). A
// release says no button: it lets go of every one.
TEST(TerminalMouseTest, X10AndUrxvtReports) {
    using Kind = vpc::TerminalEvent::Kind;
    // In ESC [ M * % the byte before the star is a space, so the code is 32 - 32 = 0, the column
    // 42 - 32 = 10 and the row 37 - 32 = 5. Code 3 is the release, given as button -1. In urxvt's
    // form only the code is shifted: 34 is 2, the right button, while 200 and 60 are plain
    // numbers.
    struct Case {
        std::string bytes;
        Kind kind;
        int button, column, row;
    } cases[] = {
        {"\x1b[M *%", Kind::MousePress, 0, 10, 5},
        {"\x1b[M#*%", Kind::MouseRelease, -1, 10, 5},
        {"\x1b[M\"!!", Kind::MousePress, 1, 1, 1},
        {"\x1b[M#!!", Kind::MouseRelease, -1, 1, 1},
        {"\x1b[M@+%", Kind::MouseMove, 0, 11, 5},  // drag with the left button
        {"\x1b[MC,&", Kind::MouseMove, 0, 12, 6},  // motion, no button
        {"\x1b[M`''", Kind::WheelUp, 0, 7, 7},
        {"\x1b[32;10;5M", Kind::MousePress, 0, 10, 5},
        {"\x1b[35;10;5M", Kind::MouseRelease, -1, 10, 5},
        {"\x1b[34;200;60M", Kind::MousePress, 1, 200, 60},
        {"\x1b[35;200;60M", Kind::MouseRelease, -1, 200, 60},
        {"\x1b[67;12;6M", Kind::MouseMove, 0, 12, 6},
        {"\x1b[96;7;8M", Kind::WheelUp, 0, 7, 8},
    };
    // The decoder is kept through all cases, which mixes both report forms in one stream and shows
    // that neither needs to be chosen beforehand.
    for (const char* term : {"xterm-256color", "tmux-256color", "linux"}) {
        vpc::TerminalInput input(term);
        for (const Case& c : cases) {
            input.Push(c.bytes.data(), c.bytes.size());
            vpc::TerminalEvent event;
            ASSERT_TRUE(input.Next(event, true)) << term << " " << c.bytes.substr(1);
            EXPECT_EQ(event.kind, c.kind) << term << " " << c.bytes.substr(1);
            EXPECT_EQ(event.column, c.column) << c.bytes.substr(1);
            EXPECT_EQ(event.row, c.row) << c.bytes.substr(1);
            if (c.kind == Kind::MousePress || c.kind == Kind::MouseRelease) {
                EXPECT_EQ(event.button, c.button) << c.bytes.substr(1);
            }
            EXPECT_FALSE(input.Next(event, true)) << "one event per report: " << c.bytes.substr(1);
        }
    }
}

}  // namespace
