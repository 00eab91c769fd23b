// The terminal backend: the machine's screen in the terminal the program was
// started from (the alternate screen, raw input, SGR mouse reports), on the
// real clock. Everything happens inside Poll and the waits, on the program's
// own thread; signal handlers only set flags and put the terminal back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cp437/cp437.h"
#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/machine.h"
#include "platform/paced_backend.h"
#include "platform/render.h"
#include "platform/script.h"
#include "platform/backends/terminal/terminal_graphics.h"
#include "platform/backends/terminal/terminal_input.h"
#include "platform/backends/terminal/terminal_screen.h"

namespace vpc {

namespace {

constexpr uint64_t kSecond = 1'000'000'000;
constexpr uint64_t kPumpInterval = kSecond / 1000;
// Graphics frames cost the terminal far more than text: at most this often.
constexpr uint64_t kGraphicsInterval = kSecond / 25;
constexpr uint64_t kPixelsInterval = kSecond / 10;
// How long the terminal has to say what it can show (a terminal over a slow
// link that answers later gets symbols).
constexpr uint64_t kProbeWait = kSecond * 3 / 10;

// Switching on: the alternate screen, the cursor hidden, SGR mouse reports
// of presses, drags and motion.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?1002h\x1b[?1003h\x1b[?1006h";
// Switching off, whatever state the terminal was left in.
constexpr char kLeave[] =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[r\x1b[0 q\x1b[?25h\x1b[?1049l";

// The terminal's title while the program runs, pushed on the terminal's
// title stack over the one it had, popped at the end.
char titleEnter[512];
size_t titleEnterLength = 0;
constexpr char kTitleLeave[] = "\x1b[23;0t";
// A program with nothing due is looked at this often.
constexpr uint64_t kQuietWake = kSecond;
// Blinking characters change every this many frames.
constexpr uint64_t kBlinkFrames = 16;
// A notice row stands over the screen this long.
constexpr uint64_t kNoticeTime = kSecond * 5;

// ---------------------------------------------------------------- signals
// What a handler needs to put the terminal back, set while the backend runs.

volatile sig_atomic_t active = 0;
volatile sig_atomic_t closeSignal = 0;
volatile sig_atomic_t resized = 0;
int inputFd = STDIN_FILENO, outputFd = STDOUT_FILENO;
termios savedModes, rawModes;
int wakePipe[2] = {-1, -1};
int savedStderr = -1, capturedStderr = -1;  // standard error while the terminal is ours

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousEnd[4], previousCrash[5], previousWinch, previousStop;

void WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n, count -= size_t(n);
    }
}

// Async-signal-safe, as are the two below: the modes and the main screen.
void RestoreModes() {
    if (!active) return;
    active = 0;
    WriteAll(outputFd, kLeave, sizeof kLeave - 1);
    if (titleEnterLength) WriteAll(outputFd, kTitleLeave, sizeof kTitleLeave - 1);
    ::tcsetattr(inputFd, TCSAFLUSH, &savedModes);
}

// What the program wrote to standard error meanwhile, on the terminal again.
void ReplayStderr() {
    if (savedStderr >= 0) {
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
        savedStderr = -1;
        if (capturedStderr >= 0 && ::lseek(capturedStderr, 0, SEEK_SET) == 0) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(capturedStderr, buffer, sizeof buffer)) > 0) {
                WriteAll(STDERR_FILENO, buffer, size_t(n));
            }
        }
    }
    if (capturedStderr >= 0) ::close(capturedStderr);
    capturedStderr = -1;
}

void PutTerminalBack() {
    RestoreModes();
    ReplayStderr();
}

void Wake() {
    if (wakePipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &byte, 1);
    }
}

void OnEndSignal(int signal) {
    if (closeSignal) {  // asked twice: end now
        int saved = errno;
        PutTerminalBack();
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        errno = saved;
        return;
    }
    closeSignal = signal;
    Wake();
}

void OnCrashSignal(int signal) {
    PutTerminalBack();
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
        if (kCrashSignals[i] == signal) ::sigaction(signal, &previousCrash[i], nullptr);
    }
    ::raise(signal);
}

