// Decoding article pictures into strips, whatever the member holds, and
// choosing the picture in view.
#include "tests/gfxviewer/viewer_fixture.h"

namespace bm14::test {
namespace {

// Builds small PCX files in memory, feeds them to the picture loader and checks the strips,
// colours and screen pixels that come out. A picture is cut into strips of 16 rows, one per text
// line, and its 71 colours go to palette entries 160 to 230, so a pixel of value v shows as 160 +
// v. Most tests hand the bytes straight to LoadInlinePictureFrom; the later ones go through an
// archive and the catalogue. Each test ends by releasing the picture and comparing heap use with
// the level taken in SetUp.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Header (Ymax, BytesPerLine), pixels coded as single bytes or runs, marker,
// then `palette` bytes.
Bytes Picture(uint32_t bytesPerLine, uint32_t height, const Bytes& pixels, const Bytes& palette) {
    Bytes pcx(128, 0);
    pcx[0] = 10;
    // The minimum coordinates stay zero, so the maximum fields hold the size less one.
    Put16(pcx, 8, bytesPerLine - 1);
    Put16(pcx, 10, height - 1);
    Put16(pcx, 66, bytesPerLine);
    for (size_t i = 0; i < pixels.size();) {
        size_t n = 1;
        while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 63) ++n;
        // A byte of 0xC0 or more reads as a run count, so even a single pixel that high needs a
        // count of 1 before it. The limit of 63 keeps the count byte within 0xFF.
        if (n > 1 || pixels[i] >= 0xC0) pcx.push_back(uint8_t(0xC0 + n));
        pcx.push_back(pixels[i]);
        i += n;
    }
    pcx.push_back(0x0C);
    pcx.insert(pcx.end(), palette.begin(), palette.end());
    return pcx;
}

// Neighbouring pixels always differ, so Picture codes each as one byte and the coded size is
// exactly width * height.
Bytes Pattern(uint32_t width, uint32_t height) {
    Bytes p(size_t(width) * height);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i % 71);
    return p;
}

// Three bytes for each of 71 colours; the largest is 212 + 7 = 219, so nothing wraps.
Bytes Palette213() {
    Bytes p(213);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i + 7);
    return p;
}

magazine::ArticlePicture Record(uint8_t lines, uint16_t firstLine = 1, uint16_t x = 0) { return {1, lines, firstLine, x, 0}; }

class InlinePictureTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        vpc::ResetMachine();
        ResetReader();
        ASSERT_EQ(VesaInit(kVesaMode640x400, true), 0);
        // Taken last, so that whatever the set-up itself allocates belongs to the baseline.
        heapBefore_ = vpc::TheMachine().runtime.heapUsed;
    }
    // Every strip held was released.
    void ExpectReleased() {
        FreeInlinePicture();
        EXPECT_EQ(vpc::TheMachine().runtime.heapUsed, heapBefore_);
        EXPECT_EQ(InlinePicture.number, 0);
    }
    int HeldStrips() const {
        int n = 0;
        // Slots count from 1. All are looked at, so a gap would not hide later strips.
        for (int s = 1; s <= kMaxHeldStrips; ++s) n += InlinePicture.strip[s] != nullptr;
        return n;
    }
    uint32_t heapBefore_ = 0;
};

TEST_F(InlinePictureTest, StripsPixelsAndPalette) {
    // 200 rows give 13 strips, the last of 8; an odd width shows the padding column.
    const Bytes pcx = Picture(100, 200, Pattern(100, 200), Palette213());
    LoadInlinePictureFrom(pcx.data(), int32_t(pcx.size()), 1, Record(13));
    EXPECT_EQ(HeldStrips(), 13);
    EXPECT_EQ(InlinePicture.lastStripRows, 8);
    EXPECT_EQ(ImageHeight(InlinePicture.strip[13]), 8);
    EXPECT_EQ(ImageWidth(InlinePicture.strip[1]), 100);
    EXPECT_EQ(ImagePixels(InlinePicture.strip[1])[0], 160);       // value 0
    EXPECT_EQ(ImagePixels(InlinePicture.strip[1])[70], 230);      // value 70
    // Strip 2 starts at pixel 16 * 100 = 1600, value 38, shown as 198.
    EXPECT_EQ(ImagePixels(InlinePicture.strip[2])[0], 160 + 1600 % 71);
    for (int c = 0; c < kPictureColours; ++c) {
        uint8_t r, g, b;
        vpc::GetDac(uint8_t(160 + c), r, g, b);
        // The file's 8-bit components are divided by 4 for the 6-bit DAC: colour 70 has red 217,
        // giving 54.
        EXPECT_EQ(r, (3 * c + 7) / 4);
        EXPECT_EQ(b, (3 * c + 9) / 4);
        EXPECT_EQ(ArtworkPalette[3 * (160 + c) + 1], (3 * c + 8) / 4);
    }
    ExpectReleased();
}

