#include "tests/gfx/fixture.h"

#include "gfxreader/menu.h"

namespace bm14::test {
namespace {

constexpr uint8_t kBottomColour = 101, kTopColour = 102;

Bytes Record(int w, int h, uint8_t fill, int storedW = -1, int storedH = -1) {
    Bytes r = MakeImage(w, h, Bytes(size_t(w) * size_t(h), fill));
    Put16(r, 0, uint16_t(storedW < 0 ? w : storedW));
    Put16(r, 2, uint16_t(storedH < 0 ? h : storedH));
    return r;
}

// BMTHINGS.DAT with every block recognisable: palette entry i is
// (i mod 64, 2i mod 64, 3i mod 64), button image n is filled with n, the
// panels with 101 and 102 (the top panel's counter area with a gradient),
// pointer shape s with 150 + s, the slots with 160 and 161.
Bytes Artwork(bool wrongHeaders = false) {
    Bytes a;
    for (int i = 0; i < 256; ++i) {
        a.push_back(uint8_t(i % 64));
        a.push_back(uint8_t(2 * i % 64));
        a.push_back(uint8_t(3 * i % 64));
    }
    auto add = [&](const Bytes& r) { a.insert(a.end(), r.begin(), r.end()); };
    for (int n = 1; n <= 20; ++n) add(Record(33, 33, uint8_t(n), wrongHeaders ? 640 : -1, wrongHeaders ? 400 : -1));
    for (int n = 21; n <= 22; ++n) add(Record(67, 33, uint8_t(n)));
    add(Record(640, 71, kBottomColour));
    Bytes top = Record(640, 79, kTopColour, wrongHeaders ? 65535 : -1);
    for (int y = 5; y <= 20; ++y)
        for (int x = 24; x <= 231; ++x) top[4 + size_t(y) * 640 + size_t(x)] = uint8_t(x + y);
    add(top);
    for (int s = 1; s <= 3; ++s) add(Record(16, 16, uint8_t(150 + s)));
    add(Record(27, 27, 160));
    add(Record(27, 27, 161));
    return a;
}

class ArtworkTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        SetDefaultConfig();
        CurrentMenu = 1;
        Vesa();
    }
    void Load(const Bytes& artwork = Artwork()) {
        UseArchive({{"BMTHINGS.DAT", artwork}});
        LoadArtwork();
        TextColoursIntoPalette();
    }
    // The image number drawn at a button position.
    static uint8_t FaceAt(int x) { return VideoAt(x + 16, kButtonY + 16); }
};

TEST_F(ArtworkTest, LayoutOfTheMember) {
    const Bytes artwork = Artwork();
    ASSERT_EQ(artwork.size(), size_t(magazine::kArtworkBytes));
    Load(artwork);
    EXPECT_EQ(ArtworkPalette[3 * 7 + 1], 14);
    // Entries 254 and 255 carry the text colours.
    EXPECT_EQ(Bytes(ArtworkPalette + 762, ArtworkPalette + 768), (Bytes{60, 50, 20, 20, 35, 55}));
    for (int n = 1; n <= 22; ++n) {
        ASSERT_NE(ButtonImages[n], nullptr);
        EXPECT_EQ(ImageWidth(ButtonImages[n]), n <= 20 ? 33 : 67);
        EXPECT_EQ(ImageHeight(ButtonImages[n]), 33);
        EXPECT_EQ(ImagePixels(ButtonImages[n])[0], n);
        EXPECT_EQ(ImagePixels(ButtonImages[n])[ImageSize(1, 1, ImageWidth(ButtonImages[n]), 33) - 5], n);
    }
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(PointerShapes[s].pixels()[255], 150 + s);
    EXPECT_EQ(SlotEmptyImage.pixels()[0], 160);
    EXPECT_EQ(SlotSetImage.pixels()[27 * 27 - 1], 161);
    // Both panels on both pages; the content area untouched.
    for (int page : {0, 400}) {
        EXPECT_EQ(VideoAt(0, page + 0), kTopColour);
        EXPECT_EQ(VideoAt(639, page + 78), kTopColour);
        EXPECT_EQ(VideoAt(300, page + 200), 0);
        EXPECT_EQ(VideoAt(0, page + 329), kBottomColour);
        EXPECT_EQ(VideoAt(639, page + 399), kBottomColour);
    }
    ASSERT_NE(CounterBackground, nullptr);
    EXPECT_EQ(ImageWidth(CounterBackground), 208);
    EXPECT_EQ(ImageHeight(CounterBackground), 16);
    EXPECT_EQ(ImagePixels(CounterBackground)[0], 24 + 5);
    EXPECT_EQ(ImagePixels(CounterBackground)[208 * 16 - 1], 231 + 20);
    ReleaseArtwork();
    EXPECT_EQ(ButtonImages[1], nullptr);
    EXPECT_EQ(vpc::TheMachine().runtime.heapUsed, 0u);
}

