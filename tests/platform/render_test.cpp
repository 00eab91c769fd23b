// How the screen is shown (RenderScreen), written out (WritePng, WriteDump)
// and compared (snapshots).
#include <cstdio>
#include <cstring>

#include "tests/platform/platform_fixture.h"
#include "platform/render.h"
#include "tests/support/png_files.h"

namespace {

using vpc::Frame;

// Colour of text colour c: through the attribute controller's default
// palette registers to a DAC entry.
constexpr uint8_t kTextDacEntry[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Packs a colour as frames hold it: opaque alpha on top, then red, green and blue. Rgb(4, 130,
// 255) is FF0482FFh.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// Rows lie one after another without padding. There is no bounds check, so x and y must be inside
// the frame.
uint32_t At(const Frame& f, int x, int y) { return f.pixels[size_t(y) * f.width + x]; }

// Gives each test text mode with a known colour behind each text colour, so one pixel tells which
// colour was chosen. The setters write straight into the machine's font and text memory, and
// Render draws the result from scratch.
class RenderTest : public ScratchDirTest {
protected:
    // The base call comes first because it resets the machine, which would undo the settings made
    // here.
    void SetUp() override {
        ScratchDirTest::SetUp();
        vpc::SetVideoMode(vpc::kModeText);
        // Distinct DAC colours for every text colour: entry of colour c = (c, 63 - c, 4c mod 64).
        for (int c = 0; c < 16; ++c) vpc::SetDac(kTextDacEntry[c], uint8_t(c), uint8_t(63 - c), uint8_t(4 * c % 64));
        vpc::SetCursorShape(0x20, 0);  // no cursor unless a test wants one
        // Frame 0 lies in the visible half of both the character and the cursor blink.
        vpc::TheMachine().frameCount = 0;
    }
    // Repeats the formula SetUp loads into the DAC, so the two must change together. Colour 14 is
    // DAC (14, 49, 56) before expansion.
    static uint32_t TextColour(int c) {
        return Rgb(vpc::ExpandDac(uint8_t(c)), vpc::ExpandDac(uint8_t(63 - c)), vpc::ExpandDac(uint8_t(4 * c % 64)));
    }
    // A glyph is 16 bytes, one for each row with bit 7 leftmost; here all 16 rows get the same
    // dots.
    static void SetGlyph(uint8_t code, uint8_t rowBits) {
        std::memset(vpc::TheMachine().video.font + code * 16, rowBits, 16);
    }
    // A cell is two bytes, character then attribute, 80 cells to a row: column 3 of row 2 starts
    // at byte 326. Attribute 1Eh means foreground 14 on background 1, and bit 7 makes the
    // character blink.
    static void SetCell(int column, int row, uint8_t code, uint8_t attribute) {
        uint8_t* cell = vpc::TextMemory(0xB800) + (row * 80 + column) * 2;
        cell[0] = code, cell[1] = attribute;
    }
    static Frame Render() {
        Frame f;
        vpc::RenderScreen(f);
        return f;
    }
};

// The expected values repeat the top two of the six bits at the bottom: 32 becomes 128 + 2 = 130,
// and 63 reaches the full 255 where a plain shift would stop at 252.
TEST_F(RenderTest, DacValuesExpandToEightBits) {
    EXPECT_EQ(vpc::ExpandDac(0), 0);
    EXPECT_EQ(vpc::ExpandDac(1), 4);
    EXPECT_EQ(vpc::ExpandDac(32), 130);
    EXPECT_EQ(vpc::ExpandDac(63), 255);
}

TEST_F(RenderTest, IndexedConversionMatchesThePalette) {
    // Long runs take the two-pixel table, which must follow palette changes.
    std::vector<uint8_t> indices(64001);
    // Neighbouring indices differ, by 37 or at multiples of 300 by 38, so two pixels written in
    // swapped order would be noticed.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i * 37 + i / 300);
    uint32_t palette[256];
    for (int round = 0; round < 2; ++round) {
        // Entry 2 is 000202h in the first round and 020202h in the second. All entries but 0
        // change, so a pair table kept from the first round gives wrong pixels.
        for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | uint32_t(i * (round ? 65793 : 257));
        // The counts are odd, which leaves a single pixel over after the pairs, and 7 stands for
        // the short runs.
        for (int count : {64001, 20003, 7}) {
            std::vector<uint32_t> out(size_t(count), 0);
            vpc::ConvertIndexed(indices.data(), count, palette, out.data());
            int wrong = 0;
            for (int i = 0; i < count; ++i) wrong += out[i] != palette[indices[i]];
            EXPECT_EQ(wrong, 0) << "round " << round << " count " << count;
        }
    }
}

// A cell is nine dots wide but a glyph has only eight. For codes C0h to DFh the ninth dot repeats
// the eighth, so that line graphics join up; for others it is background. The cases sit on both
// sides of each end of that range.
TEST_F(RenderTest, GlyphBitsAndTheNinthColumn) {
    struct Case {
        uint8_t code;
        bool ninthCopies;
    } cases[] = {{0x41, false}, {0xBF, false}, {0xC0, true}, {0xC4, true}, {0xDF, true}, {0xE0, false}};
    for (const Case& c : cases) {
        SetGlyph(c.code, 0x81);  // leftmost and rightmost dots
        SetCell(3, 2, c.code, 0x1E);
        Frame f = Render();
        ASSERT_EQ(f.width, 720);
        ASSERT_EQ(f.height, 400);
        int x0 = 3 * 9, y0 = 2 * 16;
        for (int y = y0; y < y0 + 16; ++y) {
            EXPECT_EQ(At(f, x0, y), TextColour(14)) << int(c.code);
            for (int x = 1; x < 7; ++x) EXPECT_EQ(At(f, x0 + x, y), TextColour(1));
            EXPECT_EQ(At(f, x0 + 7, y), TextColour(14));
            EXPECT_EQ(At(f, x0 + 8, y), c.ninthCopies ? TextColour(14) : TextColour(1)) << int(c.code);
        }
    }
    // A line graphic whose 8th dot is clear keeps the background in the 9th.
    SetGlyph(0xC4, 0x80);
    // The loop left code E0h in this cell, so the line graphic has to be put back.
    SetCell(3, 2, 0xC4, 0x1E);
    EXPECT_EQ(At(Render(), 3 * 9 + 8, 2 * 16), TextColour(1));
}

TEST_F(RenderTest, AttributesPickColoursThroughThePaletteRegisters) {
    // A full glyph shows nothing but foreground and an empty one nothing but background, so one
    // dot inside a cell is enough to check its colour.
    SetGlyph(0xDB, 0xFF);
    SetGlyph(' ', 0x00);
    for (int c = 0; c < 16; ++c) SetCell(c, 0, 0xDB, uint8_t(c));
    for (int b = 0; b < 8; ++b) SetCell(b, 1, ' ', uint8_t(b << 4));
    // Bit 7 blinks; it never makes the background bright.
    SetCell(0, 2, ' ', 0xF0);
    Frame f = Render();
    // Colour 6 goes to DAC entry 20 and colours 8 to 15 to entries 56 to 63, so using the
    // attribute directly as a DAC index would fail here.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(At(f, c * 9 + 4, 8), TextColour(c)) << c;
    for (int b = 0; b < 8; ++b) EXPECT_EQ(At(f, b * 9 + 4, 16 + 8), TextColour(b)) << b;
    // Attribute F0h has 15 in its upper half; without the blink bit 7 is left.
    EXPECT_EQ(At(f, 4, 32 + 8), TextColour(7));
}

// Blinking characters show for 16 frames and vanish for 16: frame 15 is still in the first visible
// half, and frame 48 starts the second hidden one. The steady cell beside it must not follow.
TEST_F(RenderTest, BlinkingCharactersFollowTheFrameCount) {
    SetGlyph(0xDB, 0xFF);
    SetCell(0, 0, 0xDB, 0x8C);  // blinking red on black
    SetCell(1, 0, 0xDB, 0x0C);
    struct Case {
        uint64_t frame;
        bool shown;
    } cases[] = {{0, true}, {15, true}, {16, false}, {31, false}, {32, true}, {48, false}};
    for (const Case& c : cases) {
        vpc::TheMachine().frameCount = c.frame;
        Frame f = Render();
        // While hidden, the character leaves its background, black here.
        EXPECT_EQ(At(f, 4, 8), c.shown ? TextColour(12) : TextColour(0)) << c.frame;
        EXPECT_EQ(At(f, 9 + 4, 8), TextColour(12)) << c.frame;
    }
}

TEST_F(RenderTest, CursorShapeBlinkAndHideBit) {
    SetGlyph(' ', 0x00);
    SetCell(5, 3, ' ', 0x1E);
    // Row comes first here, column first in SetCell; both mean column 5 of row 3.
    vpc::SetCursorPosition(3, 5);
    // Start and end are rows within the 16-row cell, both included, and the cursor takes the
    // cell's foreground colour.
    vpc::SetCursorShape(13, 14);
    int x0 = 5 * 9, y0 = 3 * 16;
    Frame f = Render();
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(At(f, x0 + x, y0 + 12), TextColour(1));
        EXPECT_EQ(At(f, x0 + x, y0 + 13), TextColour(14));
        EXPECT_EQ(At(f, x0 + x, y0 + 14), TextColour(14));
        EXPECT_EQ(At(f, x0 + x, y0 + 15), TextColour(1));
    }
    // The cursor changes every 8 frames, twice as fast as blinking characters, so it is back at
    // frame 16.
    vpc::TheMachine().frameCount = 8;  // the off half of the cursor's blink
    EXPECT_EQ(At(Render(), x0, y0 + 13), TextColour(1));
    vpc::TheMachine().frameCount = 16;
    EXPECT_EQ(At(Render(), x0, y0 + 13), TextColour(14));
    vpc::SetCursorShape(0x20 | 13, 14);  // bit 5 hides it
    EXPECT_EQ(At(Render(), x0, y0 + 13), TextColour(1));
    vpc::SetCursorShape(14, 13);  // start after end shows none on VGA
    EXPECT_EQ(At(Render(), x0, y0 + 13), TextColour(1));
    // Rows 0 to 15 fill the whole cell. The frame count is still 16, a visible phase.
    vpc::SetCursorShape(0, 15);
    EXPECT_EQ(At(Render(), x0, y0), TextColour(14));
}

// A sleeping backend wakes for the next change of a blinking screen: the
// cursor's phase (8 frames) or the blinking characters' (16), never for a
// screen that does not blink.
TEST_F(RenderTest, NextBlinkFrameIsTheNextPhaseOfWhatBlinks) {
    EXPECT_EQ(vpc::NextBlinkFrame(5), vpc::kNoBlink);
    EXPECT_FALSE(vpc::ScreenBlinks());
    SetCell(0, 0, 'A', 0x8C);
    EXPECT_TRUE(vpc::ScreenBlinks());
    struct Case {
        uint64_t frame, characters, cursor;
    } cases[] = {{0, 16, 8}, {7, 16, 8}, {8, 16, 16}, {15, 16, 16}, {16, 32, 24}, {100, 112, 104}};
    for (const Case& c : cases) EXPECT_EQ(vpc::NextBlinkFrame(c.frame), c.characters) << c.frame;
    vpc::SetCursorPosition(3, 5);
    vpc::SetCursorShape(13, 14);
    for (const Case& c : cases) EXPECT_EQ(vpc::NextBlinkFrame(c.frame), c.cursor) << c.frame;
    SetCell(0, 0, 'A', 0x0C);
    EXPECT_EQ(vpc::NextBlinkFrame(9), 16u);
    vpc::SetCursorShape(0x20 | 13, 14);
    EXPECT_EQ(vpc::NextBlinkFrame(9), vpc::kNoBlink);
    ASSERT_EQ(vpc::VbeSetMode(0x100), vpc::kVbeOk);
    EXPECT_EQ(vpc::NextBlinkFrame(9), vpc::kNoBlink);
}

TEST_F(RenderTest, MousePointerIsAnInvertedCellOverlay) {
    SetGlyph('A', 0x81);
    SetCell(17, 5, 'A', 0x9E);  // blinking yellow on blue
    vpc::Machine& m = vpc::TheMachine();
    // The position is (139, 47); dividing both by 8 gives column 17, row 5. The offsets 3 and 7
    // check that any point in the cell selects it.
    m.mouse.x = 17 * 8 + 3, m.mouse.y = 5 * 8 + 7;  // virtual 640x200, 8x8 per cell
    m.mouse.showCounter = -1;
    Frame hidden = Render();
    EXPECT_EQ(At(hidden, 17 * 9, 5 * 16), TextColour(14));
    m.mouse.showCounter = 0;
    Frame shown = Render();
    // Screen mask 77h, cursor mask 77h: colours swapped, blink and bright dropped.
    EXPECT_EQ(At(shown, 17 * 9, 5 * 16), TextColour(1));
    // 9Eh AND 77h is 16h, and XOR 77h makes that 61h: foreground 1 on background 6. This dot is
    // clear in the glyph, so it shows the 6.
    EXPECT_EQ(At(shown, 17 * 9 + 1, 5 * 16), TextColour(6));
    EXPECT_EQ(At(shown, 16 * 9, 5 * 16), At(hidden, 16 * 9, 5 * 16));
    // An overlay only: the program's cells stay as written.
    const uint8_t* cell = vpc::TextMemory(0xB800) + (5 * 80 + 17) * 2;
    EXPECT_EQ(cell[0], 'A');
    EXPECT_EQ(cell[1], 0x9E);
}

TEST_F(RenderTest, Mode13hShowsTheFirst64000Bytes) {
    vpc::SetVideoMode(vpc::kMode320x200);
    vpc::SetDac(7, 1, 32, 63);
    // Byte 63999, the last one on screen.
    vpc::VideoMemory()[320 * 199 + 319] = 7;
    vpc::VideoMemory()[64000] = 7;  // beyond the screen
    Frame f = Render();
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 200);
    EXPECT_EQ(At(f, 319, 199), Rgb(4, 130, 255));
}

TEST_F(RenderTest, VesaModesShowFromTheDisplayStart) {
    ASSERT_EQ(vpc::VbeSetMode(0x100), vpc::kVbeOk);
    vpc::SetDac(9, 63, 0, 0);
    vpc::VideoMemory()[400 * 640 + 5] = 9;  // page 1, top row
    Frame f = Render();
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 400);
    EXPECT_NE(At(f, 5, 0), Rgb(255, 0, 0));
    vpc::VbeSetDisplayStart(0, 400);
    EXPECT_EQ(At(Render(), 5, 0), Rgb(255, 0, 0));

