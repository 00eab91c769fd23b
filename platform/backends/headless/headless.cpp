// The headless backend: no window, a virtual clock, input from the script.
// Nothing here reads the real time, so a scripted run is deterministic.
#include <cstdio>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/script.h"

namespace vpc {

namespace {

// Each poll point costs a twentieth of a frame of virtual time.
constexpr uint64_t kPollStep = kNanosecondsPerSecond / 70 / 20;

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(const Options& options)
        : timeout_(uint64_t(options.timeoutSeconds * double(kNanosecondsPerSecond))),
          timeoutSeconds_(options.timeoutSeconds) {}

    void Poll(PollKind kind) override {
        uint64_t next = TheScript().NextActionTime();
        if (kind == PollKind::KeyWait && next != UINT64_MAX && next > now_ + kPollStep) {
            now_ = next;  // nothing can arrive before the script's next action
        } else {
            now_ += kPollStep;
        }
        Tick();
    }

    void WaitRetrace() override {
        now_ = FrameStart(FrameAt(now_) + 1);
        Tick();
    }

    void Delay(uint32_t milliseconds) override {
        now_ += uint64_t(milliseconds) * 1000000u;
        Tick();
    }

    uint64_t Now() const override { return now_; }

private:
    void Tick() {
        TheScript().Advance(now_);
        TheMachine().frameCount = FrameAt(now_);
        const ScriptRunner& script = TheScript();
        if (script.Finished() && now_ - script.FinishedAt() > timeout_) {
            std::fflush(stdout);
            std::fprintf(stderr,
                         "vpc: the program had not ended %g virtual seconds after the script's "
                         "end; stopped\n",
                         timeoutSeconds_);
            throw ProgramExit{3};
        }
    }

    uint64_t now_ = 0;
    uint64_t timeout_;
    double timeoutSeconds_;
};

}  // namespace

Backend* CreateHeadlessBackend(const Options& options) { return new HeadlessBackend(options); }

}  // namespace vpc
