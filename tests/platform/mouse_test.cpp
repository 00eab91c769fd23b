#include <vector>

#include "tests/platform/platform_fixture.h"

using namespace vpc;

namespace {

struct Event {
    uint16_t events, buttons, x, y;
};
std::vector<Event> events;
void Record(uint16_t e, uint16_t b, uint16_t x, uint16_t y) { events.push_back({e, b, x, y}); }

uint16_t Buttons() {
    uint16_t b, x, y;
    MouseGetState(b, x, y);
    return b;
}

void Position(uint16_t& x, uint16_t& y) {
    uint16_t b;
    MouseGetState(b, x, y);
}

}  // namespace

TEST_F(PlatformTest, ResetAnswersPresenceAndDefaults) {
    uint16_t count = 0;
    EXPECT_EQ(MouseResetDriver(&count), 0xFFFF);
    EXPECT_EQ(count, 2);
    const MouseState& m = TheMachine().mouse;
    EXPECT_EQ(m.showCounter, -1);
    EXPECT_EQ(m.maxX, 639);
    EXPECT_EQ(m.maxY, 199);
    EXPECT_EQ(m.mickeyX, 8);
    EXPECT_EQ(m.mickeyY, 16);
    uint16_t x, y;
    Position(x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 100);

    Options noMouse;
    noMouse.noMouse = true;
    ResetMachine(noMouse);
    EXPECT_EQ(MouseResetDriver(&count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(PlatformTest, ShowHideCounterNeverGoesAboveZero) {
    MouseResetDriver();
    const MouseState& m = TheMachine().mouse;
    MouseShowCursor();
    EXPECT_EQ(m.showCounter, 0);
    MouseShowCursor();
    EXPECT_EQ(m.showCounter, 0);
    MouseHideCursor();
    MouseHideCursor();
    EXPECT_EQ(m.showCounter, -2);
    MouseShowCursor();
    EXPECT_EQ(m.showCounter, -1);  // still hidden: shows must catch up with hides
}

TEST_F(PlatformTest, HostPointerToDriverUnitsPerMode) {
    struct Case {
        int mode;  // BIOS mode, or 0x100/0x101
        int px, py, dx, dy;
    } cases[] = {
        {kModeText, 639, 399, 639, 199},   // text: 640x400 pixels on the virtual 640x200
        {kModeText, 7, 16, 7, 8},          // pixel (7,16) is cell (1,2): driver (7,8)
        {kMode320x200, 319, 199, 638, 199},
        {kMode320x200, 10, 20, 20, 20},
        {0x100, 639, 399, 2496, 1536},     // clamped to the range the reader sets
        {0x100, 320, 200, 1280, 800},
        {0x101, 100, 479, 400, 1536},
    };
    for (const Case& c : cases) {
        ResetMachine();
        if (c.mode >= 0x100) {
            ASSERT_EQ(VbeSetMode(uint16_t(c.mode)), kVbeOk);
        } else {
            SetVideoMode(uint8_t(c.mode));
        }
        MouseResetDriver();
        if (c.mode >= 0x100) {
            MouseSetHorizontalRange(0, 2496);
            MouseSetVerticalRange(0, 1536);
        }
        HostPointerMoved(c.px, c.py);
        uint16_t x, y;
        Position(x, y);
        EXPECT_EQ(x, c.dx) << c.mode << " " << c.px;
        EXPECT_EQ(y, c.dy) << c.mode << " " << c.py;
        // Text cells as the text-mode reader counts them.
        if (c.mode == kModeText) {
            EXPECT_EQ(x / 8 + 1, c.px / 8 + 1);
            EXPECT_EQ(y / 8 + 1, c.py / 16 + 1);
        }
    }
}

TEST_F(PlatformTest, RangesClampPositionAndSetPosition) {
    MouseResetDriver();
    MouseSetHorizontalRange(100, 50);  // swapped, as the driver does
    MouseSetVerticalRange(10, 20);
    uint16_t x, y;
    Position(x, y);
    EXPECT_EQ(x, 100);  // the centre (320) clamped into 50..100
    EXPECT_EQ(y, 20);
    MouseSetPosition(0, 0);
    Position(x, y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 10);
    MouseSetMickeyRatio(4, 4);
    EXPECT_EQ(TheMachine().mouse.mickeyX, 4);
    EXPECT_EQ(TheMachine().mouse.mickeyY, 4);
}

TEST_F(PlatformTest, PressAndReleaseBetweenPollsIsNotLost) {
    MouseResetDriver();
    HostMouseButton(0, true);
    HostMouseButton(0, false);
    EXPECT_EQ(Buttons(), 1);  // seen once
    EXPECT_EQ(Buttons(), 0);
    HostMouseButton(1, true);
    EXPECT_EQ(Buttons(), 2);
    EXPECT_EQ(Buttons(), 2);  // held: down on every poll
    HostMouseButton(1, false);
    EXPECT_EQ(Buttons(), 0);
}

TEST_F(PlatformTest, EventRoutineRunsOnlyAtPollPoints) {
    events.clear();
    MouseResetDriver();
    VbeSetMode(0x100);
    MouseSetHorizontalRange(0, 2496);
    MouseSetVerticalRange(0, 1536);
    uint16_t previousMask = 99;
    EXPECT_EQ(MouseExchangeEventRoutine(1, Record, &previousMask), nullptr);
    EXPECT_EQ(previousMask, 0);

    HostPointerMoved(10, 20);
    HostPointerMoved(11, 21);
    // Drawing primitives, port writes and memory access are not poll points.
    VideoMemory()[0] = 5;
    PortOut(0x3C8, 1);
    SetDac(1, 2, 3, 4);
    EXPECT_TRUE(events.empty());

    KeyPressed();
    ASSERT_EQ(events.size(), 1u);  // the moves since the last poll become one call
    EXPECT_EQ(events[0].events, 1);
    EXPECT_EQ(events[0].x, 44);
    EXPECT_EQ(events[0].y, 84);

    KeyPressed();
    EXPECT_EQ(events.size(), 1u);  // nothing new
    HostMouseButton(0, true);      // not in the mask
    WaitVerticalRetrace();
    EXPECT_EQ(events.size(), 1u);

    HostPointerMoved(12, 21);
    uint16_t b, x, y;
    MouseGetState(b, x, y);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].buttons, 1);

    EXPECT_EQ(MouseExchangeEventRoutine(0, nullptr), Record);
    HostPointerMoved(100, 100);
    KeyPressed();
    EXPECT_EQ(events.size(), 2u);
}

// A tap released before the program looks stays down for two frames of the
// backend's clock, so a left query and a right query in one pass both see it.
TEST_F(PlatformTest, QuickTapReadsAsDownForTwoFrames) {
    Options options;
    options.headless = true;
    std::unique_ptr<Backend> backend(CreateHeadlessBackend(options));
    SetCurrentBackend(backend.get());
    MouseResetDriver();
    HostMouseButton(0, true);
    HostMouseButton(0, false);
    EXPECT_EQ(Buttons(), 1);
    EXPECT_EQ(Buttons(), 1);  // a second query in the same pass
    WaitVerticalRetrace();
    WaitVerticalRetrace();
    WaitVerticalRetrace();
    EXPECT_EQ(Buttons(), 0);
    // A tap the program only looks at later is still seen, once.
    HostMouseButton(1, true);
    HostMouseButton(1, false);
    for (int i = 0; i < 5; ++i) WaitVerticalRetrace();
    EXPECT_EQ(Buttons(), 2);
    EXPECT_EQ(Buttons(), 0);
    SetCurrentBackend(nullptr);
}
