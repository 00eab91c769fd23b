// The terminal backend's input: the bytes a terminal sends (xterm, tmux and
// the Linux console), decoded by libtermkey into keys and mouse reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

typedef struct TermKey TermKey;

namespace vpc {

struct TerminalEvent {
    enum class Kind : uint8_t {
        Key,          // key, character, modifiers
        MousePress,   // button 0 left, 1 right, 2 middle; column, row
        MouseRelease,
        MouseMove,    // with or without a button held
        WheelUp,
        WheelDown,
    };
    Kind kind = Kind::Key;
    HostKey key = HostKey::None;
    char32_t character = 0;
    KeyModifiers modifiers;
    int button = 0;           // a release of -1: every button (X10 and urxvt say not which)
    int column = 0, row = 0;  // 1-based terminal cells
};

class TerminalInput {
public:
    // term: the terminfo name the keys are looked up in (nullptr: $TERM).
    explicit TerminalInput(const char* term = nullptr);
    ~TerminalInput();
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    // Takes bytes as they came; returns how many fit the buffer (take the
    // events out with Next, then push the rest).
    size_t Push(const char* bytes, size_t count);
    // The next complete event. Without force a lone Esc, or the start of a
    // sequence, waits for what may follow; with force it is taken as it
    // stands (after WaitMilliseconds() of silence). false: none.
    bool Next(TerminalEvent& event, bool force = false);
    // Bytes held back as the possible start of a sequence.
    bool Waiting() const;
    int WaitMilliseconds() const;

private:
    // libtermkey 0.22 crashes on a CSI sequence with intermediate bytes
    // (ESC [ . A) or with a number beyond int; no key or mouse report has
    // them, so they are dropped before it sees them. The sequence being read
    // is held here. Control strings (DCS, OSC: ESC P, ESC ], 90h, 9Dh to
    // ST) are dropped too: no key is in one, and termkey would read the
    // sequences inside them otherwise than this filter does.
    size_t Forward(const char* bytes, size_t count);
    bool TermkeyEmpty() const;
    bool FlushHeld();
    void DropHeld();
    bool Take(TerminalEvent& event, bool force);

    TermKey* keys_ = nullptr;
    std::string held_;           // ESC, or a CSI sequence not yet complete
    bool heldIntermediate_ = false;  // or another reason to drop it
    int heldDigits_ = 0;
    int utf8Continuations_ = 0;  // of the character being read, outside sequences
    int heldContinuations_ = 0;  // the count before the held sequence, back if it is dropped
    int mouseBytes_ = 0;         // after CSI M with under 3 numbers: X10 mouse bytes, raw
    bool inString_ = false;      // inside a control string, until ST or the timeout
    bool stringEscape_ = false;  // its last byte was ESC (ESC \\ is ST)
    std::vector<TerminalEvent> queued_;  // events taken early
};

}  // namespace vpc