    ASSERT_EQ(vpc::VbeSetMode(0x101), vpc::kVbeOk);
    vpc::SetDac(9, 63, 0, 0);
    vpc::VideoMemory()[479 * 640 + 639] = 9;
    f = Render();
    ASSERT_EQ(f.height, 480);
    EXPECT_EQ(At(f, 639, 479), Rgb(255, 0, 0));
    // A display start near the end of the card shows black past its end.
    vpc::VbeSetDisplayStart(0, 1630);
    f = Render();
    EXPECT_EQ(At(f, 0, 479), Rgb(0, 0, 0));
}

// A file that can't be opened reads as empty, so a missing dump fails the comparison that follows.
std::string ReadAll(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (!file) return bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// Builds the expected first 781 bytes: 8 of signature, the kind (0 text, 1 graphics), width and
// height with the low byte first, and 768 DAC values as stored, not expanded. The DAC is read from
// the machine at the time of the call, so call it before the palette changes again.
std::string DumpHeader(uint8_t kind, int width, int height) {
    std::string h = "VPCDUMP1";
    h += char(kind);
    h += char(width & 0xFF), h += char(width >> 8);
    h += char(height & 0xFF), h += char(height >> 8);
    const vpc::VideoState& v = vpc::TheMachine().video;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) h += char(v.dac[i][c]);
    return h;
}

