// Script parsing and the backend-agnostic runner.
#include "platform/script.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <limits>

#include "cp437/cp437.h"
#include "cp437/utf8.h"
#include "platform/render.h"

namespace vpc {

namespace {

using Kind = ScriptAction::Kind;

// Folds only A to Z, by adding 32 ('E' 69 becomes 'e' 101), so the result does not depend on the
// locale. Bytes of other characters must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

// A character that the keyboard can type: printable and in code page 437.
bool Typeable(char32_t c) {
    if (c < 32 || c == 127) return false;
    // A character can have a code page 437 byte below 32, where that page has symbols; those are
    // turned down along with characters that have no byte at all.
    auto byte = cp437::FromUnicode(c);
    return byte && *byte >= 32;
}

struct NamedKey {
    const char* name;
    HostKey key;
};

// ParseKeyName tries these names, in any letter case, before it tries a single character. Each
// name has at least two characters, so none can hide a plain key such as "u".
constexpr NamedKey kNamedKeys[] = {
    {"Enter", HostKey::Enter}, {"Esc", HostKey::Escape},       {"Space", HostKey::Space},
    {"Tab", HostKey::Tab},     {"Backspace", HostKey::Backspace}, {"Up", HostKey::Up},
    {"Down", HostKey::Down},   {"Left", HostKey::Left},         {"Right", HostKey::Right},
    {"Home", HostKey::Home},   {"End", HostKey::End},           {"PgUp", HostKey::PageUp},
    {"PgDn", HostKey::PageDown}, {"Ins", HostKey::Insert},      {"Del", HostKey::Delete},
    {"F1", HostKey::F1},       {"F2", HostKey::F2},             {"F3", HostKey::F3},
    {"F4", HostKey::F4},       {"F5", HostKey::F5},             {"F6", HostKey::F6},
    {"F7", HostKey::F7},       {"F8", HostKey::F8},             {"F9", HostKey::F9},
    {"F10", HostKey::F10},     {"F11", HostKey::F11},           {"F12", HostKey::F12},
};

// Splits a line into words; "quoted text" is one word (\" and \\ inside).
// A # at the start of a word begins a comment.
bool SplitLine(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted,
               std::string& error) {
    // The two vectors grow together, so quoted[i] always tells whether words[i] stood in quotes.
    words.clear();
    quoted.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Only the start of a word gets here, so "a#b" keeps its #. A quote in the middle of a
        // plain word is likewise an ordinary character.
        if (c == '#') break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash before anything but a quote or another backslash stands for itself,
                // so "a\b" keeps all three characters. The length check keeps a backslash at the
                // end of the line from reading past it.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
                word += d;
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                error = "text after a closing quote";
                return false;
            }
            words.push_back(word);
            quoted.push_back(true);
            continue;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        words.push_back(word);
        quoted.push_back(false);
    }
    return true;
}

// The whole word must be a number: "12x" fails because parsing stops at the x, and a number too
// big for the type fails through ec. The limits are inclusive. value may have been written even
// when the result is false, so use it only after true.
bool ParseNumber(const std::string& word, long long low, long long high, long long& value) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

bool ParseButton(const std::string& word, int& button) {
    if (SameName(word, "left")) {
        button = 0;
        return true;
    }
    if (SameName(word, "right")) {
        button = 1;
        return true;
    }
    return false;
}

}  // namespace

// Resets just the fields that describe a key and leaves the rest, such as line, as the caller set
// them. One action can therefore be reused for several names without a modifier carrying over. On
// false the action may be partly filled.
bool ParseKeyName(std::string_view name, ScriptAction& action) {
    action.kind = Kind::Key;
    action.modifiers = KeyModifiers{};
    action.key = HostKey::None;
    action.character = 0;
    // Modifiers first; "+" alone (or after a modifier) is the plus key.
    for (;;) {
        size_t plus = name.find('+');
        // A plus at either end of what is left is not a separator. "Ctrl++" strips "Ctrl+" and
        // leaves "+", the plus key; "Ctrl+" is left whole and fails below, being neither a named
        // key nor one character.
        if (plus == std::string_view::npos || plus == 0 || plus + 1 == name.size()) break;
        std::string_view prefix = name.substr(0, plus);
        if (SameName(prefix, "Ctrl")) {
            action.modifiers.ctrl = true;
        } else if (SameName(prefix, "Alt")) {
            action.modifiers.alt = true;
        } else if (SameName(prefix, "Shift")) {
            action.modifiers.shift = true;
        } else {
            return false;
        }
        name.remove_prefix(plus + 1);
    }
    for (const NamedKey& named : kNamedKeys) {
        if (SameName(name, named.name)) {
            action.key = named.key;
            return true;
        }
    }
    if (name.empty()) return false;
    size_t i = 0;
    char32_t c;
    // DecodeUtf8 moves i past one character, so i must then equal the size: exactly one character
    // is accepted, however many bytes it takes.
    if (!cp437::DecodeUtf8(name, i, c) || i != name.size() || !Typeable(c)) return false;
    if (c == U' ') {
        action.key = HostKey::Space;
        return true;
    }
    // "Shift+a" gives 'A' (97 - 32 = 65) with the shift flag still set. Only a to z are changed;
    // other characters are passed as written.
    if (action.modifiers.shift && c >= U'a' && c <= U'z') c -= 32;
    action.key = HostKey::Character;
    action.character = c;
    return true;
}

