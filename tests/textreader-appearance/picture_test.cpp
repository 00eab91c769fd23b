// Pictures in 320x200: rows onto the screen, centring, cutting, the chunk
// seam, the palette in colour and in grey, and how the reader dismisses one.
#include <cstring>
#include <filesystem>

#include "tests/support/pcx_bytes.h"
#include "tests/textreader-appearance/fixture.h"
#include "textreader/mouse.h"
#include "textreader/picture.h"

namespace bm14b::test {
namespace {

using bm14::test::AppendPcxPixels;
using bm14::test::PcxHeader;

// A palette entry i of (i, 255 - i, i / 2), 8-bit.
Bytes TestPalette() {
    // The three channels run differently, so swapped or shifted components show. Entry 255 is
    // (255, 0, 127), which the DAC holds in 6 bits as (63, 0, 31).
    Bytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(3 * i)] = uint8_t(i);
        palette[size_t(3 * i + 1)] = uint8_t(255 - i);
        palette[size_t(3 * i + 2)] = uint8_t(i / 2);
    }
    return palette;
}

// Header, coded pixels (W x H of them, row by row), marker 12 and palette.
Bytes Picture(uint16_t xmax, uint16_t ymax, const Bytes& pixels, const Bytes& palette = TestPalette()) {
    // The header takes the greatest coordinates, one less than the size. The pixels must come in
    // rows of even width: for xmax 198 that is 200 bytes a row.
    Bytes member = PcxHeader(xmax, ymax);
    AppendPcxPixels(pixels.data(), pixels.size(), member);
    member.push_back(12);
    member.insert(member.end(), palette.begin(), palette.end());
    return member;
}

// Each row starts 3 higher than the one above, so a row drawn at the wrong height shows. The
// remainder keeps values below 0xC0, where PCX run markers begin, so each can be coded as a single
// byte.
Bytes Pixels(uint32_t width, uint32_t height) {
    Bytes pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) pixels[size_t(y) * width + x] = uint8_t((x + 3 * y) % 0xC0);
    }
    return pixels;
}

// Coordinates count from 0, with one byte a pixel and 320 a row: (319, 199) is byte 63999.
uint8_t ScreenPixel(int x, int y) { return vpc::VideoMemory()[320 * y + x]; }

// Gives the entry as an array so that one comparison covers all three components, each from 0 to
// 63.
std::array<uint8_t, 3> Dac(int i) {
    std::array<uint8_t, 3> rgb{};
    vpc::GetDac(uint8_t(i), rgb[0], rgb[1], rgb[2]);
    return rgb;
}

// Stands for "no palette was loaded". Even entry 0 would betray the test palette, since its (0,
// 255, 0) becomes (0, 63, 0).
bool PaletteBlack() {
    for (int i = 0; i < 256; ++i) {
        if (Dac(i) != std::array<uint8_t, 3>{0, 0, 0}) return false;
    }
    return true;
}

using PictureVgaTest = TextReaderTest;

TEST_F(PictureVgaTest, AFullScreenPictureFillsTheScreenRowByRow) {
    const Bytes pixels = Pixels(320, 200);
    MakeArchive({{"FULL.PCX", Picture(319, 199, pixels)}});
    DrawPictureVga("FULL.PCX", 1);
    EXPECT_EQ(vpc::BiosVideoMode(), vpc::kMode320x200);
    EXPECT_EQ(std::memcmp(vpc::VideoMemory(), pixels.data(), pixels.size()), 0);
    // Going from 8 to 6 bits divides by 4 and drops the rest; blue is already i / 2, hence i / 8.
    // Entry 128 becomes (32, 31, 16).
    for (int i : {0, 1, 128, 255}) EXPECT_EQ(Dac(i), (std::array<uint8_t, 3>{uint8_t(i / 4), uint8_t((255 - i) / 4), uint8_t(i / 8)}));
}

