// Scripted runs (--script FILE): the parser and a runner that any backend
// calls at its poll points with its own clock. The commands are described in
// docs/automation.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace vpc {

// One step of a script, as the runner carries it out.
struct ScriptAction {
    enum class Kind : uint8_t {
        Key,         // press and release one key
        Move,        // host pointer to pixel (x, y) of the displayed screen
        ButtonDown,  // button 0 left, 1 right
        ButtonUp,
        Pause,       // let `frames` frames of time pass before the next action
        Shot,        // PNG of the screen as seen
        Dump,        // VPCDUMP1 of the screen as written
        ScreenText,  // the screen's text (ScreenTextListing), UTF-8
        Clipboard,   // what the last copy (Ctrl+Shift+C) took, UTF-8
        Close,       // the close request
    };
    Kind kind = Kind::Pause;
    int line = 0;  // of the script, for messages
    HostKey key = HostKey::None;
    char32_t character = 0;
    KeyModifiers modifiers;
    int x = 0, y = 0;
    int button = 0;
    uint32_t frames = 0;
    std::string path;
};

// Parses a whole script. On the first bad line returns false with
// error = "LINE: what is wrong" (1-based line number).
bool ParseScript(std::string_view text, std::vector<ScriptAction>& actions, std::string& error);

// A single key name as `key` takes it ("a", "Enter", "Ctrl+F3", "Alt+F10").
bool ParseKeyName(std::string_view name, ScriptAction& action);

constexpr uint64_t kNanosecondsPerSecond = 1000000000ull;
// Start of frame `frame` (70 frames a second, rounded up to a whole
// nanosecond) and the frame that holds `time`: FrameAt(FrameStart(k)) == k.
inline uint64_t FrameStart(uint64_t frame) { return (frame * kNanosecondsPerSecond + 69) / 70; }
inline uint64_t FrameAt(uint64_t time) { return time * 70 / kNanosecondsPerSecond; }

// Carries out a script against the machine. Times are the backend's clock in
// nanoseconds. Every action runs at the current time; a key press and a pause
// make the next action wait (a key: one frame, so that keystrokes arrive
// separately; click: down, two frames, up). After the last action the runner
// makes the close request, exactly as `close` does.
class ScriptRunner {
public:
    void Load(std::vector<ScriptAction> actions);
    // Drops any script: the runner then does nothing and never finishes.
    void Clear();
    bool Active() const { return active_; }
    // Runs every action that is due at `now`.
    void Advance(uint64_t now);
    // When the next action is due (the current time if it is due now);
    // UINT64_MAX when the script has ended or none is loaded.
    uint64_t NextActionTime() const;
    bool Finished() const { return active_ && finished_; }
    uint64_t FinishedAt() const { return finishedAt_; }

private:
    void Execute(const ScriptAction& action, uint64_t now);

    std::vector<ScriptAction> actions_;
    size_t next_ = 0;
    bool active_ = false, started_ = false, finished_ = false;
    uint64_t resumeAt_ = 0, finishedAt_ = 0;
};

// The runner of this run (Run loads it from --script; headless runs without
// a script get an empty one, which closes at the first poll point).
ScriptRunner& TheScript();

}  // namespace vpc