TEST_F(RenderTest, TextDumpIsTheCellsAsWritten) {
    SetCell(0, 0, 0x93, 0x9E);
    SetCell(79, 24, 'z', 0x07);
    vpc::TheMachine().mouse.showCounter = 0;  // overlays are not part of a dump
    ASSERT_TRUE(vpc::WriteDump("text.dump"));
    std::string expected = DumpHeader(0, 80, 25);
    // 80 x 25 cells of two bytes are 4000 bytes.
    expected.append(reinterpret_cast<const char*>(vpc::TextMemory(0xB800)), 4000);
    std::string bytes = ReadAll("text.dump");
    EXPECT_EQ(bytes.size(), 8u + 1 + 4 + 768 + 4000);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(uint8_t(bytes[8 + 1 + 4 + 768]), 0x93);
    EXPECT_EQ(uint8_t(bytes[8 + 1 + 4 + 768 + 1]), 0x9E);
}

TEST_F(RenderTest, GraphicsDumpIsTheDisplayedIndices) {
    vpc::SetVideoMode(vpc::kMode320x200);
    for (int i = 0; i < 64000; ++i) vpc::VideoMemory()[i] = uint8_t(i * 7);
    ASSERT_TRUE(vpc::WriteDump("mode13.dump"));
    std::string expected = DumpHeader(1, 320, 200);
    expected.append(reinterpret_cast<const char*>(vpc::VideoMemory()), 64000);
    EXPECT_EQ(ReadAll("mode13.dump"), expected);

    ASSERT_EQ(vpc::VbeSetMode(0x101), vpc::kVbeOk);
    // Each line is filled with its own number modulo 256, so a single byte tells which line was
    // dumped.
    for (int i = 0; i < 640 * 960; ++i) vpc::VideoMemory()[i] = uint8_t(i / 640);
    vpc::VbeSetDisplayStart(0, 100);
    ASSERT_TRUE(vpc::WriteDump("vesa.dump"));
    std::string bytes = ReadAll("vesa.dump");
    ASSERT_EQ(bytes.size(), 8u + 1 + 4 + 768 + 640 * 480);
    EXPECT_EQ(bytes.substr(0, 781), DumpHeader(1, 640, 480));
    EXPECT_EQ(uint8_t(bytes[781]), 100);                  // first shown line is 100
    // The last shown line is 579, stored as 579 - 512 = 67.
    EXPECT_EQ(uint8_t(bytes[781 + 640 * 479]), 100 + 479 - 256 * 2);
}