TEST_F(ArtworkTest, StoredSizesAndShortMembersAreHarmless) {
    Load(Artwork(true));  // headers claiming 640 x 400 and 65,535 wide
    EXPECT_EQ(ImageWidth(ButtonImages[1]), 33);
    EXPECT_EQ(ImageHeight(ButtonImages[1]), 33);
    EXPECT_EQ(VideoAt(0, 0), kTopColour);
    EXPECT_EQ(VideoAt(0, 79), 0);

    // A member cut inside the button images: the rest reads as 0.
    ResetArtwork();
    Bytes cut = Artwork();
    cut.resize(5000);
    UseArchive({{"BMTHINGS.DAT", cut}, {"NEXT.DAT", Bytes(200000, 0xEE)}});
    LoadArtwork();
    EXPECT_EQ(ImagePixels(ButtonImages[3])[0], 3);
    EXPECT_EQ(ImagePixels(ButtonImages[10])[0], 0);  // not the next member's bytes
    EXPECT_EQ(ImageWidth(ButtonImages[10]), 33);
    EXPECT_EQ(PointerShapes[1].pixels()[0], 0);
}

TEST_F(ArtworkTest, MissingArtworkEndsTheProgram) {
    UseArchive({{"OTHER.DAT", Bytes(10)}});
    EXPECT_THROW(LoadArtwork(), vpc::ProgramExit);
}

TEST_F(ArtworkTest, FrameDrawsEveryButtonOncePerPage) {
    Load();
    FillBar(0, 0, 639, 399, 0);
    PageOffset = 400;
    vpc::SetDac(5, 9, 9, 9);
    DrawFrame();
    SetMenuButtons();
    EXPECT_EQ(PageOffset, 0);
    EXPECT_EQ(vpc::TheMachine().video.dac[5][0], 0);  // the palette is black
    EXPECT_EQ(VideoAt(0, 0), kTopColour);
    EXPECT_EQ(VideoAt(0, 729), kBottomColour);
    // Menu 1 without bookmarks: the faces of the menu screen on page 0.
    const int xs[] = {19, 64, 109, 154, 199, 244, 377, 422, 467, 512, 591};
    const uint8_t faces[] = {1, 5, 7, 3, 15, 19, 17, 12, 13, 21, 10};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(FaceAt(xs[i]), faces[i]) << xs[i];
    EXPECT_EQ(VideoAt(19 + 16, 400 + kButtonY + 16), kBottomColour);  // page 1 has no faces yet

    // Unchanged states draw nothing: paint over a face and draw again.
    FillBar(199, 349, 231, 381, 33);
    DrawButtons();
    EXPECT_EQ(FaceAt(199), 33);

    // The first DrawButtons on the other page draws them all there.
    PageOffset = 400;
    DrawButtons();
    for (int i = 0; i < 11; ++i) EXPECT_EQ(VideoAt(xs[i] + 16, 400 + kButtonY + 16), faces[i]) << xs[i];
}

TEST_F(ArtworkTest, ButtonStatesFollowMenuAndBookmarks) {
    Load();
    ClearDrawnButtons();
    SetMenuButtons();
    EXPECT_EQ(FaceAt(199), 15);  // back inactive in menu 1
    EXPECT_EQ(FaceAt(467), 13);  // no bookmark
    CurrentMenu = 4;
    Bookmarks[7].item = 26;
    SetMenuButtons();
    EXPECT_EQ(FaceAt(199), 16);
    EXPECT_EQ(FaceAt(467), 14);
    EXPECT_EQ(ButtonStates[6], 1);

    // Other values leave the face as it is.
    ButtonStates[5] = 0;
    ButtonStates[8] = 7;
    FillBar(422, 349, 454, 381, 44);
    FillBar(591, 349, 623, 381, 45);
    DrawButtons();
    EXPECT_EQ(FaceAt(422), 44);
    EXPECT_EQ(FaceAt(591), 45);
}

TEST_F(ArtworkTest, PaletteThroughChannelOrder) {
    Load();
    struct Case { std::array<uint8_t, 3> order; std::array<int, 3> from; };
    const Case cases[] = {
        {{1, 2, 3}, {0, 1, 2}},
        {{3, 2, 1}, {2, 1, 0}},  // red and blue exchanged
        {{2, 3, 1}, {1, 2, 0}},
        {{1, 1, 1}, {0, 0, 0}},
        {{0, 2, 3}, {0, 1, 2}},  // out of range: the default order
        {{1, 2, 4}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        ChannelOrder = c.order;
        ApplyArtworkPalette();
        for (int i : {0, 7, 100, 254, 255}) {
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_EQ(vpc::TheMachine().video.dac[i][ch], ArtworkPalette[3 * i + c.from[ch]])
                    << int(c.order[0]) << int(c.order[1]) << int(c.order[2]) << " entry " << i;
            }
        }
    }
}

}  // namespace
}  // namespace bm14::test
