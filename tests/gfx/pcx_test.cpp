/*
 * Builds PCX members in memory, draws them, and checks video memory, the DAC and the mode left
 * behind. The helpers put together a header, coded or hand-written pixels and, where wanted, 0Ch
 * with a palette; UseArchive then offers the result under a name to DrawPicture or ShowPicture.
 * The mode variable is both input and output of these calls: it tells which picture mode is
 * already on the screen and comes back as the one now in use. Tests that loop over cases reset the
 * machine and the display first, so that no pixel or colour carries over.
 */
#include "tests/gfx/fixture.h"

namespace bm14::test {
namespace {

// Values run from 1 to 230, so 0 in video memory means a pixel not drawn. Neighbours in a row
// differ by 7 (mod 230), so a shift by one column shows. PixelOf(5, 1) is 1 + 38 = 39.
uint8_t PixelOf(uint32_t x, uint32_t y) { return uint8_t(1 + (x * 7 + y * 3) % 230); }

Bytes PatternPixels(uint32_t width, uint32_t height) {
    Bytes pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) pixels[size_t(y) * width + x] = PixelOf(x, y);
    return pixels;
}

// A picture of the given header fields whose rows (of the even row length)
// carry PixelOf.
Bytes PatternPicture(uint16_t xmax, uint16_t ymax, const Bytes& palette = TestPalette()) {
    // The row length, not xmax + 1, sizes the pixels: xmax 300 means 301 columns but rows of 302,
    // so the padding column carries the pattern too.
    const uint32_t width = PictureWidth(xmax), height = uint32_t(ymax) + 1;
    Bytes pcx = PcxHeader(xmax, ymax);
    Bytes coded = EncodePcxPixels(PatternPixels(width, height));
    pcx.insert(pcx.end(), coded.begin(), coded.end());
    pcx.push_back(0x0C);
    pcx.insert(pcx.end(), palette.begin(), palette.end());
    return pcx;
}

// Takes an entry 0..255 and a channel 0..2; the display holds a quarter of the palette byte, so
// 0..63.
uint8_t Dac(int index, int channel) { return vpc::TheMachine().video.dac[index][channel]; }

class PcxTest : public GfxTest {};

// Rows round up to an even length. A picture of at most 320 x 320 stays in 320x200; row 321 moves
// it to 640x400, and row 401 to 640x480. The offset centres the row, (320 - 302) / 2 = 9 or (640 -
// 330) / 2 = 155, and is 0 when the row is wider than the screen.
TEST(PcxLayoutTest, WidthModeAndOffset) {
    struct Case { uint16_t xmax, ymax; uint32_t width; uint8_t mode; int xOffset; };
    const Case cases[] = {
        {319, 199, 320, kPicture320x200, 0},
        {299, 199, 300, kPicture320x200, 10},
        {300, 199, 302, kPicture320x200, 9},
        {639, 399, 640, kPicture640x400, 0},
        {639, 400, 640, kPicture640x480, 0},
        {329, 199, 330, kPicture640x400, 155},
        {299, 319, 300, kPicture320x200, 10},
        {319, 320, 320, kPicture640x400, 160},
        {699, 9, 700, kPicture640x400, 0},
        {65535, 65535, 65536, kPicture640x480, 0},
    };
    for (const Case& c : cases) {
        // 32 bits are needed: xmax 65535 gives 65536.
        const uint32_t width = PictureWidth(c.xmax);
        EXPECT_EQ(width, c.width) << c.xmax;
        const uint8_t mode = NeededPictureMode(width, uint32_t(c.ymax) + 1);
        EXPECT_EQ(mode, c.mode) << c.xmax << "x" << c.ymax;
        EXPECT_EQ(PictureXOffset(mode, width), c.xOffset) << c.xmax << "x" << c.ymax;
    }
}

// Each picture drawn from mode 0 lands in its mode at its offset, with its palette.
TEST_F(PcxTest, PicturesInTheirModes) {
    // `rows` is the number of rows expected on the screen: the picture's own, cut at 200, 400 or
    // 480 by the mode.
    struct Case { uint16_t xmax, ymax; uint8_t mode; uint8_t bios; uint16_t vesa; int xOffset; uint32_t rows; };
    const Case cases[] = {
        {319, 199, kPicture320x200, vpc::kMode320x200, 0, 0, 200},
        {299, 199, kPicture320x200, vpc::kMode320x200, 0, 10, 200},
        {300, 199, kPicture320x200, vpc::kMode320x200, 0, 9, 200},
        {299, 319, kPicture320x200, vpc::kMode320x200, 0, 10, 200},  // rows 200..319 not drawn
        {639, 399, kPicture640x400, vpc::kModeVesa, 0x100, 0, 400},
        {639, 400, kPicture640x480, vpc::kModeVesa, 0x101, 0, 401},
        {329, 199, kPicture640x400, vpc::kModeVesa, 0x100, 155, 200},
        {639, 499, kPicture640x480, vpc::kModeVesa, 0x101, 0, 480},  // rows 480..499 not drawn
        {699, 9, kPicture640x400, vpc::kModeVesa, 0x100, 0, 10},      // 640 of 700 columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xmax << "x" << c.ymax);
        vpc::ResetMachine();
        ResetDisplay();
        UseArchive({{"P.PCX", PatternPicture(c.xmax, c.ymax)}});
        uint8_t mode = kPictureNone;
        DrawPicture("P.PCX", mode);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(vpc::TheMachine().video.biosMode, c.bios);
        EXPECT_EQ(vpc::TheMachine().video.vesaMode, c.vesa);
        const uint32_t width = PictureWidth(c.xmax);
        const uint32_t screenWidth = c.mode == kPicture320x200 ? 320 : 640;
        const uint32_t kept = std::min(width, screenWidth);
        bool rowsRight = true;
        for (uint32_t y = 0; y < c.rows && rowsRight; ++y) {
            const uint8_t* line = Video() + size_t(y) * screenWidth;
            for (uint32_t x = 0; x < screenWidth; ++x) {
                // Columns outside the picture must read 0; for rows of 302 at offset 9 these are
                // 0..8 and 311..319.
                const bool inside = x >= uint32_t(c.xOffset) && x < c.xOffset + kept;
                const uint8_t want = inside ? PixelOf(x - uint32_t(c.xOffset), y) : 0;
                if (line[x] != want) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    // Ends both loops, so a misplaced picture reports its first wrong pixel and
                    // not thousands.
                    rowsRight = false;
                    break;
                }
            }
        }
        // Nothing below the drawn rows.
        const size_t end = size_t(c.rows) * screenWidth;
        EXPECT_EQ(std::count(Video() + end, Video() + vpc::kVideoMemorySize, 0), ptrdiff_t(vpc::kVideoMemorySize - end));
        EXPECT_EQ(Dac(0, 0), 0);
        EXPECT_EQ(Dac(10, 0), 10);  // (40, 41, 42) / 4
        EXPECT_EQ(Dac(10, 2), 10);
        // 1021 % 256 = 253, and 253 / 4 = 63, the highest DAC value.
        EXPECT_EQ(Dac(255, 1), (4 * 255 + 1) % 256 / 4);
    }
}