// Both writers must report the failure through their result; the fresh scratch directory has no
// such subdirectory.
TEST_F(RenderTest, DumpToAnUnwritablePathFails) {
    EXPECT_FALSE(vpc::WriteDump("no-such-dir/x.dump"));
    Frame f = Render();
    EXPECT_FALSE(vpc::WritePng("no-such-dir/x.png", f));
}

bool ReadPng(const std::string& path, Frame& out) {
    return bm14::test::ReadPngArgb(path, out.width, out.height, out.pixels);
}

TEST_F(RenderTest, PngHoldsTheRenderedPixels) {
    SetGlyph('A', 0xA5);
    // Attributes 0 to 79 take in all 16 foregrounds and backgrounds 0 to 4, and stay below the
    // blink bit.
    for (int i = 0; i < 80; ++i) SetCell(i, i % 25, 'A', uint8_t(i));
    Frame f = Render();
    ASSERT_TRUE(vpc::WritePng("screen.png", f));
    Frame back;
    ASSERT_TRUE(ReadPng("screen.png", back));
    EXPECT_EQ(back.width, 720);
    EXPECT_EQ(back.height, 400);
    EXPECT_TRUE(back.pixels == f.pixels);
}

TEST_F(RenderTest, UpdatesRedrawWhatChangedAndMatchAFullRender) {
    SetGlyph('A', 0x3C);
    SetCell(10, 10, 'A', 0x87);
    vpc::SetCursorPosition(20, 30);
    vpc::SetCursorShape(13, 14);
    vpc::Frame kept;
    vpc::ScreenCache cache;
    vpc::ScreenRect first = vpc::RenderScreenUpdate(kept, cache);
    EXPECT_EQ(first.width, 720);  // the first picture is drawn whole
    vpc::Machine& m = vpc::TheMachine();
    struct Step {
        const char* what;
        void (*change)(vpc::Machine&);
        int left, top, right, bottom;  // cells expected inside the changed part
    } steps[] = {
        {"nothing", [](vpc::Machine&) {}, -1, -1, -1, -1},
        {"a cell", [](vpc::Machine&) { SetCell(79, 24, 'A', 0x1F); }, 79, 24, 79, 24},
        {"cursor blink", [](vpc::Machine& mm) { mm.frameCount = 8; }, 30, 20, 30, 20},
        {"character blink", [](vpc::Machine& mm) { mm.frameCount = 16; }, 10, 10, 30, 20},
        {"pointer", [](vpc::Machine& mm) { mm.mouse.showCounter = 0, mm.mouse.x = 0, mm.mouse.y = 0; }, 0, 0, 0, 0},
        {"font", [](vpc::Machine& mm) { mm.video.font['A' * 16 + 3] ^= 0xFF; }, 0, 0, 79, 24},
        {"palette", [](vpc::Machine&) { vpc::SetDac(7, 1, 1, 1); }, 0, 0, 79, 24},
    };
    for (const Step& step : steps) {
        step.change(m);
        vpc::ScreenRect dirty = vpc::RenderScreenUpdate(kept, cache);
        vpc::Frame full;
        vpc::RenderScreen(full);
        EXPECT_TRUE(kept.pixels == full.pixels) << step.what;
        if (step.left < 0) {
            EXPECT_EQ(dirty.width * dirty.height, 0) << step.what;
            continue;
        }
        EXPECT_LE(dirty.x, step.left * 9) << step.what;
        EXPECT_LE(dirty.y, step.top * 16) << step.what;
        EXPECT_GE(dirty.x + dirty.width, (step.right + 1) * 9) << step.what;
        EXPECT_GE(dirty.y + dirty.height, (step.bottom + 1) * 16) << step.what;
    }
    // A graphics mode is drawn whole the first time, then by the rows that
    // differ from the last frame drawn (a page flip too) or show a palette
    // entry that changed; the whole frame again after a change of many.
    vpc::SetVideoMode(vpc::kMode320x200);
    vpc::ScreenRect dirty = vpc::RenderScreenUpdate(kept, cache);
    EXPECT_EQ(dirty.width, 320);
    EXPECT_EQ(dirty.height, 200);
    struct GraphicsStep {
        const char* what;
        void (*change)();
        int top, height;  // the rows expected changed; height 0 for none
    } graphicsSteps[] = {
        {"nothing", [] {}, 0, 0},
        {"two rows", [] { vpc::VideoMemory()[320 * 7 + 3] = 9, vpc::VideoMemory()[320 * 12] = 9; }, 7, 6},
        {"a palette entry", [] { vpc::SetDac(9, 63, 0, 0); }, 7, 6},
        {"an entry no pixel shows", [] { vpc::SetDac(77, 63, 0, 0); }, 0, 0},
        {"many palette entries", [] {
             for (int i = 100; i < 120; ++i) vpc::SetDac(uint8_t(i), 1, 2, 3);
         }, 0, 200},
        {"VESA mode", [] { vpc::VbeSetMode(0x100); }, 0, 400},
        {"page flip", [] {
             uint8_t* memory = vpc::VideoMemory();
             vpc::VbeSetWindow(3);  // reach page 1 as a program would
             std::memcpy(memory + 640 * 400, memory, 640 * 400);
             memory[640 * 400 + 640 * 250 + 5] = 3;
             vpc::VbeSetDisplayStart(0, 400);
         }, 250, 1},
    };
    for (const GraphicsStep& step : graphicsSteps) {
        step.change();
        dirty = vpc::RenderScreenUpdate(kept, cache);
        vpc::Frame full;
        vpc::RenderScreen(full);
        EXPECT_TRUE(kept.pixels == full.pixels) << step.what;
        EXPECT_EQ(dirty.height, step.height) << step.what;
        if (step.height > 0) {
            EXPECT_EQ(dirty.y, step.top) << step.what;
        }
    }
}

