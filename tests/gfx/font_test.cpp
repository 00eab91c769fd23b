#include "tests/gfx/fixture.h"

namespace bm14::test {
namespace {

// A font whose glyph k has row r = k XOR r, except the glyphs set below.
Bytes TestFont(uint8_t salt = 0) {
    Bytes font(4096);
    for (int k = 0; k < 256; ++k)
        for (int r = 0; r < 16; ++r) font[size_t(16 * k + r)] = uint8_t(k ^ r ^ salt);
    for (int r = 0; r < 16; ++r) {
        font[size_t(16 * 'A' + r)] = r % 2 ? 0x80 : 0x01;  // leftmost, rightmost pixel
        font[size_t(4080 + r)] = 0xFF;                    // code 255: a full block
    }
    return font;
}

class FontTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        UseArchive({{"BMCHARS2.DAT", TestFont()}, {"BMCHARS0.DAT", TestFont(0x5A)}});
        Vesa();
    }
};

TEST_F(FontTest, LoadsTheNumberedMember) {
    EXPECT_EQ(magazine::FontMemberName(2), "BMCHARS2.DAT");
    EXPECT_EQ(magazine::FontMemberName(0), "BMCHARS0.DAT");
    LoadFont(2);
    EXPECT_EQ(Bytes(FontTable, FontTable + 4096), TestFont());
    LoadFont(0);
    EXPECT_EQ(Bytes(FontTable, FontTable + 4096), TestFont(0x5A));
}

TEST_F(FontTest, MissingFontEndsTheProgram) {
    EXPECT_EQ(ExitCodeOf([] { LoadFont(5); }), 0);
    EXPECT_EQ(vpc::TheMachine().video.biosMode, vpc::kModeText);
}

TEST_F(FontTest, OneCellExactly) {
    LoadFont(2);
    FillBar(0, 0, 639, 399, 9);
    DrawText(0, 0, "A", 77);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 12; ++x) {
            uint8_t want = 9;
            if (x < 8 && y < 16) want = (y % 2 ? x == 0 : x == 7) ? 77 : 0;
            ASSERT_EQ(VideoAt(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(FontTest, LastCodeAndPositions) {
    LoadFont(2);
    DrawText(16, 32, std::string("x\xFF", 2), 5);
    for (int y = 32; y < 48; ++y)
        for (int x = 24; x < 32; ++x) ASSERT_EQ(VideoAt(x, y), 5);
    // The first cell is glyph 'x' (120): row r = 120 ^ r.
    for (int r = 0; r < 16; ++r)
        for (int j = 0; j < 8; ++j) ASSERT_EQ(VideoAt(16 + j, 32 + r), ((120 ^ r) & (0x80 >> j)) ? 5 : 0);
}

TEST_F(FontTest, EmptyStringDrawsNothing) {
    LoadFont(2);
    FillBar(0, 0, 639, 399, 9);
    DrawText(0, 0, "", 1);
    DrawTextTransparent(0, 0, "", 1);
    EXPECT_EQ(std::count(Video(), Video() + 640 * 400, 9), 640 * 400);
}

TEST_F(FontTest, TransparentKeepsThePictureBetweenStrokes) {
    LoadFont(2);
    FillBar(0, 0, 639, 399, 9);
    DrawTextTransparent(8, 0, "A", 77);
    EXPECT_EQ(VideoAt(8 + 7, 0), 77);
    EXPECT_EQ(VideoAt(8 + 0, 0), 9);
    EXPECT_EQ(VideoAt(8 + 0, 1), 77);
    // Colour 0 draws nothing visible transparently, a black block opaquely.
    DrawTextTransparent(40, 0, "\xFF", 0);
    EXPECT_EQ(VideoAt(40, 0), 9);
    DrawText(40, 0, "\xFF", 0);
    EXPECT_EQ(VideoAt(40, 0), 0);
}

TEST_F(FontTest, LongLinesAndNewFonts) {
    LoadFont(2);
    const std::string line(300, '\xFF');  // only 255 characters are drawn
    DrawText(0, 100, line, 3);
    EXPECT_EQ(VideoAt(639, 100), 3);  // 80 characters fill the width; the rest is clipped
    EXPECT_EQ(VideoAt(0, 116), 0);
    DrawText(0, 200, "A", 4);
    LoadFont(0);
    DrawText(8, 200, "A", 4);
    EXPECT_EQ(VideoAt(7, 200), 4);  // earlier text stays as drawn
    EXPECT_EQ(VideoAt(8, 200), (('A' ^ 0x5A) & 0x80) ? 4 : 0);
    EXPECT_EQ(VideoAt(9, 200), (('A' ^ 0x5A) & 0x40) ? 4 : 0);
}

}  // namespace
}  // namespace bm14::test
