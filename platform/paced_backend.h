// What the backends on a real clock (window, terminal, web page) share: the
// 70 Hz frame, sleeping while the program waits in one of its polling loops,
// and the clock's due work.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backend.h"
#include "platform/render.h"

namespace vpc {

class PacedBackend : public Backend {
public:
    void Poll(PollKind kind) override;
    void WaitRetrace() override;
    void Delay(uint32_t milliseconds) override;

protected:
    static constexpr uint64_t kSecond = 1'000'000'000;
    static constexpr uint64_t kTick = kSecond / 70;  // one vertical retrace
    // Input status bit 3 is set for the first tenth of each frame (services.cpp).
    static constexpr uint64_t kRetraceLength = kTick / 10;

    uint64_t NextTick() const { return (Now() / kTick + 1) * kTick; }

    // Takes the host's input into the machine; true when there was some.
    virtual bool TakeHostInput() = 0;
    // Sleeps until the deadline (the script's next action at the latest),
    // taking input and serving the clock on the way; returns early when
    // input arrives.
    virtual void WaitUntil(uint64_t deadline) = 0;
    // When to wake a program that polls with nothing changing.
    virtual uint64_t IdleWakeUp() { return NextIdleWakeUp(Now(), NextTick(), idleSince_); }
    // When to wake a program waiting in ReadKey for a key that has not come.
    virtual uint64_t KeyWaitWakeUp() { return NextTick(); }
    // A wait's deadline when nothing is due: only input ends it.
    static constexpr uint64_t kNothingDue = UINT64_MAX;
    // When a program that waits with nothing changing needs a look again,
    // for a backend that input wakes at once: at the next frame while a
    // printer pipe waits for its lines or the screen differs from the
    // picture shown (the whole screen compared); at the clock's next tick
    // after the program read it (it may be timing itself); at the screen's
    // next blink phase; otherwise never (kNothingDue).
    uint64_t NextDueWhileQuiet();
    // When the idle polls began (0: the program is not idle).
    uint64_t IdleSince() const { return idleSince_; }
    // True when the screen is as last presented: nothing waits to be shown.
    bool ScreenPresented() const { return ScreenMatchesSnapshot(shown_); }
    // The shortest time between two pictures.
    virtual uint64_t PresentInterval() const { return kTick; }
    // Shows the screen as it is now; `full` when nothing of the last
    // picture may be kept.
    virtual void Present(bool full) = 0;
    // At every presentation slot, after the picture if there was one.
    virtual void AtPresentSlot() {}

    // The clock's due work: the frame count, the script, and a new picture
    // when a presentation slot has come and the screen differs. True when
    // the script gave the program input.
    bool Service();
    // True when the program has changed nothing on the screen since the
    // last look: it is waiting. After a look that found a change, the next
    // comes at the next presentation at the earliest, so that a working
    // program that polls often is not slowed by the comparisons.
    bool ScreenIdle();

    bool redraw_ = true;         // the next service presents, whole
    bool programIdle_ = false;   // nothing has run since the last look found the screen unchanged
    uint64_t nextPresent_ = 0;

private:
    std::vector<uint8_t> shown_;  // the snapshot of the screen last presented
    uint64_t busyUntil_ = 0;
    uint64_t idleSince_ = 0;  // when the idle polls began (0: not idle)
    uint64_t inputsSeen_ = 0;  // Machine::hostInputs at the last poll
    uint64_t attentiveUntil_ = 0;  // no idle sleep before then: input came
    uint64_t clockReads_ = 0;  // Machine::clockReads at the last NextDueWhileQuiet
    int emptyPolls_ = 0, retracePolls_ = 0;
    bool justWaited_ = false;
};

}  // namespace vpc