TEST_F(PictureVgaTest, ANarrowPictureIsCentredOnIndexZero) {
    // Greatest x 198: rows of 200 pixels (made even), 60 columns either side.
    const Bytes pixels = Pixels(200, 3);
    MakeArchive({{"NARROW.PCX", Picture(198, 2, pixels)}});
    DrawPictureVga("NARROW.PCX", 1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The margin is (320 - 200) / 2 = 60, so screen column 60 shows picture column 0 and
            // column 259 shows 199.
            const uint8_t want = x >= 60 && x < 260 ? pixels[size_t(y * 200 + x - 60)] : 0;
            ASSERT_EQ(ScreenPixel(x, y), want) << x << "," << y;
        }
    }
    // Row 3 is the first below the picture: centring is sideways only, and the rows start at the
    // top.
    for (int x = 0; x < 320; ++x) EXPECT_EQ(ScreenPixel(x, 3), 0);
}

TEST_F(PictureVgaTest, ARunMarkerEndingAChunkTakesItsValueFromTheNext) {
    // Member bytes 128..4094 are single pixels, 4095 a run of 5, 4096 its value.
    Bytes member = PcxHeader(319, 19);
    // The header takes 128 bytes, so 3967 single pixels fill offsets 128 to 4094 and leave the
    // marker on the last byte of a 4096-byte chunk.
    const int singles = 4095 - 128;
    for (int i = 0; i < singles; ++i) member.push_back(uint8_t(i % 0xC0));
    member.push_back(0xC5);
    member.push_back(0x33);
    // 6400 - 3967 - 5 = 2428 pixels complete the 20 rows exactly. With any other count the marker
    // 12 would not stand where the pixels end.
    const int rest = 320 * 20 - singles - 5;
    for (int i = 0; i < rest; ++i) member.push_back(7);
    member.push_back(12);
    const Bytes palette = TestPalette();
    member.insert(member.end(), palette.begin(), palette.end());
    // Guards the premise: if the header's length changed, the run would miss the seam and the test
    // would prove nothing.
    ASSERT_EQ(member[4095], 0xC5);
    MakeArchive({{"SEAM.PCX", member}});
    DrawPictureVga("SEAM.PCX", 1);
    const uint8_t* screen = vpc::VideoMemory();
    // The pixels just before and just after the run are checked too, so a run that is shifted,
    // shortened or lengthened fails.
    EXPECT_EQ(screen[singles - 1], uint8_t((singles - 1) % 0xC0));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(screen[singles + i], 0x33) << i;
    EXPECT_EQ(screen[singles + 5], 7);
    EXPECT_EQ(screen[320 * 20 - 1], 7);
    EXPECT_EQ(Dac(255), (std::array<uint8_t, 3>{63, 0, 31}));
}

TEST_F(PictureVgaTest, InGreyEachEntryIsTheRoundedMeanOfItsColours) {
    Bytes palette(768, 0);
    // Entry 2 tells rounding from truncation: 11 / 3 = 3.67 rounds to 4 and gives 1 in the DAC,
    // where 3 would give 0. Entry 3 sums to 351, a mean of 117, which gives 29.
    const Bytes entry1 = {255, 0, 0}, entry2 = {3, 4, 4}, entry3 = {200, 100, 51};
    std::copy(entry1.begin(), entry1.end(), palette.begin() + 3);
    std::copy(entry2.begin(), entry2.end(), palette.begin() + 6);
    std::copy(entry3.begin(), entry3.end(), palette.begin() + 9);
    MakeArchive({{"GREY.PCX", Picture(1, 0, {1, 2}, palette)}});
    DrawPictureVga("GREY.PCX", 0);
    EXPECT_EQ(Dac(1), (std::array<uint8_t, 3>{21, 21, 21}));  // 85
    EXPECT_EQ(Dac(2), (std::array<uint8_t, 3>{1, 1, 1}));     // 3.67 -> 4
    EXPECT_EQ(Dac(3), (std::array<uint8_t, 3>{29, 29, 29}));  // 117
    // The same member drawn again in colour, so nothing of the grey palette may remain.
    DrawPictureVga("GREY.PCX", 1);
    EXPECT_EQ(Dac(1), (std::array<uint8_t, 3>{63, 0, 0}));
    EXPECT_EQ(Dac(3), (std::array<uint8_t, 3>{50, 25, 12}));
}