// B is 330 x 10 and needs the mode A has set, so it is drawn over A. At row 5, column 155 A had
// 181 and B puts 16 there; A's pixels in column 0 and row 10 survive only if the screen is not
// cleared in between.
TEST_F(PcxTest, SameModeDrawsOverWithoutModeSet) {
    UseArchive({{"A.PCX", PatternPicture(639, 399)}, {"B.PCX", PatternPicture(329, 9)}});
    uint8_t mode = kPictureNone;
    DrawPicture("A.PCX", mode);
    ASSERT_EQ(mode, kPicture640x400);
    vpc::TheMachine().video.windowPosition = 77;  // a mode set would reset it
    DrawPicture("B.PCX", mode);
    EXPECT_EQ(mode, kPicture640x400);
    EXPECT_EQ(VideoAt(0, 5), PixelOf(0, 5));      // A shows beside B
    EXPECT_EQ(VideoAt(155, 5), PixelOf(0, 5));    // B at its offset
    EXPECT_EQ(VideoAt(155, 10), PixelOf(155, 10));  // A below B
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Hand-made pixel data: header for a w x h picture, then `data`, then a palette.
Bytes Handmade(uint16_t w, uint16_t h, const Bytes& data, bool palette = true) {
    // The header stores the last column and row, so w and h must be at least 1; 0 would wrap to
    // 65535.
    Bytes pcx = PcxHeader(uint16_t(w - 1), uint16_t(h - 1));
    pcx.insert(pcx.end(), data.begin(), data.end());
    if (palette) {
        pcx.push_back(0x0C);
        Bytes p = TestPalette();
        pcx.insert(pcx.end(), p.begin(), p.end());
    }
    return pcx;
}

TEST_F(PcxTest, RunLengthRule) {
    struct Case { const char* what; uint16_t w, h; Bytes data; Bytes pixels; };
    // A byte above C0h holds a count in its low six bits and the next byte is the value; other
    // bytes are pixels themselves. In the first case C2 FF gives two pixels, but only one still
    // fits in 4 x 1. In the third, C6 09 fills the last three pixels of row 0 and the first three
    // of row 1.
    const Case cases[] = {
        {"C0h is one pixel", 4, 1, {0xC0, 0xC1, 0xC0, 0x05, 0xC2, 0xFF}, {0xC0, 0xC0, 0x05, 0xFF}},
        {"count FFh", 64, 1, {0xFF, 0x07, 0x08}, Concat(Bytes(63, 7), {8})},
        {"run across rows", 4, 2, {0x01, 0xC6, 0x09, 0x02}, {1, 9, 9, 9, 9, 9, 9, 2}},
        {"run past the last row is dropped", 2, 1, {0xC5, 0x03}, {3, 3}},
        {"0 is a pixel", 2, 1, {0x00, 0xC1, 0x00}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vpc::ResetMachine();
        ResetDisplay();
        UseArchive({{"R.PCX", Handmade(c.w, c.h, c.data)}});
        uint8_t mode = kPictureNone;
        DrawPicture("R.PCX", mode);
        ASSERT_EQ(mode, kPicture320x200);
        const int xOffset = PictureXOffset(mode, c.w);
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            // Pixel i is in row i / w, column i % w. In the 4 x 2 case the offset is 158, so i = 5
            // is read at 320 + 158 + 1 = 479.
            EXPECT_EQ(Video()[(i / c.w) * 320 + size_t(xOffset) + i % c.w], c.pixels[i]) << i;
        }
        EXPECT_EQ(Dac(1, 0), 1);  // the palette is the member's last 768 bytes
    }
}

TEST_F(PcxTest, CountByteAtTheEndOfABlock) {
    // 3,967 single pixels fill the first block up to offset 4094; the count
    // byte sits at 4095 and its value opens the second block.
    Bytes data;
    // Values 1..150 lie below C0h, so one byte is one pixel and pixel i sits at member offset 128
    // + i.
    for (int i = 0; i < 3967; ++i) data.push_back(uint8_t(1 + i % 150));
    data.push_back(0xC5);
    data.push_back(0xAB);
    // These 1,148 pixels complete 640 x 8 = 5,120.
    for (int i = 0; i < 5120 - 3967 - 5; ++i) data.push_back(0x11);
    UseArchive({{"B.PCX", Handmade(640, 8, data)}});
    ASSERT_EQ(magazine::kPcxHeaderBytes + 3967, 4095);
    uint8_t mode = kPictureNone;
    DrawPicture("B.PCX", mode);
    for (int i = 0; i < 3967; ++i) ASSERT_EQ(Video()[i], uint8_t(1 + i % 150)) << i;
    // C5h is a run of five. A count lost between the blocks would show ABh once and shift what
    // follows. Rows are as wide as the screen, so a pixel's number is its index in video memory.
    for (int i = 3967; i < 3972; ++i) EXPECT_EQ(Video()[i], 0xAB) << i;
    EXPECT_EQ(Video()[3972], 0x11);
    EXPECT_EQ(Video()[5119], 0x11);
    EXPECT_EQ(Video()[5120], 0);
    EXPECT_EQ(Dac(1, 0), 1);
}

TEST_F(PcxTest, MemberEndingEarly) {
    // The mode is set beforehand and `mode` says so below, so the draw sets none and rows it does
    // not write keep the fill.
    ASSERT_EQ(VesaInit(kVesaMode640x400, true), 0);
    FillBar(0, 0, 639, 399, 44);
    // Two rows of a claimed 640 x 400, and nothing after them.
    Bytes data = EncodePcxPixels(PatternPixels(640, 2));
    UseArchive({{"T.PCX", Handmade(640, 400, data, false)}});
    uint8_t mode = kPicture640x400;
    DrawPicture("T.PCX", mode);
    EXPECT_EQ(VideoAt(5, 1), PixelOf(5, 1));
    EXPECT_EQ(VideoAt(5, 2), 44);  // the missing rows stay as they were
    // The member is longer than 768 bytes, but its tail is pixel data and must not pass for a
    // palette.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Dac(i, 0) + Dac(i, 1) + Dac(i, 2), 0);  // no palette: black
}

TEST_F(PcxTest, MemberEndingEarlyInARowOf320x200Pictures) {
    // Rows of 300 (10 columns either side), two and a third of them, drawn
    // over a picture of the same mode: the unfinished row is not shown.
    const Bytes rows = PatternPixels(300, 3);
    Bytes data = EncodePcxPixels(Bytes(rows.begin(), rows.begin() + 700));
    UseArchive({{"F.PCX", PatternPicture(319, 199)}, {"T.PCX", Handmade(300, 10, data, false)}});
    uint8_t mode = kPictureNone;
    DrawPicture("F.PCX", mode);
    ASSERT_EQ(mode, kPicture320x200);
    // With 44 everywhere, a margin written black can be told from a row left alone.
    std::fill(Video(), Video() + 64000, uint8_t(44));
    DrawPicture("T.PCX", mode);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            // Finished rows are written at full screen width, so their margins turn 0. Row 2 keeps
            // 44 even where its 100 pixels were present.
            const uint8_t want = y == 2 ? 44 : x < 10 || x >= 310 ? 0 : PixelOf(x - 10, y);
            ASSERT_EQ(Video()[320 * y + x], want) << x << "," << y;
        }
    }
}

