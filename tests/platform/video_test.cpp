#include <cstring>

#include "tests/platform/platform_fixture.h"
#include "platform/render.h"

using namespace vpc;

namespace {
// Joins two bytes low byte first, whatever the alignment of p: 0x80, 0x02 gives 0x0280 = 640.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

TEST_F(PlatformTest, ModeSetsResetFontCursorAndMemory) {
    // A reference, so later expectations see what each call changed.
    const VideoState& v = TheMachine().video;
    EXPECT_EQ(BiosVideoMode(), kModeText);
    EXPECT_EQ(0, std::memcmp(v.font, kAdapterFont, sizeof v.font));
    // Box drawing and blocks are in the adapter font.
    const uint8_t* vertical = kAdapterFont + 0xB3 * 16;
    // A vertical line needs a pixel in each of its 16 rows, or it would break between text rows.
    for (int line = 0; line < 16; ++line) EXPECT_NE(vertical[line], 0) << line;
    const uint8_t* full = kAdapterFont + 0xDB * 16;
    for (int line = 0; line < 16; ++line) EXPECT_EQ(full[line], 0xFF);

    uint8_t glyphs[2 * 16];
    std::memset(glyphs, 0xAA, sizeof glyphs);
    // Two 16-byte glyphs replace exactly 'A' and 'B'; 'C' must stay as it was.
    LoadUserFont(glyphs, 2, 'A', 16, 0);
    EXPECT_EQ(v.font['A' * 16], 0xAA);
    EXPECT_EQ(v.font['B' * 16 + 15], 0xAA);
    EXPECT_EQ(v.font['C' * 16], kAdapterFont['C' * 16]);
    LoadUserFont(glyphs, 1, 'C', 8, 0);  // 8-line glyphs are padded with empty rows
    EXPECT_EQ(v.font['C' * 16 + 7], 0xAA);
    EXPECT_EQ(v.font['C' * 16 + 8], 0);

    TextMemory(0xB800)[0] = 'X';
    SetCursorShape(0x20, 0);  // hidden
    SetCursorPosition(5, 6);
    SetVideoMode(kModeText);
    EXPECT_EQ(v.font['A' * 16], kAdapterFont['A' * 16]);
    // A cleared text cell is a space with attribute 0x07, not two zero bytes.
    EXPECT_EQ(TextMemory(0xB800)[0], ' ');
    EXPECT_EQ(TextMemory(0xB800)[1], 0x07);
    uint8_t start, end, row, column;
    GetCursorShape(start, end);
    GetCursorPosition(row, column);
    EXPECT_EQ(start, 13);
    EXPECT_EQ(end, 14);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    EXPECT_NE(TextMemory(0xB000), nullptr);
    EXPECT_EQ(TextMemory(0xA000), nullptr);

    SetVideoMode(kMode320x200);
    EXPECT_EQ(BiosVideoMode(), kMode320x200);
    // Offset 63999 is the last pixel of the screen, so a clear that stops short is noticed.
    VideoMemory()[320 * 199 + 319] = 9;
    SetVideoMode(kMode320x200 | 0x80);  // bit 7 keeps memory
    EXPECT_EQ(VideoMemory()[320 * 199 + 319], 9);
    SetVideoMode(kMode320x200);
    EXPECT_EQ(VideoMemory()[320 * 199 + 319], 0);
}

TEST_F(PlatformTest, VesaInformationAndModes) {
    uint8_t info[512];
    ASSERT_EQ(VbeControllerInfo(info), kVbeOk);
    EXPECT_EQ(0, std::memcmp(info, "VESA", 4));
    EXPECT_EQ(Word(info + 4), 0x0200);
    // The size is counted in 64 KB blocks: 16 * 64 KB.
    EXPECT_EQ(Word(info + 18), 16);  // 1 MB

    uint8_t mode[256];
    for (uint16_t number : {0x100, 0x101}) {
        ASSERT_EQ(VbeModeInfo(number, mode), kVbeOk);
        EXPECT_EQ(Word(mode + 4), 64);    // WinGranularity
        EXPECT_EQ(Word(mode + 16), 640);  // BytesPerScanLine
        EXPECT_EQ(Word(mode + 18), 640);
        EXPECT_EQ(Word(mode + 20), number == 0x100 ? 400 : 480);
        EXPECT_EQ(mode[25], 8);
    }
    EXPECT_EQ(VbeModeInfo(0x103, mode), kVbeFailed);
    EXPECT_EQ(VbeSetMode(0x103), kVbeFailed);
    // A refused mode set must leave the current mode in place.
    EXPECT_EQ(BiosVideoMode(), kModeText);

    ASSERT_EQ(VbeSetMode(0x100), kVbeOk);
    EXPECT_EQ(BiosVideoMode(), kModeVesa);
    EXPECT_EQ(TheMachine().video.vesaMode, 0x100);
    // Both pages of mode 100h and more fit the linear buffer.
    VideoMemory()[640 * 800 - 1] = 7;
    ASSERT_EQ(VbeSetMode(0x8100), kVbeOk);  // bit 15 keeps memory
    EXPECT_EQ(VideoMemory()[640 * 800 - 1], 7);
    // Setting the mode that is already active still clears memory when bit 15 is off.
    ASSERT_EQ(VbeSetMode(0x100), kVbeOk);
    EXPECT_EQ(VideoMemory()[640 * 800 - 1], 0);
    ASSERT_EQ(VbeSetMode(0x101), kVbeOk);
    EXPECT_EQ(TheMachine().video.vesaMode, 0x101);
}

// A mode set clears what the new mode addresses; mode 13h leaves the memory
// past its segment as it was, and a VESA mode's memory past its two pages
// reads clear once the window reaches it.
TEST_F(PlatformTest, ModeSetsClearWhatTheModeAddresses) {
    constexpr size_t kFar = 12 * 65536 + 5;  // past both pages of mode 101h
    ASSERT_EQ(VbeSetMode(0x100), kVbeOk);
    ASSERT_EQ(VbeSetWindow(12), kVbeOk);
    VideoMemory()[kFar] = 3;
    VideoMemory()[100] = 1;
    SetVideoMode(kMode320x200);
    EXPECT_EQ(VideoMemory()[100], 0);
    EXPECT_EQ(VideoMemory()[kFar], 3);
    VideoMemory()[65535] = 4;
    ASSERT_EQ(VbeSetMode(0x8101), kVbeOk);
    EXPECT_EQ(VideoMemory()[kFar], 3);
    EXPECT_EQ(VideoMemory()[65535], 4);
    ASSERT_EQ(VbeSetMode(0x101), kVbeOk);
    EXPECT_EQ(VideoMemory()[65535], 0);
    ASSERT_EQ(VbeSetWindow(12), kVbeOk);
    EXPECT_EQ(VideoMemory()[kFar], 0);

    // Cleared as well when another mode set comes before the window moves.
    VideoMemory()[kFar] = 5;
    ASSERT_EQ(VbeSetMode(0x100), kVbeOk);
    ASSERT_EQ(VbeSetDisplayStart(0, 1238), kVbeOk);  // shows the last 400 lines
    EXPECT_EQ(VideoMemory()[kFar], 0);
    VideoMemory()[kFar] = 6;
    ASSERT_EQ(VbeSetMode(0x100), kVbeOk);
    SetVideoMode(kModeText);
    ASSERT_EQ(VbeSetMode(0x8100), kVbeOk);
    ASSERT_EQ(VbeSetWindow(12), kVbeOk);
    EXPECT_EQ(VideoMemory()[kFar], 0);
}

TEST_F(PlatformTest, NoVesaLacksTheSignature) {
    Options options;
    options.noVesa = true;
    // Restarts the fixture's machine, since the option has to be there from the reset on.
    ResetMachine(options);
    uint8_t info[512];
    VbeControllerInfo(info);
    EXPECT_NE(0, std::memcmp(info, "VESA", 4));
    uint8_t mode[256];
    EXPECT_NE(VbeModeInfo(0x100, mode), kVbeOk);
    EXPECT_NE(VbeSetMode(0x100), kVbeOk);
    EXPECT_EQ(BiosVideoMode(), kModeText);
}

TEST_F(PlatformTest, DisplayStartPicksTheShownScanLine) {
    ASSERT_EQ(VbeSetMode(0x100), kVbeOk);
    VideoMemory()[400 * 640 + 3] = 42;  // page 1, pixel (3, 0)
    ASSERT_EQ(VbeSetDisplayStart(0, 400), kVbeOk);
    EXPECT_EQ(TheMachine().video.displayStartY, 400);
    Frame frame;
    SetDac(42, 63, 0, 0);
    RenderScreen(frame);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 400);
    EXPECT_EQ(frame.pixels[3] & 0xFFFFFF, 0xFF0000u);
    // A start that would show memory past the end is refused and changes nothing.
    EXPECT_EQ(VbeSetDisplayStart(0, 1400), kVbeFailed);
    EXPECT_EQ(TheMachine().video.displayStartY, 400);
    EXPECT_EQ(VbeSetDisplayStart(0, 1238), kVbeOk);  // 1238 + 400 lines = 1 MB exactly
}

