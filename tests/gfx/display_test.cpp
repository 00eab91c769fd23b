#include "tests/gfx/fixture.h"

namespace bm14::test {
namespace {

class DisplayTest : public GfxTest {};

TEST(ImageSizeTest, SixteenBitByteCounts) {
    struct Case { int x1, y1, x2, y2; uint32_t size; };
    // Corners are inclusive and a record has four header bytes before its pixels: 1..33 both ways
    // gives 33 x 33 + 4 = 1,093. The sum keeps only its low 16 bits, so a full screen, 256,004
    // bytes, comes out as 59,396.
    const Case cases[] = {
        {1, 1, 33, 33, 1093},
        {0, 329, 639, 399, 45444},
        {0, 27, 639, 105, 50564},
        {1, 1, 16, 16, 260},
        {24, 5, 231, 20, 3332},
        {0, 0, 639, 399, (640u * 400 + 4) & 0xFFFF},  // the upper half is always 0
        {0, 0, 65534, 65534, 5},                      // 65,535 x 65,535 wraps to 1
    };
    for (const Case& c : cases) EXPECT_EQ(ImageSize(c.x1, c.y1, c.x2, c.y2), c.size) << c.x2 << "x" << c.y2;
}

TEST_F(DisplayTest, InitSetsModeAndTables) {
    // Stale values on purpose: a successful init must put both back to 0, or the first drawing
    // would go to the wrong page or bank.
    PageOffset = 400;
    CurrentBank = 5;
    Vesa();
    const vpc::VideoState& v = vpc::TheMachine().video;
    EXPECT_EQ(v.biosMode, vpc::kModeVesa);
    EXPECT_EQ(v.vesaMode, 0x100);
    EXPECT_EQ(PageOffset, 0);
    EXPECT_EQ(CurrentBank, 0);
    EXPECT_EQ(Display.bytesPerScanLine, 640);
    EXPECT_EQ(Display.winGranularity, 64);
    // With a granularity of 64 KB, bank n lies at window position n, so the table maps each
    // checked bank to itself.
    EXPECT_EQ(Display.bankTable[3], 3);
    EXPECT_EQ(Display.bankTable[255], 255);
}

TEST_F(DisplayTest, InitWithoutVesaSignatureFails) {
    vpc::Options options;
    options.noVesa = true;
    vpc::ResetMachine(options);
    PageOffset = 400;
    // Calls VesaInit directly because Vesa() asserts success.
    EXPECT_NE(VesaInit(kVesaMode640x400, true), 0);
    EXPECT_EQ(vpc::TheMachine().video.biosMode, vpc::kModeText);
    EXPECT_EQ(PageOffset, 400);  // driver state untouched
    EXPECT_EQ(Display.bytesPerScanLine, 0);
}

TEST_F(DisplayTest, RowAcrossBankBoundary) {
    Vesa();
    // Scan line 102 starts at 65,280: 256 bytes in bank 0, 384 in bank 1.
    Bytes row = MakeImage(640, 1);
    PutImage(0, 102, row.data());
    EXPECT_EQ(0, std::memcmp(Video() + 65280, row.data() + 4, 640));
    // The bytes on either side of the row, 65,279 and 65,280 + 640 = 65,920, show whether one half
    // of the split copy runs too far.
    EXPECT_EQ(Video()[65279], 0);
    EXPECT_EQ(Video()[65920], 0);
    EXPECT_EQ(CurrentBank, 1);
    EXPECT_EQ(Display.windowMoves, 1u);
    EXPECT_EQ(vpc::TheMachine().video.windowPosition, 1);

    // The bank survives: more drawing in bank 1 moves nothing.
    FillBar(0, 110, 639, 120, 7);
    EXPECT_EQ(Display.windowMoves, 1u);

    // GetImage reads the same split row back.
    Bytes back(4 + 640);
    // The window stands at bank 1 but the row begins in bank 0, so the read has to move it back.
    // The whole record is compared, so the width and height must be written as well.
    GetImage(0, 102, 639, 102, back.data());
    EXPECT_EQ(back, row);
}

TEST_F(DisplayTest, Page1StartsAtScanLine400InBank3) {
    Vesa();
    PageOffset = 400;
    Bytes pixel = MakeImage(2, 1, {5, 6});
    PutImage(0, 0, pixel.data());
    EXPECT_EQ(Video()[256000], 5);
    EXPECT_EQ(Video()[256001], 6);
    EXPECT_EQ(CurrentBank, 3);
    EXPECT_EQ(vpc::TheMachine().video.windowPosition, 3);
    FillBar(10, 399, 10, 399, 4);  // the last line of page 1, scan line 799
    EXPECT_EQ(VideoAt(10, 799), 4);
}

TEST_F(DisplayTest, ImageBlockAcrossSeveralBanks) {
    Vesa();
    // 300 rows from scan line 50 cross the boundaries of banks 0/1, 1/2 and 2/3.
    Bytes image = MakeImage(37, 300);
    PutImage(601, 50, image.data());
    for (int r = 0; r < 300; ++r) {
        ASSERT_EQ(0, std::memcmp(Video() + size_t(50 + r) * 640 + 601, image.data() + 4 + 37 * r, 37)) << r;
    }
    EXPECT_EQ(Display.windowMoves, 3u);  // 0 -> 1 -> 2 -> 3, once each
}

TEST_F(DisplayTest, CopyToOtherPageKeepsToTheTwoPages) {
    struct Case { uint16_t page; int from, to, count, firstTarget, rows; };
    const Case cases[] = {
        {0, 88, 72, 240, 472, 240},    // page 0's rows one text line up on page 1
        {400, 72, 88, 240, 88, 240},   // page 1's one line down on page 0
        {0, 300, 0, 200, 400, 200},    // lines are absolute: page 0's bottom runs on into page 1
        {400, 300, 0, 200, 0, 100},    // the source stops at the end of page 1
        {400, -5, 10, 8, 10, 8},       // above page 1 is page 0's bottom
        {0, 0, -3, 5, 397, 5},         // above page 1 is page 0's bottom, the target too
        {400, 0, -3, 5, 0, 2},         // a target above page 0 is cut off
        {0, 10, 20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Vesa();
        // Each line is filled with its own number mod 251 plus 1, so the bytes found on a line
        // tell which line they came from.
        for (int line = 0; line < 800; ++line) std::memset(Video() + size_t(line) * 640, line % 251 + 1, 640);
        PageOffset = c.page;
        CopyToOtherPage(c.from, c.to, c.count);
        const int source = c.from + c.page, target = c.to + (400 - c.page);
        for (int line = 0; line < 800; ++line) {
            const int copied = line - target;
            const bool isCopy = line >= c.firstTarget && line < c.firstTarget + c.rows;
            const int expected = (isCopy ? source + copied : line) % 251 + 1;
            ASSERT_EQ(Video()[size_t(line) * 640], expected) << c.from << " line " << line;
            ASSERT_EQ(Video()[size_t(line) * 640 + 639], expected) << c.from << " line " << line;
        }
        // The copy must leave the bank window alone, even where it spans several banks.
        EXPECT_EQ(Display.windowMoves, 0u);
    }
}

TEST_F(DisplayTest, TransparentSkipsZeros) {
    Vesa();
    FillBar(0, 0, 9, 9, 3);
    Bytes zeros = MakeImage(10, 10, Bytes(100, 0));
    PutImageTransparent(0, 0, zeros.data());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(VideoAt(x, y), 3);

    Bytes mixed = MakeImage(4, 1, {0, 8, 0, 9});
    PutImageTransparent(2, 5, mixed.data());
    EXPECT_EQ(VideoAt(2, 5), 3);
    EXPECT_EQ(VideoAt(3, 5), 8);
    EXPECT_EQ(VideoAt(4, 5), 3);
    EXPECT_EQ(VideoAt(5, 5), 9);

    // Every byte value, in rows of 21 (eight at a time and the rest), over a
    // screen of every value.
    Bytes all(21 * 26);
    // Zeros in every third column put gaps at differing places within the groups of eight; a row
    // of 21 is two groups and five pixels left over.
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i % 3 == 0 ? 0 : i);
    for (int y = 20; y < 46; ++y)
        for (int x = 30; x < 51; ++x) Video()[size_t(y) * 640 + size_t(x)] = uint8_t(255 - 7 * x - 11 * y);
    PutImageTransparent(30, 20, MakeImage(21, 26, all).data());
    for (int y = 20; y < 46; ++y) {
        for (int x = 30; x < 51; ++x) {
            const uint8_t pixel = all[size_t(y - 20) * 21 + size_t(x - 30)];
            ASSERT_EQ(VideoAt(x, y), pixel ? pixel : uint8_t(255 - 7 * x - 11 * y)) << x << "," << y;
        }
    }
}

TEST_F(DisplayTest, GetThenPutLeavesScreenUnchanged) {
    Vesa();
    for (size_t i = 0; i < 640 * 800; ++i) Video()[i] = uint8_t(i * 7 + i / 640);
    Bytes before(Video(), Video() + 640 * 800);
    // Row 102 of this block is split at column 256, 156 pixels in bank 0 and 44 in bank 1, so both
    // directions cross a boundary.
    Bytes saved(ImageSize(100, 95, 299, 110));
    GetImage(100, 95, 299, 110, saved.data());
    EXPECT_EQ(ImageWidth(saved.data()), 200);
    EXPECT_EQ(ImageHeight(saved.data()), 16);
    PutImage(100, 95, saved.data());
    EXPECT_EQ(Bytes(Video(), Video() + 640 * 800), before);
}

TEST_F(DisplayTest, FillBarIsInclusive) {
    Vesa();
    FillBar(10, 20, 12, 21, 6);
    int count = 0;
    for (size_t i = 0; i < 640 * 400; ++i) count += Video()[i] == 6;
    EXPECT_EQ(count, 6);
    EXPECT_EQ(VideoAt(10, 20), 6);
    EXPECT_EQ(VideoAt(12, 21), 6);
    FillBar(5, 5, 4, 5, 1);  // corners reversed: nothing
    EXPECT_EQ(VideoAt(5, 5), 0);
}

// Drawing that reaches past an edge keeps its visible part in place and
// writes nothing else.
TEST_F(DisplayTest, ClipsAtEveryEdge) {
    struct Case { const char* what; int x, y; uint16_t page; };
    const Case cases[] = {
        {"right edge", 630, 10, 0},
        {"left edge", -5, 10, 0},
        {"top of page 0", 20, -7, 0},
        {"page 1 bottom into the rest of video memory", 100, 395, 400},
        {"end of video memory", 600, 1630, 0},
        {"far outside", -5000, 30000, 0},
    };
    // The default pattern has no 0 in it, so a nonzero byte in the checks below is a visible pixel
    // of the image.
    const Bytes image = MakeImage(16, 16);
    for (const Case& c : cases) {
        // Each case needs blank video memory, and the driver state is reset with the machine so
        // that the two agree.
        vpc::ResetMachine();
        ResetDisplay();
        Vesa();
        PageOffset = c.page;
        PutImage(c.x, c.y, image.data());
        const int lines = int(vpc::kVideoMemorySize / 640);
        size_t written = 0;
        for (int scan = 0; scan < lines; ++scan) {
            for (int x = 0; x < 640; ++x) {
                const int ix = x - c.x, iy = scan - (c.y + c.page);
                const bool inside = ix >= 0 && ix < 16 && iy >= 0 && iy < 16;
                const uint8_t want = inside ? image[4 + size_t(iy) * 16 + size_t(ix)] : 0;
                if (VideoAt(x, scan) != want) {
                    ADD_FAILURE() << c.what << ": pixel " << x << "," << scan;
                    // Ends both loops, so a misplaced image gives one failure instead of
                    // thousands.
                    scan = lines;
                    break;
                }
                written += inside;
            }
        }
        // The same rectangle read back holds the visible pixels, the rest 0.
        Bytes back(ImageSize(c.x, c.y, c.x + 15, c.y + 15));
        GetImage(c.x, c.y, c.x + 15, c.y + 15, back.data());
        size_t nonzero = 0;
        for (size_t i = 4; i < back.size(); ++i) nonzero += back[i] != 0;
        EXPECT_EQ(nonzero, written) << c.what;
        FillBar(c.x, c.y, c.x + 15, c.y + 15, 0);
        // Clearing the same rectangle must leave all of video memory 0, which also exposes a stray
        // write beyond the last whole scan line.
        EXPECT_EQ(std::count(Video(), Video() + vpc::kVideoMemorySize, 0), ptrdiff_t(vpc::kVideoMemorySize))
            << c.what;
    }
}

TEST_F(DisplayTest, NothingDrawnBeforeInit) {
    Bytes image = MakeImage(4, 4);
    PutImage(0, 0, image.data());
    FillBar(0, 0, 10, 10, 5);
    EXPECT_EQ(Video()[0], 0);
}

TEST_F(DisplayTest, GetImageRefusesRecordsItCannotMake) {
    Vesa();
    // The filler 0xAA shows that a refused call writes nothing, not even the header.
    Bytes record(8, 0xAA);
    GetImage(10, 10, 9, 10, record.data());  // reversed corners
    EXPECT_EQ(record, Bytes(8, 0xAA));
    // ImageSize would wrap here to 65,924 - 65,536 = 388, far too small a buffer for the pixels,
    // so GetImage has to refuse by the full size.
    GetImage(0, 0, 639, 102, record.data());  // 640 x 103 + 4 > 65,535
    EXPECT_EQ(record, Bytes(8, 0xAA));
    Bytes largest(ImageSize(0, 0, 639, 101));  // 640 x 102 + 4 = 65,284 fits
    GetImage(0, 0, 639, 101, largest.data());
    EXPECT_EQ(ImageHeight(largest.data()), 102);
}

TEST_F(DisplayTest, DacAndDisplayStart) {
    Vesa();
    SetDacColour(17, 1, 2, 63);
    uint8_t r, g, b;
    vpc::GetDac(17, r, g, b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 63);
    BlackPalette();
    vpc::GetDac(17, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    // Shows page 1 by starting the display at its first scan line; PageOffset, which chooses where
    // drawing goes, is not set here.
    SetDisplayStart(0, 400);
    EXPECT_EQ(vpc::TheMachine().video.displayStartY, 400);
    VesaDone();
    EXPECT_EQ(vpc::TheMachine().video.biosMode, vpc::kModeText);
}

}  // namespace
}  // namespace bm14::test