TEST_F(PictureVgaTest, WhatDoesNotFitTheScreenIsCut) {
    // 700 x 250: wider than the row buffer and taller than the screen.
    const Bytes pixels = Pixels(700, 250);
    MakeArchive({{"HUGE.PCX", Picture(699, 249, pixels)}, {"AFTER.DAT", Bytes(64, 0xEE)}});
    DrawPictureVga("HUGE.PCX", 1);
    // Picture row y begins at pixel y * 700. The 380 pixels right of the screen must be dropped,
    // not carried into the next row, and the left edge stays at column 0.
    for (int y = 0; y < 200; y += 37) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(ScreenPixel(x, y), pixels[size_t(y) * 700 + size_t(x)]) << x << "," << y;
    }
    EXPECT_EQ(ScreenPixel(319, 199), pixels[199 * 700 + 319]);
    // Nothing beyond the screen's 64,000 bytes was written.
    for (size_t i = 64000; i < 64000 + 4096; ++i) ASSERT_EQ(vpc::VideoMemory()[i], 0) << i;
    // The palette stands behind all 250 rows, so the 50 below the screen must still be passed over
    // to reach it.
    EXPECT_EQ(Dac(255), (std::array<uint8_t, 3>{63, 0, 31}));
}

TEST_F(PictureVgaTest, WithoutAWholePaletteAfterThePixelsTheScreenStaysBlack) {
    const Bytes pixels = Pixels(320, 10);
    Bytes whole = Picture(319, 9, pixels);
    // Cut inside the pixels: the rows that came are drawn, the rest stay 0.
    Bytes cut(whole.begin(), whole.begin() + 128 + 1000);
    // 767 bytes after the pixels (the marker and 766 of the palette).
    Bytes shortPalette(whole.begin(), whole.end() - 2);
    MakeArchive({{"CUT.PCX", cut}, {"SHORT.PCX", shortPalette}, {"AFTER.DAT", Bytes(800, 0xEE)}});

    DrawPictureVga("CUT.PCX", 1);
    EXPECT_TRUE(PaletteBlack());
    EXPECT_EQ(ScreenPixel(319, 2), pixels[320 * 3 - 1]);
    // Row 3 got 40 of its pixels: an unfinished row is not shown.
    for (int y : {3, 9}) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(ScreenPixel(x, y), 0) << x << "," << y;
    }

    DrawPictureVga("SHORT.PCX", 1);
    EXPECT_TRUE(PaletteBlack());
    EXPECT_EQ(ScreenPixel(319, 9), pixels[320 * 10 - 1]);
}

TEST_F(PictureVgaTest, KeysTypedBeforeThePictureIsCompleteDismissItAndAreDropped) {
    MakeArchive({{"P.PCX", Picture(319, 199, Pixels(320, 200))}});
    for (uint8_t c : {'a', 'b', 'c'}) vpc::PushKeystroke(c, 0x1E);
    // An extended key, with character 0. Four keys now wait, and taking only the one that
    // dismisses the picture would leave three.
    vpc::PushKeystroke(0, 0x48);
    ShowPictureVga("P.PCX", 1);
    EXPECT_EQ(vpc::KeyBufferCount(), 0);
    EXPECT_EQ(vpc::BiosVideoMode(), vpc::kModeText);
}