TEST_F(PlatformTest, DacPortsAndExpansion) {
    PortOut(0x3C8, 10);
    // The index moves on after three components, so six writes fill entries 10 and 11; 96 keeps
    // its low six bits, 32.
    for (uint8_t v : {63, 64 + 32, 1, 5, 6, 7}) PortOut(0x3C9, v);  // two entries, bits above 6 dropped
    uint8_t r, g, b;
    GetDac(10, r, g, b);
    EXPECT_EQ(r, 63);
    EXPECT_EQ(g, 32);
    EXPECT_EQ(b, 1);
    GetDac(11, r, g, b);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(b, 7);
    // Reading has its own index port, and successive reads step through red, green and blue.
    PortOut(0x3C7, 11);
    EXPECT_EQ(PortIn(0x3C9), 5);
    EXPECT_EQ(PortIn(0x3C9), 6);
    EXPECT_EQ(PortIn(0x3C9), 7);
    EXPECT_EQ(PortIn(0x123), 0xFF);

    EXPECT_EQ(ExpandDac(0), 0);
    EXPECT_EQ(ExpandDac(63), 255);
    // A plain shift by two would give 128 here and only 252 for 63, short of full brightness.
    EXPECT_EQ(ExpandDac(32), 130);
    // Mode 3's DAC gives the 16 text colours through the attribute mapping.
    SetVideoMode(kModeText);
    GetDac(20, r, g, b);  // brown
    EXPECT_EQ(r, 42);
    EXPECT_EQ(g, 21);
    EXPECT_EQ(b, 0);
    GetDac(63, r, g, b);  // white
    // Components stop at 63, so this sum needs all three at their maximum.
    EXPECT_EQ(r + g + b, 3 * 63);
}

TEST_F(PlatformTest, RetraceBitComesAndGoesWithoutBackend) {
    bool seen[2] = {false, false};
    // Bit 3 signals vertical retrace. Both states must turn up within four reads, or a program
    // polling for a change would wait forever.
    for (int i = 0; i < 4; ++i) seen[(PortIn(0x3DA) & 8) ? 1 : 0] = true;
    EXPECT_TRUE(seen[0]);
    EXPECT_TRUE(seen[1]);
}