TEST_F(PcxTest, HeaderOnlyAndTinyMembers) {
    // 11 cuts off the high byte of ymax, and 128 is a whole header without pixel data.
    for (size_t size : {size_t(0), size_t(5), size_t(11), size_t(127), size_t(128)}) {
        vpc::ResetMachine();
        ResetDisplay();
        Bytes member = PcxHeader(319, 199);
        member.resize(size);
        UseArchive({{"H.PCX", member}});
        uint8_t mode = kPicture320x200;
        DrawPicture("H.PCX", mode);  // header bytes beyond the member count as 0
        EXPECT_EQ(mode, kPicture320x200) << size;  // no mode set, nothing drawn
        EXPECT_EQ(std::count(Video(), Video() + 64000, 0), 64000) << size;
    }
}

TEST_F(PcxTest, ShortPaletteNeverComesFromThePixels) {
    // 2 x 1 picture, then 6 bytes: the last two palette entries only.
    Bytes pcx = Handmade(2, 1, {0xC2, 0x09}, false);
    // The palette is lined up with the member's end, so these fill entries 254 and 255. Counting
    // back further, the pixel bytes C2h and 09h would land in channels 1 and 2 of entry 253.
    for (uint8_t v : {100, 104, 108, 200, 204, 252}) pcx.push_back(v);
    UseArchive({{"S.PCX", pcx}});
    uint8_t mode = kPictureNone;
    // A colour set beforehand shows that entries without bytes are made black, not skipped.
    vpc::SetDac(0, 1, 1, 1);
    DrawPicture("S.PCX", mode);
    EXPECT_EQ(Dac(254, 0), 25);
    EXPECT_EQ(Dac(254, 2), 27);
    EXPECT_EQ(Dac(255, 0), 50);
    EXPECT_EQ(Dac(255, 2), 63);
    for (int i = 0; i < 254; ++i) ASSERT_EQ(Dac(i, 0) + Dac(i, 1) + Dac(i, 2), 0) << i;
}