// Stopped (Ctrl+Z, kill -TSTP): the terminal is put back for the shell
// while the program sleeps, and taken again, redrawn, when it goes on.
void OnStop(int) {
    int saved = errno;
    if (active) {
        WriteAll(outputFd, kLeave, sizeof kLeave - 1);
        if (titleEnterLength) WriteAll(outputFd, kTitleLeave, sizeof kTitleLeave - 1);
        ::tcsetattr(inputFd, TCSAFLUSH, &savedModes);
    }
    struct sigaction action {}, ours;
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &action, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stopped here until SIGCONT
    ::sigaction(SIGTSTP, &ours, nullptr);
    if (active) {
        ::tcsetattr(inputFd, TCSAFLUSH, &rawModes);
        WriteAll(outputFd, kEnter, sizeof kEnter - 1);
        WriteAll(outputFd, titleEnter, titleEnterLength);
        resized = 1;
        Wake();
    }
    errno = saved;
}

void OnResize(int) {
    resized = 1;
    Wake();
}

void AtExit() { PutTerminalBack(); }

uint64_t MonotonicNow() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * kSecond + uint64_t(t.tv_nsec);
}

class TerminalBackend final : public PacedBackend {
public:
    bool Open(const Options& options, std::string& error) {
        if (!::isatty(inputFd) || !::isatty(outputFd)) {
            error = "standard input and output are not a terminal";
            return false;
        }
        if (::tcgetattr(inputFd, &savedModes) != 0) {
            error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
            return false;
        }
        if (::pipe(wakePipe) != 0) {
            error = "no pipe";
            return false;
        }
        for (int fd : wakePipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        for (int fd : wakePipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        start_ = MonotonicNow();

        painter_.SetColours(DetectTerminalColours(std::getenv("COLORTERM"), std::getenv("TERM")));
        painter_.SetAbilities(DetectTerminalAbilities(std::getenv("TERM")));

        // Raw: no echo, no line editing, no flow control (Ctrl+S, Ctrl+Q
        // and Ctrl+\ are keys for the program). Ctrl+C and Ctrl+Z stay the
        // terminal's, as in every terminal program: Ctrl+C a close request
        // (SIGINT), Ctrl+Z a stop (SIGTSTP), wherever the user's stty put them.
        termios raw = savedModes;
        raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        raw.c_oflag &= ~tcflag_t(OPOST);
        raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
        raw.c_lflag |= ISIG;
        raw.c_cc[VQUIT] = _POSIX_VDISABLE;
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        rawModes = raw;

        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = OnEndSignal;
        for (size_t i = 0; i < std::size(kEndSignals); ++i) ::sigaction(kEndSignals[i], &action, &previousEnd[i]);
        action.sa_handler = OnCrashSignal;
        for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
            ::sigaction(kCrashSignals[i], &action, &previousCrash[i]);
        }
        action.sa_handler = OnResize;
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGWINCH, &action, &previousWinch);
        action.sa_handler = OnStop;
        ::sigaction(SIGTSTP, &action, &previousStop);
        installed_ = true;
        static bool atExitSet = false;
        if (!atExitSet) std::atexit(AtExit), atExitSet = true;

        // Messages on standard error would land on the alternate screen and
        // vanish with it: they are kept and shown after the end.
        if (::isatty(STDERR_FILENO)) {
            std::fflush(stderr);
            char name[] = "/tmp/vpc-stderr-XXXXXX";
            capturedStderr = ::mkstemp(name);
            if (capturedStderr >= 0) {
                ::unlink(name);
                savedStderr = ::dup(STDERR_FILENO);
                ::dup2(capturedStderr, STDERR_FILENO);
            }
        }
        ::tcsetattr(inputFd, TCSAFLUSH, &raw);
        active = 1;
        closeSignal = 0;
        resized = 1;
        WriteAll(outputFd, kEnter, sizeof kEnter - 1);
        // The title the window would have (the Linux console has none).
        const char* term = std::getenv("TERM");
        titleEnterLength = 0;
        if (!term || std::strncmp(term, "linux", 5) != 0) {
            std::string title = "\x1b[22;0t\x1b]2;" + WindowTitle(ProgramTitle(options), TitleState{}) + "\x1b\\";
            if (title.size() <= sizeof titleEnter) {
                std::memcpy(titleEnter, title.data(), title.size());
                titleEnterLength = title.size();
            }
        }
        WriteAll(outputFd, titleEnter, titleEnterLength);
        programName_ = options.programName;
        inSymbols_ = options.inSymbols;
        // Asked after the title is pushed: tmux takes the kitty query for a title.
        graphics_.SetPixels(ChoosePixels());
        TheMachine().console.mirror = false;
        return true;
    }