// What a window that looks the colours up on its GPU is handed: every row
// the first time and after a change of size, then the band from the first
// row that differs to the last; the palette only when it changed. The cache
// always holds the displayed indices.
TEST_F(RenderTest, IndexedUpdatesHandOnTheRowsThatChanged) {
    vpc::SetVideoMode(vpc::kMode320x200);
    vpc::IndexCache cache;
    struct Step {
        const char* what;
        void (*change)();
        int top, rows;  // the band expected
        bool palette;
    } steps[] = {
        {"first", [] {}, 0, 200, true},
        {"nothing", [] {}, 0, 0, false},
        {"two rows", [] { vpc::VideoMemory()[320 * 7 + 319] = 9, vpc::VideoMemory()[320 * 12] = 9; }, 7, 6, false},
        {"a palette entry", [] { vpc::SetDac(9, 63, 0, 0); }, 0, 0, true},
        {"VESA mode", [] { vpc::VbeSetMode(0x100); }, 0, 400, true},
        {"a scroll", [] {
             uint8_t* memory = vpc::VideoMemory();
             for (int y = 8; y < 328; ++y) memory[y * 640 + 100 + y % 7] = uint8_t(y);
         }, 8, 320, false},
        {"page flip", [] {
             uint8_t* memory = vpc::VideoMemory();
             vpc::VbeSetWindow(3);
             std::memcpy(memory + 640 * 400, memory, 640 * 400);
             memory[640 * 400 + 640 * 250 + 5] = 3;
             vpc::VbeSetDisplayStart(0, 400);
         }, 250, 1, false},
    };
    for (const Step& step : steps) {
        step.change();
        const vpc::IndexUpdate update = vpc::IndexedScreenUpdate(cache);
        EXPECT_EQ(update.rowCount, step.rows) << step.what;
        if (step.rows > 0) {
            EXPECT_EQ(update.firstRow, step.top) << step.what;
        }
        EXPECT_EQ(update.paletteChanged, step.palette) << step.what;
        ASSERT_TRUE(vpc::WriteDump("screen.dump")) << step.what;
        const std::string dump = Slurp("screen.dump");
        const std::string shown = dump.substr(8 + 1 + 4 + 768);
        ASSERT_EQ(shown.size(), size_t(update.width) * update.height) << step.what;
        EXPECT_EQ(std::memcmp(shown.data(), cache.Indices(), shown.size()), 0) << step.what;
        uint32_t palette[256];
        vpc::BuildPalette(palette);
        EXPECT_EQ(std::memcmp(palette, cache.palette, sizeof palette), 0) << step.what;
    }
}