bool ParseScript(std::string_view text, std::vector<ScriptAction>& actions, std::string& error) {
    actions.clear();
    std::vector<std::string> words;
    std::vector<bool> quoted;
    int lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Clears the actions gathered so far, so a caller never gets the first half of a bad
        // script.
        auto fail = [&](const std::string& what) {
            error = std::to_string(lineNumber) + ": " + what;
            actions.clear();
            return false;
        };
        std::string why;
        if (!SplitLine(line, words, quoted, why)) return fail(why);
        if (words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        const std::string& command = words[0];
        size_t arguments = words.size() - 1;
        // A fresh action for each line, so nothing set by an earlier command leaks in. Every
        // action made from the line is a copy that carries its number for the runner's messages.
        ScriptAction action;
        action.line = lineNumber;
        if (quoted[0]) return fail("a command, not a string, must start the line");
        if (command == "key") {
            if (arguments == 0) return fail("key needs at least one key name");
            for (size_t k = 1; k < words.size(); ++k) {
                if (quoted[k] || !ParseKeyName(words[k], action)) {
                    return fail("unknown key name \"" + words[k] + "\"");
                }
                actions.push_back(action);
            }
        } else if (command == "text") {
            if (arguments != 1 || !quoted[1]) return fail("text needs one \"quoted string\"");
            const std::string& s = words[1];
            // DecodeUtf8 advances i, which is why the loop has no step of its own. An empty string
            // is accepted and adds no actions.
            for (size_t i = 0; i < s.size();) {
                char32_t c;
                if (!cp437::DecodeUtf8(s, i, c)) return fail("text is not valid UTF-8");
                if (!Typeable(c)) return fail("text has a character the keyboard cannot type");
                action.kind = Kind::Key;
                // Space goes out as its own key with character 0, the same form ParseKeyName gives
                // it. Capitals are sent as characters without the shift flag.
                action.key = c == U' ' ? HostKey::Space : HostKey::Character;
                action.character = c == U' ' ? 0 : c;
                actions.push_back(action);
            }
        } else if (command == "move" || command == "cell") {
            bool cell = command == "cell";
            long long x, y;
            if (arguments != 2) return fail(command + " needs two numbers");
            // Cells count from 1 and pixels from 0, hence the different lower limits.
            if (!ParseNumber(words[1], cell ? 1 : 0, cell ? 80 : 639, x) ||
                !ParseNumber(words[2], cell ? 1 : 0, cell ? 25 : 479, y)) {
                return fail(cell ? "cell needs a column 1..80 and a row 1..25"
                                 : "move needs x 0..639 and y 0..479");
            }
            action.kind = Kind::Move;
            // A cell is 8x16 pixels of the 640x400 text screen; aim at its middle.
            action.x = cell ? int(x - 1) * 8 + 4 : int(x);
            // "cell 80 25" gives x = 79 * 8 + 4 = 636 and y = 24 * 16 + 8 = 392; "cell 1 1" gives
            // 4 and 8.
            action.y = cell ? int(y - 1) * 16 + 8 : int(y);
            actions.push_back(action);
        } else if (command == "down" || command == "up" || command == "click") {
            if (arguments != 1 || !ParseButton(words[1], action.button)) {
                return fail(command + " needs left or right");
            }
            if (command == "up") {
                action.kind = Kind::ButtonUp;
                actions.push_back(action);
            } else {
                action.kind = Kind::ButtonDown;
                actions.push_back(action);
                if (command == "click") {
                    // The button-down action is already stored as a copy, so action can be turned
                    // into the release afterwards. The pause holds the button down for two frames.
                    ScriptAction pause = action;
                    pause.kind = Kind::Pause;
                    pause.frames = 2;
                    actions.push_back(pause);
                    action.kind = Kind::ButtonUp;
                    actions.push_back(action);
                }
            }
        } else if (command == "wait") {
            long long frames;
            // The upper limit fits the 32-bit frames field, and FrameStart's product for it,
            // 10^17, fits in 64 bits. "wait 0" is allowed and adds no delay, since FrameStart(0)
            // is 69 / 70 = 0.
            if (arguments != 1 || !ParseNumber(words[1], 0, 100000000, frames)) {
                return fail("wait needs a number of frames 0..100000000");
            }
            action.kind = Kind::Pause;
            action.frames = uint32_t(frames);
            actions.push_back(action);
        } else if (command == "shot" || command == "dump" || command == "screentext" || command == "clipboard") {
            // Quotes are optional here and needed only for a name with spaces or a leading #. They
            // also make an empty name possible, so that is checked.
            if (arguments != 1 || words[1].empty()) return fail(command + " needs one file name");
            action.kind = command == "shot"         ? Kind::Shot
                          : command == "dump"       ? Kind::Dump
                          : command == "screentext" ? Kind::ScreenText
                                                    : Kind::Clipboard;
            action.path = words[1];
            actions.push_back(action);
        } else if (command == "close") {
            if (arguments != 0) return fail("close takes no arguments");
            action.kind = Kind::Close;
            actions.push_back(action);
        } else {
            return fail("unknown command \"" + command + "\"");
        }
        if (end == text.size()) break;
    }
    return true;
}

