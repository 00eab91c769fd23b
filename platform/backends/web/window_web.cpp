// The web backend: the machine's screen in the page's canvas, the page's
// keyboard and mouse as the host's. The program's waits suspend it through
// ASYNCIFY (vpc_web_wait), so the browser runs between them and the
// program's loops stay as they are. The page's side is library.js (the
// imports below) and page.js (events, layout, files).
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/machine.h"
#include "platform/paced_backend.h"
#include "platform/render.h"
#include "platform/script.h"

extern "C" {
// Suspends the program for up to `milliseconds` (until input when
// negative); input from the page ends the wait early.
void vpc_web_wait(int milliseconds);
// Takes the oldest input event of the page into event[0..3]; 0 when none.
int vpc_web_next_event(int32_t* event);
// Shows a notice over the picture for a few seconds (UTF-8).
void vpc_web_notice(const char* text);
// The waiting question's answers in English ("I = yes, N = no"), "" when none.
void vpc_web_question(const char* text);
// Puts the part (x, y, w, h) of a width x height RGBA picture on the canvas.
void vpc_web_present(const uint8_t* rgba, int width, int height, int x, int y, int w, int h);
// The screen's text (ScreenTextListing, UTF-8) and what a copy takes
// (TextToCopy), whenever either changed.
void vpc_web_screen_text(const char* listing, int listingLength, const char* copy, int copyLength);
}

namespace vpc {

namespace {

constexpr uint64_t kSecond = 1'000'000'000;
// A working program is suspended this often so that the page shows what it
// drew and takes input.
constexpr uint64_t kYieldInterval = kSecond / 60;
// The longest timer a wait sets (a day, well inside a browser's limit).
constexpr uint64_t kLongestTimer = 86'400'000;

// The page's events (page.js sends the same numbers).
enum EventKind : int32_t { kKeyEvent = 1, kPointerEvent = 2, kButtonEvent = 3, kCloseEvent = 4, kWheelEvent = 5 };
// A key event carries a HostKey by number: keep page.js's table in step.
static_assert(int(HostKey::Character) == 1 && int(HostKey::Enter) == 2 && int(HostKey::Up) == 7 &&
              int(HostKey::Delete) == 16 && int(HostKey::F1) == 17 && int(HostKey::F12) == 28);
constexpr int32_t kPointerUnit = 65536;  // pointer positions: fractions of the canvas

class WebBackend final : public PacedBackend {
public:
    WebBackend() : start_(emscripten_get_now()) {}

    void Poll(PollKind kind) override {
        PacedBackend::Poll(kind);
        // A working program is suspended now and then so that the page runs.
        if (!TheMachine().closeRequested && Now() - lastYield_ >= kYieldInterval) WaitUntil(Now());
    }

    uint64_t Now() const override { return uint64_t((emscripten_get_now() - start_) * 1e6); }

private:
    bool TakeHostInput() override { return TakeEvents(); }

    // The page wakes the program on every input, so a program that has
    // been idle a while, or waits for a key with its screen shown, sleeps
    // until the next thing due; nothing else looks at it.
    uint64_t IdleWakeUp() override {
        const uint64_t settling = PacedBackend::IdleWakeUp();
        return Now() - IdleSince() < kIdleSettle ? settling : NextDueWhileQuiet();
    }
    uint64_t KeyWaitWakeUp() override { return ScreenPresented() ? NextDueWhileQuiet() : NextTick(); }