// A snapshot is compared with the screen as it is now. Passing true leaves the DAC out but still
// compares cells, blink phase and pointer. Once a change has been checked, a new snapshot is taken
// so that the next check rests on one difference only.
TEST_F(RenderTest, SnapshotsChangeWithWhatIsShown) {
    SetCell(0, 0, 'A', 0x07);
    std::vector<uint8_t> before;
    vpc::SnapshotScreen(before);
    EXPECT_TRUE(vpc::ScreenMatchesSnapshot(before));
    vpc::TheMachine().frameCount = 16;  // nothing blinks and the cursor is hidden
    EXPECT_TRUE(vpc::ScreenMatchesSnapshot(before));

    SetCell(0, 0, 'A', 0x87);  // now a cell blinks: the phase counts
    std::vector<uint8_t> blinking;
    vpc::SnapshotScreen(blinking);
    EXPECT_FALSE(vpc::ScreenMatchesSnapshot(before));
    // The cells are the same as in the snapshot; only the phase moves, from frame 16 to frame 0.
    vpc::TheMachine().frameCount = 0;
    EXPECT_FALSE(vpc::ScreenMatchesSnapshot(blinking));
    EXPECT_FALSE(vpc::ScreenMatchesSnapshot(blinking, true));

    vpc::SnapshotScreen(before);
    // None of the 16 text colours uses entry 200, yet the full comparison must notice it: the
    // whole DAC counts, not just the colours on screen.
    vpc::SetDac(200, 1, 2, 3);
    EXPECT_FALSE(vpc::ScreenMatchesSnapshot(before));
    EXPECT_TRUE(vpc::ScreenMatchesSnapshot(before, true));  // state only: DAC not compared

    vpc::SnapshotScreen(before);
    vpc::Machine& m = vpc::TheMachine();
    m.mouse.showCounter = 0;
    EXPECT_FALSE(vpc::ScreenMatchesSnapshot(before, true));

    ASSERT_EQ(vpc::VbeSetMode(0x100), vpc::kVbeOk);
    vpc::SnapshotScreen(before);
    vpc::VideoMemory()[640 * 500] = 1;  // not shown
    EXPECT_TRUE(vpc::ScreenMatchesSnapshot(before));
    // The first shown byte, one in the middle and the last. The second XOR restores the byte, so
    // the match must return.
    for (size_t at : {size_t(0), size_t(640 * 200 + 333), size_t(640 * 400 - 1)}) {
        vpc::VideoMemory()[at] ^= 0x40;  // any shown pixel counts
        EXPECT_FALSE(vpc::ScreenMatchesSnapshot(before)) << at;
        vpc::VideoMemory()[at] ^= 0x40;
        EXPECT_TRUE(vpc::ScreenMatchesSnapshot(before)) << at;
    }
    vpc::VbeSetDisplayStart(0, 400);
    EXPECT_FALSE(vpc::ScreenMatchesSnapshot(before));
}