// ---------------------------------------------------------------- runner

void ScriptRunner::Load(std::vector<ScriptAction> actions) {
    // Rewinds everything, so a runner can be loaded again after a finished script. An empty list
    // still makes it active: the first Advance then finishes at once.
    actions_ = std::move(actions);
    next_ = 0;
    active_ = true;
    started_ = finished_ = false;
    resumeAt_ = finishedAt_ = 0;
}

void ScriptRunner::Clear() {
    actions_.clear();
    next_ = 0;
    active_ = started_ = finished_ = false;
    resumeAt_ = finishedAt_ = 0;
}

uint64_t ScriptRunner::NextActionTime() const {
    if (!active_ || finished_) return std::numeric_limits<uint64_t>::max();
    // Before the first Advance the runner has no start time yet; 0 makes the script due whatever
    // the clock shows.
    return started_ ? resumeAt_ : 0;
}

void ScriptRunner::Advance(uint64_t now) {
    if (!active_ || finished_) return;
    // The script's time begins at the first call, not at Load, so the first action runs right
    // then.
    if (!started_) {
        started_ = true;
        resumeAt_ = now;
    }
    // Actions that leave resumeAt_ alone run one after another in the same call; a key or a pause
    // moves it past now and ends the loop. For move, key, shot at time 0, the first two run and
    // the shot waits until (1000000000 + 69) / 70 = 14285715.
    while (now >= resumeAt_) {
        // Tested only once the last wait is over, so a key or pause at the end of a script still
        // gets its full time before the close request.
        if (next_ == actions_.size()) {
            finished_ = true;
            finishedAt_ = now;
            HostCloseRequest();
            return;
        }
        Execute(actions_[next_++], now);
    }
}

void ScriptRunner::Execute(const ScriptAction& action, uint64_t now) {
    switch (action.kind) {
    case Kind::Key:
        HostKeyPress(action.key, action.character, action.modifiers);
        // Counted from now rather than from the time the action was due, so a late poll shifts the
        // rest of the script and never shortens the gap between two keys.
        resumeAt_ = now + FrameStart(1);
        break;
    case Kind::Move: HostPointerMoved(action.x, action.y); break;
    case Kind::ButtonDown: HostMouseButton(action.button, true); break;
    case Kind::ButtonUp: HostMouseButton(action.button, false); break;
    case Kind::Pause: resumeAt_ = now + FrameStart(action.frames); break;
    case Kind::Shot: {
        Frame frame;
        RenderScreen(frame);
        // A file that cannot be written is reported with its script line, and the script goes on.
        // The other file actions do the same.
        if (!WritePng(action.path, frame)) {
            std::fprintf(stderr, "script line %d: cannot write %s\n", action.line, action.path.c_str());
        }
        break;
    }
    case Kind::Dump:
        if (!WriteDump(action.path)) {
            std::fprintf(stderr, "script line %d: cannot write %s\n", action.line, action.path.c_str());
        }
        break;
    case Kind::ScreenText:
    case Kind::Clipboard: {
        // The listing is made from the screen as it is at this moment, while the clipboard text is
        // what CopyToClipboard last stored, even if the screen has changed since.
        const std::string text =
            action.kind == Kind::ScreenText ? ScreenTextListing() : TheMachine().screenText.clipboard;
        std::FILE* file = std::fopen(action.path.c_str(), "wb");
        bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed
        // write too. A file that did not open is not closed.
        if (file && std::fclose(file) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "script line %d: cannot write %s\n", action.line, action.path.c_str());
        }
        break;
    }
    // Only makes the request: the runner stays active, and actions after it still run if Advance
    // goes on being called.
    case Kind::Close: HostCloseRequest(); break;
    }
}

// Built on the first call and the same object from then on, so whoever loads the script and
// whoever advances it share one state.
ScriptRunner& TheScript() {
    static ScriptRunner runner;
    return runner;
}

}  // namespace vpc