    bool TakeEvents() {
        bool input = false;
        int32_t e[4];
        while (vpc_web_next_event(e)) {
            switch (e[0]) {
            case kKeyEvent: {
                KeyModifiers mods;
                mods.shift = e[3] & 1, mods.ctrl = e[3] & 2, mods.alt = e[3] & 4;
                HostKeyPress(HostKey(e[1]), char32_t(e[2]), mods);
                input = true;
                break;
            }
            case kPointerEvent: {
                int width, height;
                PointerSpace(width, height);
                int x = int(int64_t(e[1]) * width / kPointerUnit), y = int(int64_t(e[2]) * height / kPointerUnit);
                HostPointerMoved(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
                input = true;
                break;
            }
            case kButtonEvent:
                if (e[1] == 0 || e[1] == 1) HostMouseButton(e[1], e[2] != 0);
                input = true;
                break;
            case kCloseEvent:
                HostCloseRequest();
                input = true;
                break;
            case kWheelEvent:  // notches, positive away from the user
                HostWheel(e[1]);
                input = true;
                break;
            default: break;
            }
        }
        return input;
    }

    // The screen's text for the page; a notice (ShowNotice) and the
    // waiting question's answers to the page, which shows them.
    void AtPresentSlot() override {
        TellScreenText();
        const DesktopState& desktop = TheMachine().desktop;
        if (desktop.question != question_) {
            question_ = desktop.question;
            vpc_web_question(question_.c_str());
        }
        if (desktop.noticeSerial == noticeSerial_) return;
        noticeSerial_ = desktop.noticeSerial;
        vpc_web_notice(desktop.notice.c_str());
    }

    void Present(bool) override {
        int oldWidth = frame_.width, oldHeight = frame_.height;
        ScreenRect dirty = RenderScreenUpdate(frame_, cache_);
        if (frame_.width != oldWidth || frame_.height != oldHeight || rgba_.empty()) {
            dirty = ScreenRect{0, 0, frame_.width, frame_.height};
            rgba_.assign(size_t(frame_.width) * frame_.height, 0);
        }
        if (dirty.width <= 0 || dirty.height <= 0) return;
        // 0xAARRGGBB to the canvas's R, G, B, A bytes (little-endian words).
        for (int y = dirty.y; y < dirty.y + dirty.height; ++y) {
            const size_t row = size_t(y) * frame_.width;
            for (int x = dirty.x; x < dirty.x + dirty.width; ++x) {
                uint32_t p = frame_.pixels[row + x];
                rgba_[row + x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16) | 0xFF000000u;
            }
        }
        vpc_web_present(reinterpret_cast<const uint8_t*>(rgba_.data()), frame_.width, frame_.height, dirty.x,
                        dirty.y, dirty.width, dirty.height);
    }

    // Suspends until the deadline or the page's next input; a deadline in
    // the past still lets the page run once. After a close request nothing
    // waits: the program ends within the page's unload.
    void WaitUntil(uint64_t deadline) override {
        deadline = std::min(deadline, TheScript().NextActionTime());
        bool input = false;
        do {
            if (TheMachine().closeRequested) break;
            uint64_t now = Now();
            int milliseconds = -1;
            if (deadline == kNothingDue) {
                // What the page shows beside the picture must be up to date
                // before a sleep that may last.
                AtPresentSlot();
            } else {
                milliseconds = deadline > now ? int(std::min<uint64_t>((deadline - now + 999'999) / 1'000'000,
                                                                        kLongestTimer))
                                              : 0;
            }
            vpc_web_wait(milliseconds);
            lastYield_ = Now();
            input = TakeEvents();
        } while (!input && Now() < deadline);
        Service();
    }

    // The page's live region and its copy key read the screen's text: sent
    // at each picture's slot whenever it changed (the page waits for a pause).
    void TellScreenText() {
        std::string listing = ScreenTextListing();
        std::string copy = TextToCopy();
        if (listing == listing_ && copy == copy_) return;
        listing_ = std::move(listing);
        copy_ = std::move(copy);
        vpc_web_screen_text(listing_.data(), int(listing_.size()), copy_.data(), int(copy_.size()));
    }

    uint32_t noticeSerial_ = 0;
    std::string question_;
    double start_;
    uint64_t lastYield_ = 0;
    std::string listing_, copy_;
    Frame frame_;
    ScreenCache cache_;
    std::vector<uint32_t> rgba_;
};

}  // namespace

// The web build's "window" is the page; it has no terminal.
Backend* CreateWindowBackend(const Options&, std::string&) { return new WebBackend(); }

Backend* CreateTerminalBackend(const Options&, std::string& error) {
    error = "a web page has no terminal";
    return nullptr;
}

}  // namespace vpc