// The shown pixels are hashed again only when the program may have
// written; a write through a pointer it kept is still seen within a few
// frames.
TEST_F(RenderTest, SnapshotsSeeWritesThroughAKeptPointerWithinSevenFrames) {
    ASSERT_EQ(vpc::VbeSetMode(0x100), vpc::kVbeOk);
    vpc::Machine& m = vpc::TheMachine();
    uint8_t* kept = vpc::VideoMemory();
    std::vector<uint8_t> before;
    m.frameCount = 100;
    vpc::SnapshotScreen(before);
    m.frameCount = 103;  // past the frames right after the hand-out
    EXPECT_TRUE(vpc::ScreenMatchesSnapshot(before));
    kept[640 * 10 + 10] ^= 0x21;
    bool seen = false;
    for (; m.frameCount <= 110 && !seen; ++m.frameCount) seen = !vpc::ScreenMatchesSnapshot(before);
    EXPECT_TRUE(seen);
    vpc::VideoMemory()[640 * 10 + 10] ^= 0x21;  // a new hand-out is looked at at once
    EXPECT_TRUE(vpc::ScreenMatchesSnapshot(before));
    vpc::VideoMemory()[640 * 20] ^= 1;
    EXPECT_FALSE(vpc::ScreenMatchesSnapshot(before));

    // Before a long sleep the hash is taken anew: the kept pointer's write
    // is seen at once.
    kept = vpc::VideoMemory();
    vpc::SnapshotScreen(before);
    m.frameCount += 3;
    EXPECT_TRUE(vpc::ScreenMatchesSnapshot(before));
    kept[5] ^= 0x40;
    EXPECT_TRUE(vpc::ScreenMatchesSnapshot(before));  // the last hash, as it was
    vpc::ForgetScreenHash();
    EXPECT_FALSE(vpc::ScreenMatchesSnapshot(before));
}

}  // namespace