TEST_F(PictureVgaTest, APressEndsThePictureAtItsRelease) {
    // Two pictures in a row: the press ends the first, which returns only at
    // the release, so the second waits for a click of its own.
    MakeArchive({{"P.PCX", Picture(319, 199, Pixels(320, 200))}});
    const int code = RunScripted("wait 5\ndown left\nwait 5\ndump held.dmp\nup left\nwait 5\ndump second.dmp\n"
                                 "wait 10\ndump still.dmp\nclick left\nwait 5\ndump after.dmp\n",
                                 [] {
                                     MouseReset();
                                     ShowPictureVga("P.PCX", 1);
                                     ShowPictureVga("P.PCX", 0);
                                     for (;;) vpc::WaitVerticalRetrace();
                                 });
    EXPECT_EQ(code, 0);
    const Bytes held = ReadFile("held.dmp"), second = ReadFile("second.dmp");
    ASSERT_EQ(held.size(), 781u + 64000u);
    ASSERT_EQ(second.size(), 781u + 64000u);
    EXPECT_EQ(held[13 + 3 * 255], 63) << "the first picture, in colour, while the button is down";
    EXPECT_NE(Bytes(held.begin() + 13, held.begin() + 781), Bytes(second.begin() + 13, second.begin() + 781))
        << "the second, in grey";
    EXPECT_EQ(ReadFile("still.dmp"), second);
    EXPECT_TRUE(ReadTextDump("after.dmp").has_value());
}

TEST_F(PictureVgaTest, TheWaitAndTheReturnRunInTheHeadlessBackend) {
    MakeArchive({{"P.PCX", Picture(319, 199, Pixels(320, 200))}});
    // The first dump falls while ShowPictureVga waits, the second after Space has ended that wait.
    const int code = RunScripted("wait 5\ndump shown.dmp\nkey Space\nwait 5\ndump after.dmp\n", [] {
        MouseReset();
        ShowPictureVga("P.PCX", 1);
        for (;;) vpc::WaitVerticalRetrace();  // until the script's end closes the program
    });
    EXPECT_EQ(code, 0);
    const Bytes shown = ReadFile("shown.dmp");
    // 13 bytes and the 768 of the palette make 781, followed by one byte for each of the 64,000
    // pixels.
    ASSERT_EQ(shown.size(), 781u + 64000u);
    EXPECT_EQ(shown[8], 1);
    // The red component of entry 255.
    EXPECT_EQ(shown[13 + 3 * 255], 63);
    const std::optional<TextDump> after = ReadTextDump("after.dmp");
    EXPECT_TRUE(after.has_value()) << "the key returned to the text screen";
}

TEST_F(PictureVgaTest, AMissingMemberEndsTheProgramAndAFailedReadIsARunTimeError) {
    MakeArchive({{"P.PCX", Picture(319, 199, Pixels(320, 200))}});
    EXPECT_EQ(ExitCodeOf([] { DrawPictureVga("NONE.PCX", 1); }), 0);
    EXPECT_EQ(vpc::BiosVideoMode(), vpc::kModeText) << "the screen keeps what it shows";

    std::filesystem::resize_file("BM14.DAT", std::filesystem::file_size("BM14.DAT") - 100);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf([] { DrawPictureVga("P.PCX", 1); }), 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 100: disk read error\n");

    // The read of the second chunk fails: the first held 12 rows and 128
    // pixels of the next, which is not shown.
    const Bytes pixels = Pixels(320, 200);
    MakeArchive({{"P.PCX", Picture(319, 199, pixels)}});
    std::filesystem::resize_file("BM14.DAT", std::filesystem::file_size("BM14.DAT") - 60000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf([] { DrawPictureVga("P.PCX", 1); }), 100);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ScreenPixel(319, 11), pixels[320 * 12 - 1]);
    for (int x = 0; x < 320; ++x) ASSERT_EQ(ScreenPixel(x, 12), 0) << x;

    // Ten bytes after the pixels, too few for a palette, and the last of them
    // missing from the archive: still read, still an error.
    const Bytes whole = Picture(319, 9, Pixels(320, 10));
    MakeArchive({{"TEN.PCX", Bytes(whole.begin(), whole.end() - 758)}});
    std::filesystem::resize_file("BM14.DAT", std::filesystem::file_size("BM14.DAT") - 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf([] { DrawPictureVga("TEN.PCX", 1); }), 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 100: disk read error\n");
}

}  // namespace
}  // namespace bm14b::test
