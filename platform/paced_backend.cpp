#include "platform/paced_backend.h"

#include <algorithm>
#include <utility>

#include "platform/machine.h"
#include "platform/render.h"
#include "platform/script.h"

namespace vpc {

void PacedBackend::Poll(PollKind kind) {
    programIdle_ = false;  // the program has run since the last call
    bool input = TakeHostInput();
    input |= Service();
    input |= TheMachine().keyboard.wheelKeys != 0;  // more to hand on at once
    // Input that a wait took since the last poll is news to the program
    // too: a loop that polls the mouse a few times and then the keyboard
    // has not seen the key that ended a mouse poll's sleep yet. Until the
    // next frame no poll sleeps, so that it answers at once.
    if (std::exchange(inputsSeen_, TheMachine().hostInputs) != TheMachine().hostInputs) {
        input = true;
        attentiveUntil_ = NextTick();
    }
    if (TheMachine().closeRequested) return;
    switch (kind) {
    case PollKind::KeyWait:
        // ReadKey found nothing: sleep until something may have changed.
        if (!input) WaitUntil(KeyWaitWakeUp());
        break;
    case PollKind::Retrace:
        // Reading the input status in a loop: sleep until the bit changes.
        // (The poll that ends WaitRetrace or Delay is not such a loop.)
        if (justWaited_ || input) {
            retracePolls_ = 0;
        } else if (++retracePolls_ >= 2) {
            uint64_t now = Now(), frameStart = now / kTick * kTick;
            WaitUntil(now - frameStart < kRetraceLength ? frameStart + kRetraceLength : frameStart + kTick);
        }
        break;
    case PollKind::Keyboard:
    case PollKind::Mouse:
        retracePolls_ = 0;
        if (input) {
            emptyPolls_ = 0;
            idleSince_ = 0;
        } else if (++emptyPolls_ >= 2 && Now() >= attentiveUntil_ && ScreenIdle()) {
            WaitUntil(IdleWakeUp());  // a menu waiting for the reader sleeps
        } else {
            idleSince_ = 0;
        }
        break;
    }
    justWaited_ = false;
}

void PacedBackend::WaitRetrace() {
    if (TheMachine().closeRequested) return;
    programIdle_ = false;
    WaitUntil(NextTick());
    justWaited_ = true;
}

void PacedBackend::Delay(uint32_t milliseconds) {
    programIdle_ = false;
    uint64_t deadline = Now() + uint64_t(milliseconds) * 1'000'000;
    while (!TheMachine().closeRequested) {
        uint64_t now = Now();
        if (now >= deadline) break;
        WaitUntil(std::min(deadline, NextTick()));
    }
    justWaited_ = true;
}

bool PacedBackend::Service() {
    Machine& m = TheMachine();
    uint64_t now = Now();
    m.frameCount = std::max<uint64_t>(m.frameCount, now / kTick);
    bool scripted = false;
    ScriptRunner& script = TheScript();
    if (script.NextActionTime() <= now) {
        script.Advance(now);
        scripted = true;
    }
    if (now < nextPresent_ && !redraw_) return scripted;
    uint64_t interval = PresentInterval();
    nextPresent_ = (now / interval + 1) * interval;
    if (redraw_ || !ScreenMatchesSnapshot(shown_, programIdle_)) {
        bool full = redraw_;
        redraw_ = false;
        SnapshotScreen(shown_);
        Present(full);
    }
    AtPresentSlot();
    return scripted;
}

uint64_t PacedBackend::NextDueWhileQuiet() {
    Machine& m = TheMachine();
    if (!m.printer.pending.empty()) return NextTick();
    if (std::exchange(clockReads_, m.clockReads) != m.clockReads) return (Now() / kBiosTick + 1) * kBiosTick;
    // The last look may have used an earlier hash of the screen's memory:
    // before a sleep that may last, the whole screen once more.
    ForgetScreenHash();
    if (!ScreenPresented()) return NextTick();
    const uint64_t blink = NextBlinkFrame(Now() / kTick);
    return blink == kNoBlink ? kNothingDue : blink * kTick;
}

bool PacedBackend::ScreenIdle() {
    if (Now() < busyUntil_) return false;
    if (ScreenMatchesSnapshot(shown_)) return programIdle_ = true;
    busyUntil_ = nextPresent_;  // it is working: leave it alone until then
    return false;
}

}  // namespace vpc
