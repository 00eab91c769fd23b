// What the services need from a backend (each in its folder under backends/).
#pragma once

#include <cstdint>
#include <string>

namespace vpc {

enum class PollKind : uint8_t {
    Keyboard,   // KeyPressed, KeyBufferCount
    KeyWait,    // ReadKey with an empty buffer: may block until input arrives
    Mouse,      // MouseGetState
    Retrace,    // PortIn(0x3DA)
};

class Backend {
public:
    virtual ~Backend() = default;
    // Takes host input into the machine (HostKeyPress, HostPointerMoved, ...),
    // runs due script commands (TheScript().Advance(Now()), script.h; a
    // KeyWait may sleep until TheScript().NextActionTime()), presents the
    // screen when it is due, and advances or waits for the clock. Blocks when
    // the program is idle. The services deliver the mouse event routine and
    // the close request after Poll, WaitRetrace and Delay return.
    virtual void Poll(PollKind kind) = 0;
    // Returns at the start of the next 1/70 s tick (frame counted).
    virtual void WaitRetrace() = 0;
    virtual void Delay(uint32_t milliseconds) = 0;
    // Nanoseconds since start on the backend's clock (virtual when headless).
    virtual uint64_t Now() const = 0;
    // After the program's end: keeps showing its last screen until the user
    // dismisses it (a key, a click, a close). Backends without a screen of
    // their own return at once.
    virtual void Linger() {}
    // Ctrl+Shift+C: puts the UTF-8 text on the host's clipboard (the window's
    // clipboard, OSC 52 in a terminal). The headless backend keeps it only
    // in the machine (the script's `clipboard` command writes it out).
    virtual void Copy(const std::string& utf8) { (void)utf8; }
    // A line shown over the screen for its first seconds, where the
    // backend has no better place for a word to the user (the terminal).
    virtual void ShowNotice(const std::string&) {}
};

// The backend in use; nullptr until Run starts one (the services then act on
// the machine state alone, which is what unit tests use).
Backend* CurrentBackend();
void SetCurrentBackend(Backend* backend);

}  // namespace vpc

namespace vpc {
struct Options;
// The SDL2 window backend (backends/window/), or nullptr with a reason when
// it cannot start or the build has none; in the browser, the page.
Backend* CreateWindowBackend(const Options& options, std::string& error);
// The terminal backend (backends/terminal/), or nullptr with a reason when
// standard input and output are not a terminal.
Backend* CreateTerminalBackend(const Options& options, std::string& error);
// The headless backend (backends/headless/): virtual clock, script-driven input.
Backend* CreateHeadlessBackend(const Options& options);
}  // namespace vpc