TEST_F(PcxTest, MissingMemberEndsSilently) {
    UseArchive({{"A.PCX", PatternPicture(319, 199)}});
    uint8_t mode = kPictureNone;
    // The member is looked up before a mode is set, so both the text screen and `mode` stay as
    // they were.
    EXPECT_EQ(ExitCodeOf([&] { DrawPicture("NINCS.PCX", mode); }), 0);
    EXPECT_EQ(vpc::TheMachine().video.biosMode, vpc::kModeText);  // display unchanged
    EXPECT_EQ(mode, kPictureNone);
}

TEST_F(PcxTest, RefusedVesaModeEndsSilently) {
    vpc::Options options;
    // 640x400 is a VESA mode, so this picture cannot be shown without VESA.
    options.noVesa = true;
    vpc::ResetMachine(options);
    UseArchive({{"A.PCX", PatternPicture(639, 399)}});
    uint8_t mode = kPictureNone;
    EXPECT_EQ(ExitCodeOf([&] { DrawPicture("A.PCX", mode); }), 0);
}

TEST_F(PcxTest, ShowWaitsForAKeyOrClickAndLeavesBlack) {
    UseArchive({{"A.PCX", PatternPicture(319, 199)}});
    // Queued before the call, which waits for input. The first key ends the wait; the second must
    // not reach the next screen.
    vpc::PushKeystroke('x', 45);
    vpc::PushKeystroke(0, 72);
    uint8_t mode = kPictureNone;
    ShowPicture("A.PCX", mode);
    EXPECT_EQ(mode, kPicture320x200);
    EXPECT_FALSE(vpc::KeyPressed());  // every waiting key dropped
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Dac(i, 0) + Dac(i, 1) + Dac(i, 2), 0);
    // The black comes from the DAC alone; the pixels stay in video memory.
    EXPECT_EQ(Video()[0], PixelOf(0, 0));

    MouseReset();
    // No key is left, so only this press can end the second call, which must also use it up.
    vpc::TheMachine().mouse.latched = 1;  // a left press
    ShowPicture("A.PCX", mode);
    EXPECT_EQ(vpc::TheMachine().mouse.latched, 0);
}

}  // namespace
}  // namespace bm14::test
