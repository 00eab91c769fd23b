#include "tests/gfx/fixture.h"

namespace bm14::test {
namespace {

// A 16 x 16 shape: a diagonal of colour `ink` over transparent pixels.
PointerShape Shape(uint8_t ink) {
    PointerShape s;
    for (int i = 0; i < 16; ++i) s.pixels()[i * 16 + i] = ink;
    s.pixels()[0 * 16 + 5] = ink;
    return s;
}

class PointerTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Vesa();
        // A screen with a pattern, so that save and restore show.
        for (size_t i = 0; i < 640 * 800; ++i) Video()[i] = uint8_t(1 + i % 97);
        screen_.assign(Video(), Video() + 640 * 800);
        MouseReset();
        MouseSetRange(0, 0, kMouseMaxX, kMouseMaxY);
        InstallPointer();
    }
    bool ScreenAsBefore() const { return Bytes(Video(), Video() + 640 * 800) == screen_; }
    // The pointer's ink pixels stand at top-left (x, y) of scan lines from `page`.
    bool DrawnAt(int x, int y, uint8_t ink, int page = 0) const {
        for (int i = 0; i < 16; ++i) {
            if (VideoAt(x + i, page + y + i) != ink) return false;
        }
        // A transparent pixel shows the screen.
        return VideoAt(x + 1, page + y) == screen_[size_t(page + y) * 640 + size_t(x + 1)];
    }
    Bytes screen_;
};

TEST_F(PointerTest, InstallRegistersTheEventRoutine) {
    EXPECT_TRUE(MousePresent);
    EXPECT_TRUE(PointerInstalled);
    EXPECT_FALSE(PointerVisible);
    const vpc::MouseState& mouse = vpc::TheMachine().mouse;
    EXPECT_EQ(mouse.routine, &PointerHandler);
    EXPECT_EQ(mouse.eventMask, 1);
    EXPECT_EQ(mouse.mickeyX, 4);
    EXPECT_EQ(mouse.mickeyY, 4);
}