    // The environment where it names kitty graphics or sixels; else the
    // terminal is asked (its modes raw already, so that the answer is not
    // echoed) and given a little time to answer. Keys typed meanwhile are
    // kept for the program.
    TerminalPixels ChoosePixels() {
        const TerminalPixels environment = TerminalGraphics::Detect();
        if (environment != TerminalPixels::Symbols) return environment;
        // tmux and screen take an APC string for a title and pass no
        // kitty graphics, the Linux console would print it: they are not
        // asked for kitty graphics.
        const char* term = std::getenv("TERM");
        auto termIs = [term](const char* prefix) { return term && std::strncmp(term, prefix, std::strlen(prefix)) == 0; };
        const bool noApc = std::getenv("TMUX") || termIs("screen") || termIs("tmux") || termIs("linux");
        const char* query = TerminalProbe::Query();
        if (noApc) query = std::strstr(query, "\x1b[?2;1S");
        WriteAll(outputFd, query, std::strlen(query));
        TerminalProbe probe;
        std::string rest;
        const uint64_t deadline = MonotonicNow() + kProbeWait;
        while (!probe.Answered()) {
            const uint64_t now = MonotonicNow();
            if (now >= deadline) break;
            pollfd watch{inputFd, POLLIN, 0};
            int ready = ::poll(&watch, 1, int((deadline - now + 999'999) / 1'000'000));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || !(watch.revents & POLLIN)) break;
            char buffer[256];
            ssize_t n = ::read(inputFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            probe.Feed(buffer, size_t(n), rest);
        }
        probe.Finish(rest);
        for (size_t at = 0; at < rest.size();) {
            size_t taken = input_.Push(rest.data() + at, rest.size() - at);
            if (taken == 0) break;
            at += taken;
        }
        // Sixels found by asking, without a word of their largest size: a
        // VT340's 800x480, which xterm keeps to as one and drops larger
        // pictures whole.
        if (probe.SixelWidth() > 0) {
            graphics_.SetSixelLimit(probe.SixelWidth(), probe.SixelHeight());
        } else {
            graphics_.SetSixelLimit(800, 480);
        }
        return TerminalGraphics::Choose(environment, probe);
    }

    ~TerminalBackend() override {
        bool wasActive = active;
        // The farewell screen first, then the messages, as a console shows them.
        RestoreModes();
        if (wasActive) PrintFarewell();
        ReplayStderr();
        if (!installed_) return;
        for (size_t i = 0; i < std::size(kEndSignals); ++i) ::sigaction(kEndSignals[i], &previousEnd[i], nullptr);
        for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
            ::sigaction(kCrashSignals[i], &previousCrash[i], nullptr);
        }
        ::sigaction(SIGWINCH, &previousWinch, nullptr);
        ::sigaction(SIGTSTP, &previousStop, nullptr);
        for (int& fd : wakePipe) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
        TheMachine().console.mirror = true;
    }

    uint64_t Now() const override { return MonotonicNow() - start_; }

    // OSC 52: the terminal puts it on its clipboard (where it allows that).
    void Copy(const std::string& utf8) override {
        if (hungUp_) return;
        const std::string sequence = ClipboardSequence(utf8);
        WriteAll(outputFd, sequence.data(), sequence.size());
        ShowNotice("Copied by OSC 52 (where the terminal takes it to its clipboard)");
    }

    // A reverse row at the terminal's bottom for the first seconds, drawn
    // anew after every frame; when it goes, the screen is redrawn whole.
    void ShowNotice(const std::string& line) override {
        notice_ = line;
        noticeUntil_ = std::max<uint64_t>(Now() + kNoticeTime, 1);
        noticeShown_ = false;
    }

private:
    bool TakeHostInput() override { return TakeInput(false); }
    // A program idle for a while, or waiting for a key with its screen
    // shown, sleeps until the next thing due: its blinking characters'
    // next phase, or a second on (the script's next action, the notice's
    // end, input, a signal and a resize wake it earlier, in WaitUntil).
    uint64_t IdleWakeUp() override {
        const uint64_t settling = PacedBackend::IdleWakeUp();
        return Now() - IdleSince() < kIdleSettle ? settling : QuietWakeUp();
    }
    uint64_t KeyWaitWakeUp() override { return ScreenPresented() ? QuietWakeUp() : NextTick(); }
    uint64_t QuietWakeUp() const {
        const Machine& m = TheMachine();
        if (!m.printer.pending.empty()) return NextTick();  // a printer pipe to feed
        const uint64_t now = Now();
        uint64_t wake = now + kQuietWake;
        if (m.video.biosMode == kModeText) {
            for (int i = 1; i < 4000; i += 2) {
                if (m.video.textColour[i] & 0x80) {
                    const uint64_t phase = kBlinkFrames * kTick;
                    wake = std::min(wake, (now / phase + 1) * phase);
                    break;
                }
            }
        }
        return wake;
    }
    uint64_t PresentInterval() const override {
        if (TheMachine().video.biosMode == kModeText) return kTick;
        return graphics_.Pixels() == TerminalPixels::Symbols ? kGraphicsInterval : kPixelsInterval;
    }

    // Reads what the terminal sent and hands it to the machine; true when
    // it was input for the program. Reads at most once a millisecond
    // unless forced (after a wait found the terminal readable).
    bool TakeInput(bool force) {
        uint64_t now = Now();
        if (!force && now - lastRead_ < kPumpInterval) return false;
        lastRead_ = now;
        bool input = TakeSignals();
        if (!hungUp_) {
            pollfd watch{inputFd, POLLIN, 0};
            while (::poll(&watch, 1, 0) > 0) {
                if (watch.revents & (POLLERR | POLLNVAL)) {
                    HangUp();
                    break;
                }
                char buffer[4096];
                ssize_t n = ::read(inputFd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {  // the terminal is gone
                    HangUp();
                    break;
                }
                const char* p = buffer;
                size_t left = size_t(n);
                while (left > 0) {
                    size_t taken = input_.Push(p, left);
                    p += taken, left -= taken;
                    input |= DeliverEvents(false);
                    if (taken == 0) break;
                }
                waitingSince_ = now;
                if (size_t(n) < sizeof buffer) break;
            }
        }
        input |= DeliverEvents(false);
        // A lone Esc (or a cut sequence) after a short silence is what it is.
        if (input_.Waiting() && now - waitingSince_ >= uint64_t(input_.WaitMilliseconds()) * 1'000'000) {
            input |= DeliverEvents(true);
        }
        return input;
    }

    void HangUp() {
        hungUp_ = true;
        HostCloseRequest();
    }

    bool TakeSignals() {
        char drain[64];
        while (wakePipe[0] >= 0 && ::read(wakePipe[0], drain, sizeof drain) > 0) {
        }
        bool input = false;
        if (noticeUntil_ && Now() >= noticeUntil_) {
            noticeUntil_ = 0;
            redraw_ = true;
        }
        if (closeSignal && !TheMachine().closeRequested) {
            HostCloseRequest();
            input = true;
        }
        if (resized) {
            resized = 0;
            winsize size{};
            if (::ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
                columns_ = size.ws_col, rows_ = size.ws_row;
                painter_.SetScreenSize(columns_, rows_);
                if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
                    graphics_.SetCellSize(size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row);
                }
            }
            redraw_ = true;
        }
        return input;
    }

    bool DeliverEvents(bool force) {
        bool any = false;
        TerminalEvent event;
        while (input_.Next(event, force)) {
            any = true;
            switch (event.kind) {
            case TerminalEvent::Kind::Key: HostKeyPress(event.key, event.character, event.modifiers); break;
            case TerminalEvent::Kind::WheelUp: HostWheel(1); break;
            case TerminalEvent::Kind::WheelDown: HostWheel(-1); break;
            case TerminalEvent::Kind::MousePress:
            case TerminalEvent::Kind::MouseRelease:
            case TerminalEvent::Kind::MouseMove:
                PointerAt(event.column, event.row);
                if (event.kind != TerminalEvent::Kind::MouseMove && event.button < 0) {
                    for (int button = 0; button < 3; ++button) HostMouseButton(button, false);
                } else if (event.kind != TerminalEvent::Kind::MouseMove) {
                    HostMouseButton(event.button, event.kind == TerminalEvent::Kind::MousePress);
                }
                break;
            }
        }
        return any;
    }

    // The terminal cell (1-based) under the terminal's pointer as a pixel
    // of the program's screen: the cell's own place in text mode, the pixel
    // under the cell's middle in graphics modes.
    void PointerAt(int column, int row) {
        int width, height, x, y;
        PointerSpace(width, height);
        bool text = TheMachine().video.biosMode == kModeText;
        if (!text && (area_.columns <= 0 || area_.rows <= 0)) return;
        TerminalArea area = text ? TerminalArea{textLeft_, textTop_, 80, 25} : area_;
        TerminalPointerPixel(column, row, text, area, width, height, x, y);
        HostPointerMoved(x, y);
    }

    void Present(bool full) override {
        if (hungUp_) return;
        out_.clear();
        const VideoState& v = TheMachine().video;
        bool text = v.biosMode == kModeText;
        if (text != shownText_) full = true;
        shownText_ = text;
        if (full) painter_.Invalidate();
        if (text && (columns_ < 80 || rows_ < 25)) {
            if (full || !tooSmall_) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "\x1b[0m\x1b[2J\x1b[HPlease enlarge the terminal to 80x25 (it is %dx%d).",
                              columns_, rows_);
                out_ += line;
            }
            tooSmall_ = true;
            painter_.Invalidate();
        } else if (text) {
            tooSmall_ = false;
            textLeft_ = (columns_ - 80) / 2, textTop_ = (rows_ - 25) / 2;
            BuildTextPicture(picture_);
            painter_.Paint(picture_, textLeft_, textTop_, out_);
        } else {
            tooSmall_ = false;
            RenderScreen(frame_);
            area_ = graphics_.Fit(columns_, rows_);
            if (graphics_.Pixels() == TerminalPixels::Symbols) {
                if (!inSymbols_.empty() && !coarseTold_) TellCoarse();
                graphics_.DrawCells(frame_, area_, picture_);
                painter_.Paint(picture_, area_.left, area_.top, out_);
            } else {
                if (full) out_ += "\x1b[0m\x1b[2J";
                if (graphics_.Pixels() == TerminalPixels::Kitty) out_ += "\x1b_Ga=d\x1b\\";
                char move[48];
                std::snprintf(move, sizeof move, "\x1b[?25l\x1b[%d;%dH", area_.top + 1, area_.left + 1);
                out_ += move;
                graphics_.DrawPixels(frame_, area_, out_);
            }
        }
        if (noticeUntil_ && (!out_.empty() || !noticeShown_)) DrawNotice();
        if (!out_.empty()) WriteAll(outputFd, out_.data(), out_.size());
    }

    void DrawNotice() {
        noticeShown_ = true;
        char move[32];
        std::snprintf(move, sizeof move, "\x1b[%d;1H\x1b[0;7m", rows_);
        out_ += move;
        std::string text = " " + notice_;
        text.resize(size_t(std::max(columns_ - 1, 0)), ' ');  // the last cell would wait to wrap
        out_ += text;
        out_ += "\x1b[0m";
        painter_.ForgetCursor();
    }

    // A terminal without pixel graphics shows the program's graphics
    // coarse: said over the picture, and why on standard error.
    void TellCoarse() {
        coarseTold_ = true;
        std::fprintf(stderr,
                     "%s: this terminal shows no pixel graphics (neither kitty graphics nor sixels), so the "
                     "screen is drawn in symbols, a cell for a block of pixels, and looks coarse in %dx%d "
                     "cells; %s\n",
                     programName_.c_str(), columns_, rows_, inSymbols_.c_str());
        std::fflush(stderr);
        ShowNotice("No pixel graphics in this terminal: the picture is coarse (more after the end)");
    }

    // Sleeps until the deadline, reading the terminal and serving the clock
    // on the way; returns early when input arrives.
    void WaitUntil(uint64_t deadline) override {
        deadline = std::min(deadline, TheScript().NextActionTime());
        if (noticeUntil_) deadline = std::min(deadline, noticeUntil_);
        for (;;) {
            uint64_t now = Now();
            if (input_.Waiting()) {
                deadline = std::min(deadline, waitingSince_ + uint64_t(input_.WaitMilliseconds()) * 1'000'000);
            }
            if (now >= deadline) break;
            int timeout = int((deadline - now + 999'999) / 1'000'000);
            pollfd watch[2] = {{hungUp_ ? -1 : inputFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            int ready = ::poll(watch, 2, timeout);
            if (ready > 0) {
                bool input = TakeInput(true);
                if (input || TheMachine().closeRequested) break;
            }
        }
        TakeInput(true);
        Service();
    }

    // The text screen the program left, on the main screen after the end;
    // where it is black the terminal's own background shows.
    void PrintFarewell() {
        const VideoState& v = TheMachine().video;
        if (v.biosMode != kModeText) return;
        TerminalPicture picture;
        BuildTextPicture(picture);
        auto blank = [&](int column, int row) {
            const TerminalCell& c = picture.At(column, row);
            return c.character == U' ' && (c.background & 0xFFFFFF) == 0;
        };
        int lastRow = -1;
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                if (!blank(column, row)) lastRow = row;
            }
        }
        std::string out;
        for (int row = 0; row <= lastRow; ++row) {
            int end = 80;
            while (end > 0 && blank(end - 1, row)) --end;
            TerminalPicture line;
            line.columns = end, line.rows = 1;
            line.cells.assign(picture.cells.begin() + row * 80, picture.cells.begin() + row * 80 + end);
            if (end > 0) out += ColouredLine(line);  // an empty row has no cells to paint
            out += "\x1b[0m\n";
        }
        WriteAll(outputFd, out.data(), out.size());
    }

    // One line of cells as text with colour codes, for the main screen.
    std::string ColouredLine(const TerminalPicture& line) {
        if (line.columns == 0) return {};
        TerminalPainter pen;
        pen.SetColours(painter_.Colours());
        pen.SetBlackAsDefault(true);
        std::string drawn;
        pen.Paint(line, 0, 0, drawn);
        // Keep the colours and the characters, not the clearing and positioning.
        std::string out;
        for (size_t i = 0; i < drawn.size();) {
            if (drawn[i] == '\x1b' && i + 1 < drawn.size() && drawn[i + 1] == '[') {
                size_t j = i + 2;
                while (j < drawn.size() && !(drawn[j] >= '@' && drawn[j] <= '~')) ++j;
                if (j < drawn.size() && drawn[j] == 'm') out.append(drawn, i, j + 1 - i);
                i = j + 1;
                continue;
            }
            out += drawn[i++];
        }
        return out;
    }

    uint64_t start_ = 0;
    TerminalInput input_;
    TerminalPainter painter_;
    TerminalGraphics graphics_;
    TerminalPicture picture_;
    TerminalArea area_;
    Frame frame_;
    std::string out_;
    int columns_ = 80, rows_ = 25;
    int textLeft_ = 0, textTop_ = 0;
    bool tooSmall_ = false, shownText_ = true, hungUp_ = false;
    uint64_t lastRead_ = 0, waitingSince_ = 0;
    bool installed_ = false;  // the signal handlers
    std::string programName_, inSymbols_;
    std::string notice_;
    uint64_t noticeUntil_ = 0;  // 0: no notice
    bool noticeShown_ = false, coarseTold_ = false;
};

Backend* OpenTerminalBackend(const Options& options, std::string& error) {
    auto* backend = new TerminalBackend();
    if (!backend->Open(options, error)) {
        delete backend;
        return nullptr;
    }
    return backend;
}

}  // namespace

}  // namespace vpc

// The module's entry point, found by the loader (terminal_module.cpp).
extern "C" __attribute__((visibility("default"))) vpc::Backend* vpc_CreateTerminalBackend(
    const vpc::Options& options, std::string& error) {
    return vpc::OpenTerminalBackend(options, error);
}