TEST_F(InlinePictureTest, DrawsStripsBesideTheirLines) {
    const Bytes pcx = Picture(20, 40, Pattern(20, 40), Palette213());  // 3 strips, the last of 8 rows
    LoadInlinePictureFrom(pcx.data(), int32_t(pcx.size()), 1, Record(3, 10, 300));
    FillBar(0, 71, 639, 329, 0);
    DrawPictureStrips(9);  // lines 9..24: strips in rows 2..4
    auto at = [](int x, int y) { return vpc::VideoMemory()[size_t(y) * 640 + size_t(x)]; };
    EXPECT_EQ(at(300, 72), 0);
    EXPECT_EQ(at(300, 88), 160);
    EXPECT_EQ(at(300, 88 + 16), uint8_t(160 + 320 % 71));
    // Picture row 39 starts at pixel 780, value 70, shown as 230.
    EXPECT_EQ(at(300, 120 + 7), uint8_t(160 + (32 * 20 + 7 * 20) % 71));
    EXPECT_EQ(at(300, 120 + 8), 0);  // the last strip has 8 rows
    ExpectReleased();
}

TEST_F(InlinePictureTest, WhateverTheMemberHolds) {
    struct Case {
        const char* what;
        Bytes member;
        uint8_t lines;
        int held;
        uint16_t width;
    };
    const Bytes full = Picture(64, 64, Pattern(64, 64), Palette213());
    Bytes wide = Picture(400, 32, Pattern(400, 32), Palette213());
    // Half of the 4310 bytes after the header is 2155, or 33 whole rows of 64: two full strips,
    // and the odd row yields none.
    Bytes cut(full.begin(), full.begin() + 128 + (full.size() - 128) / 2);
    // The 20-byte header reaches the height field at offset 10 but not the row length at 66, hence
    // rows without pixels.
    const Case cases[] = {
        {"complete", full, 4, 4, 64},
        {"record with more lines than strips", full, 9, 4, 64},
        {"record with fewer lines than strips", full, 2, 2, 64},
        {"wider than 320", wide, 2, 2, 320},
        {"ends early", cut, 4, 2, 64},  // 33 of 64 rows
        {"header only", Bytes(full.begin(), full.begin() + 128), 4, 0, 64},
        {"empty", Bytes{}, 13, 1, 0},  // one row of no pixels
        {"short header", Bytes(full.begin(), full.begin() + 20), 4, 4, 0},  // 64 rows of no pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadInlinePictureFrom(c.member.data(), int32_t(c.member.size()), 1, Record(c.lines));
        EXPECT_EQ(HeldStrips(), c.held);
        EXPECT_EQ(InlinePicture.width, c.width);
        // The count comes from the record, not from what was decoded, so drawing has to cope with
        // slots that hold no strip.
        EXPECT_EQ(InlinePicture.strips, c.lines);
        DrawPictureStrips(1);
        ExpectReleased();
    }
    // The wide picture's palette is found after its full rows.
    LoadInlinePictureFrom(wide.data(), int32_t(wide.size()), 1, Record(2));
    // Columns past 320 are dropped from the strips but must still be read, or pixel bytes would be
    // taken for the palette.
    EXPECT_EQ(ArtworkPalette[3 * 160], 7 / 4);
    EXPECT_EQ(ArtworkPalette[3 * 230 + 2], (212 + 7) / 4);
    ExpectReleased();
}

TEST_F(InlinePictureTest, PaletteAcrossABlockBoundaryFromTheArchive) {
    // 88 x 44 pixels of one byte each: the marker is member byte 4000, the
    // palette runs on into the second 4096-byte block.
    Bytes pixels(88 * 44);
    // Alternating values prevent runs, which would move the marker away from byte 4000.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 2 ? 5 : 6);
    const Bytes pcx = Picture(88, 44, pixels, Palette213());
    // The palette starts at byte 4001, so 95 of its bytes lie in the first block and 118 in the
    // second; colour 31 is split before its blue component.
    ASSERT_EQ(pcx.size(), 4000u + 1 + 213);
    WriteFile("BM14.DAT", bm14pack::WriteArchive({{"1.PCX", pcx}}));
    archive::LoadDirectory();
    magazine::ArticlePictures[1] = Record(3);
    LoadInlinePicture(1);
    EXPECT_EQ(HeldStrips(), 3);
    for (int c = 0; c < kPictureColours; ++c) {
        ASSERT_EQ(ArtworkPalette[3 * (160 + c)], (3 * c + 7) / 4) << c;
        ASSERT_EQ(ArtworkPalette[3 * (160 + c) + 2], (3 * c + 9) / 4) << c;
    }
    ExpectReleased();
}

TEST_F(InlinePictureTest, BookPicturesComeIntoViewAndLoadOnce) {
    archive::LoadDirectory();
    magazine::BuildCatalogue();
    SelectPicture(23, 1);
    EXPECT_EQ(InlinePicture.number, 7);
    EXPECT_EQ(InlinePicture.x, 512);
    EXPECT_EQ(InlinePicture.firstLine, 3);
    EXPECT_FALSE(PictureAvailable);
    SelectPicture(23, 48);
    EXPECT_EQ(InlinePicture.number, 3);

    // Starts afresh so that the load count below covers the sweep alone.
    ResetReader();
    archive::LoadDirectory();
    magazine::BuildCatalogue();
    std::vector<int> numbers;
    for (int top = 1; top <= 100; ++top) {
        SelectPicture(23, top);
        // Index i holds the result for top line i + 1.
        numbers.push_back(InlinePicture.number);
    }
    EXPECT_EQ(InlinePicture.loads, 2u);
    EXPECT_EQ(numbers[15], 7);  // out of view at line 16, still loaded
    EXPECT_EQ(numbers[46], 7);
    EXPECT_EQ(numbers[47], 3);
    EXPECT_EQ(numbers[99], 3);
    ExpectReleased();
}

}  // namespace
}  // namespace bm14::test