TEST_F(PointerTest, ShowFollowHideRestore) {
    SetPointerShape(Shape(200).data(), 3, 1);
    MouseSetPosition(1280, 800);
    ShowPointer();
    EXPECT_TRUE(PointerVisible);
    EXPECT_EQ(PointerX, 320);
    EXPECT_EQ(PointerY, 200);
    EXPECT_TRUE(DrawnAt(320, 200, 200));

    MoveMouse(1283, 803);  // less than a pixel: nothing moves
    EXPECT_EQ(PointerX, 320);
    MoveMouse(400, 40);
    EXPECT_EQ(PointerX, 100);
    EXPECT_EQ(PointerY, 10);
    EXPECT_TRUE(DrawnAt(100, 10, 200));
    EXPECT_EQ(VideoAt(320, 200), screen_[200 * 640 + 320]);  // the old place got its pixels back

    HidePointer();
    EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(PointerTest, HiddenPointerIgnoresMovesAndShowsAtTheMouse) {
    SetPointerShape(Shape(200).data(), 3, 1);
    MouseSetPosition(100, 100);
    ShowPointer();
    HidePointer();
    MoveMouse(2000, 1000);
    EXPECT_TRUE(ScreenAsBefore());
    EXPECT_EQ(PointerX, 25);  // kept: the last drawn position
    ShowPointer();
    EXPECT_TRUE(DrawnAt(500, 250, 200));
}

TEST_F(PointerTest, HideTwiceRestoresOnce) {
    SetPointerShape(Shape(200).data(), 3, 1);
    MouseSetPosition(400, 400);
    ShowPointer();
    HidePointer();
    FillBar(100, 100, 115, 115, 9);  // drawing while hidden
    HidePointer();
    EXPECT_EQ(VideoAt(100, 100), 9);
    EXPECT_EQ(VideoAt(115, 115), 9);
}

TEST_F(PointerTest, RemoveWhileVisibleLeavesTheScreen) {
    SetPointerShape(Shape(200).data(), 3, 1);
    MouseSetPosition(800, 800);
    ShowPointer();
    RemovePointer();
    EXPECT_TRUE(ScreenAsBefore());
    EXPECT_FALSE(PointerInstalled);
    EXPECT_FALSE(PointerVisible);
    EXPECT_EQ(vpc::TheMachine().mouse.routine, nullptr);
    MoveMouse(40, 40);
    EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(PointerTest, ShapeChangeOnVisiblePointerLeavesNoTrace) {
    SetPointerShape(Shape(200).data(), 3, 1);
    MouseSetPosition(800, 800);
    ShowPointer();
    PointerShape other;  // a single pixel at (15, 15)
    other.pixels()[255] = 201;
    SetPointerShape(other.data(), 0, 0);
    EXPECT_TRUE(PointerVisible);
    EXPECT_EQ(HotSpotX, 0);
    size_t changed = 0;
    for (size_t i = 0; i < 640 * 800; ++i) changed += Video()[i] != screen_[i];
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(VideoAt(215, 215), 201);
}

TEST_F(PointerTest, NothingBeforeInstall) {
    RemovePointer();
    SetPointerShape(Shape(200).data(), 3, 1);
    EXPECT_EQ(HotSpotX, 0);  // neither shape nor hot spot taken
    EXPECT_EQ(PointerImage.pixels()[0], 0);
    ShowPointer();
    EXPECT_FALSE(PointerVisible);
    HidePointer();
    EXPECT_TRUE(ScreenAsBefore());
}

TEST_F(PointerTest, FarCornerAndEdgeStrip) {
    SetPointerShape(Shape(200).data(), 3, 1);
    MouseSetPosition(5000, 5000);  // the range keeps it at (2496, 1536)
    ShowPointer();
    EXPECT_EQ(PointerX, 624);
    EXPECT_EQ(PointerY, 384);
    EXPECT_EQ(VideoAt(639, 399), 200);  // the image ends on the page's last pixel
    EXPECT_EQ(VideoAt(0, 400), screen_[400 * 640]);

    // The right-edge strip of the viewer: only with the pointer against the edge.
    struct Case { int mx, my; bool in; };
    const Case cases[] = {{2496, 184, true}, {2496, 1312, true}, {2496, 180, false},
                          {2496, 1316, false}, {2492, 800, false}};
    for (const Case& c : cases) {
        MoveMouse(c.mx, c.my);
        EXPECT_EQ(PointerInRect(627, 47, 627, 329), c.in) << c.mx << "," << c.my;
    }
}

TEST_F(PointerTest, PointerDrawsOnTheSelectedPage) {
    SetPointerShape(Shape(200).data(), 3, 1);
    PageOffset = 400;
    MouseSetPosition(400, 400);
    ShowPointer();
    EXPECT_TRUE(DrawnAt(100, 100, 200, 400));
    EXPECT_EQ(VideoAt(100, 100), screen_[100 * 640 + 100]);
}

TEST_F(PointerTest, PageChangeKeepsAFrozenPointer) {
    SetPointerShape(Shape(200).data(), 3, 1);
    MouseSetPosition(400, 400);
    ShowPointer();  // page 0, shown
    BeginPageChange();
    EXPECT_FALSE(PointerVisible);
    EXPECT_EQ(PageOffset, 400);
    EXPECT_TRUE(DrawnAt(100, 100, 200, 0));  // the frozen copy on the shown page
    EXPECT_EQ(VideoAt(0, 400 + 71), 0);      // the hidden page's content area cleared
    EXPECT_EQ(VideoAt(639, 400 + 329), 0);
    EXPECT_NE(VideoAt(0, 400 + 70), 0);
    EXPECT_NE(VideoAt(0, 400 + 330), 0);

    MoveMouse(800, 800);  // the event routine is off: nothing follows
    EXPECT_TRUE(DrawnAt(100, 100, 200, 0));

    EndPageChange();
    EXPECT_TRUE(PointerVisible);
    EXPECT_EQ(vpc::TheMachine().video.displayStartY, 400);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(VideoAt(200 + i, 600 + i), 200);  // live on the new page
    EXPECT_EQ(VideoAt(201, 600), 0);  // over the cleared content area
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(VideoAt(100 + i, 100 + i), screen_[size_t(100 + i) * 640 + size_t(100 + i)]);
    }
}

}  // namespace
}  // namespace bm14::test
