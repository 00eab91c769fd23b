// The sleeps of the backends on a real clock (PacedBackend), on a clock of
// the test's own: when a waiting program sleeps, and what wakes it.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tests/platform/platform_fixture.h"
#include "platform/paced_backend.h"

namespace {

using namespace vpc;

// Time passes only in the waits: each sleeps to its deadline, unless the
// test gave it input to take, which ends it at once.
class ClockedBackend final : public PacedBackend {
public:
    uint64_t Now() const override { return now_; }
    void SetNow(uint64_t now) { now_ = now; }
    void PresentNow() {
        redraw_ = true;
        Service();
    }
    using PacedBackend::kNothingDue;
    using PacedBackend::NextDueWhileQuiet;

    std::vector<uint64_t> waits;      // the deadline of every sleep
    std::function<void()> inputNext;  // what the next sleep takes
    int presents = 0;

private:
    bool TakeHostInput() override { return false; }
    void WaitUntil(uint64_t deadline) override {
        waits.push_back(deadline);
        if (inputNext) {
            std::exchange(inputNext, nullptr)();
            now_ += 1'000'000;
        } else {
            now_ = std::max(now_ + 1, std::min(deadline, now_ + kSecond));
        }
        Service();
    }
    void Present(bool) override { ++presents; }

    uint64_t now_ = 1;
};

class PacedBackendTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_EQ(VbeSetMode(0x100), kVbeOk);
        SetCurrentBackend(&backend_);
    }
    void TearDown() override { SetCurrentBackend(nullptr); }
    // Polls as a program waiting on an unchanged screen does, a millisecond
    // apart, until it sleeps.
    void PollUntilAsleep(PollKind kind) {
        const size_t before = backend_.waits.size();
        for (int i = 0; i < 100 && backend_.waits.size() == before; ++i) {
            backend_.SetNow(backend_.Now() + 1'000'000);
            backend_.Poll(kind);
        }
        ASSERT_GT(backend_.waits.size(), before) << "the idle program never slept";
    }
    ClockedBackend backend_;
};

// A loop that asks the mouse a few times, then the keyboard: the key that
// ended a mouse poll's sleep is there for the keyboard poll after them,
// and no poll in between sleeps again before the program can see it
// (whatever the next look's time: a second in a terminal, never on the
// web page).
TEST_F(PacedBackendTest, InputTakenInASleepReachesTheNextPollsOfAnyKind) {
    backend_.Poll(PollKind::Keyboard);  // the first picture
    for (PollKind sleeper : {PollKind::Mouse, PollKind::Keyboard}) {
        PollUntilAsleep(sleeper);
        backend_.inputNext = [] { HostKeyPress(HostKey::Enter, 0, {}); };
        PollUntilAsleep(sleeper);
        const size_t waits = backend_.waits.size();
        uint16_t buttons, x, y;
        for (int i = 0; i < 4; ++i) MouseGetState(buttons, x, y);
        EXPECT_TRUE(KeyPressed());
        EXPECT_EQ(backend_.waits.size(), waits) << "slept with the key unseen";
        EXPECT_EQ(ReadKey(), 13);
    }
    // A button counts as input too.
    PollUntilAsleep(PollKind::Keyboard);
    backend_.inputNext = [] { HostMouseButton(0, true); };
    PollUntilAsleep(PollKind::Keyboard);
    const size_t waits = backend_.waits.size();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(backend_.waits.size(), waits);
    // From the next frame on, the program that did nothing with it sleeps.
    backend_.SetNow(backend_.Now() + 1'000'000'000 / 70);
    PollUntilAsleep(PollKind::Keyboard);
}

// What wakes a program that input would wake at once: only what is due.
TEST_F(PacedBackendTest, AQuietProgramSleepsUntilSomethingIsDue) {
    constexpr uint64_t kTick = 1'000'000'000 / 70;
    backend_.Poll(PollKind::Keyboard);  // the first picture
    backend_.SetNow(100 * kTick + 5);
    EXPECT_EQ(backend_.NextDueWhileQuiet(), ClockedBackend::kNothingDue);

    // A program that reads the clock may be timing itself: the clock's
    // next tick, once for every time it read it.
    const uint32_t ticks = Ticks();
    EXPECT_EQ(backend_.NextDueWhileQuiet(), (ticks + 1) * kBiosTick);
    EXPECT_EQ(backend_.NextDueWhileQuiet(), ClockedBackend::kNothingDue);

    // A write through a pointer the program kept, in the frames in which
    // a look takes the last hash as it is: seen all the same.
    uint8_t* kept = VideoMemory();
    backend_.SetNow(110 * kTick);
    TheMachine().frameCount = 101;
    EXPECT_EQ(backend_.NextDueWhileQuiet(), ClockedBackend::kNothingDue);
    TheMachine().frameCount = 104;
    kept[640 * 3] ^= 1;
    EXPECT_EQ(backend_.NextDueWhileQuiet(), 111 * kTick);

    // A text screen with a blinking cell: shown at the next frame, then
    // looked at again at its next phase (16 frames).
    SetVideoMode(kModeText);
    SetCursorShape(0x20, 0);
    TextMemory(0xB800)[1] = 0x8F;
    backend_.SetNow(117 * kTick + 3);
    EXPECT_EQ(backend_.NextDueWhileQuiet(), 118 * kTick);
    backend_.PresentNow();
    EXPECT_EQ(backend_.NextDueWhileQuiet(), 128 * kTick);
}

}  // namespace
