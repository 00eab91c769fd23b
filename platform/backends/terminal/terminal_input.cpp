// Terminal input through libtermkey. Its CSI decoder knows xterm's keys with
// modifiers (ESC[1;5P, ESC[15;3~ ...) and SGR mouse reports; the terminfo
// entry adds the terminal's own plain keys. The entry's mouse and shifted
// function keys are left out (they would shadow the CSI decoder, which reads
// the modifiers), and the Linux console's F1..F5 are always known.
// (Unknown sequences, cursor reports and the like are read and dropped.)
#include "platform/backends/terminal/terminal_input.h"

#include <termkey.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vpc {

namespace {

const char* AdjustTerminfo(const char* name, const char* value, void*) {
    static const char* const kLinuxF[5] = {"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E"};
    if (std::strcmp(name, "key_mouse") == 0) return nullptr;
    // A single control byte (the Linux console's suspend key is Ctrl+Z) is
    // the Ctrl+letter key it is on the PC.
    if (value && value[0] > 0 && value[0] < 0x20 && value[1] == 0 && std::strcmp(name, "key_backspace") != 0) {
        return nullptr;
    }
    if (std::strncmp(name, "key_f", 5) == 0) {
        int n = std::atoi(name + 5);
        if (n >= 13) return nullptr;
        if (n >= 1 && n <= 5) return kLinuxF[n - 1];
    }
    return value;
}

HostKey FunctionKey(int number) {
    if (number < 1 || number > 12) return HostKey::None;
    return HostKey(int(HostKey::F1) + number - 1);
}

// An int: termkey numbers the terminfo entry's own keys beyond its enumeration.
HostKey SymbolKey(int sym) {
    switch (sym) {
    case TERMKEY_SYM_BACKSPACE: case TERMKEY_SYM_DEL: return HostKey::Backspace;
    case TERMKEY_SYM_TAB: return HostKey::Tab;
    case TERMKEY_SYM_ENTER: case TERMKEY_SYM_KPENTER: return HostKey::Enter;
    case TERMKEY_SYM_ESCAPE: return HostKey::Escape;
    case TERMKEY_SYM_SPACE: return HostKey::Space;
    case TERMKEY_SYM_UP: return HostKey::Up;
    case TERMKEY_SYM_DOWN: return HostKey::Down;
    case TERMKEY_SYM_LEFT: return HostKey::Left;
    case TERMKEY_SYM_RIGHT: return HostKey::Right;
    case TERMKEY_SYM_HOME: case TERMKEY_SYM_FIND: return HostKey::Home;
    case TERMKEY_SYM_END: case TERMKEY_SYM_SELECT: return HostKey::End;
    case TERMKEY_SYM_PAGEUP: return HostKey::PageUp;
    case TERMKEY_SYM_PAGEDOWN: return HostKey::PageDown;
    case TERMKEY_SYM_INSERT: return HostKey::Insert;
    case TERMKEY_SYM_DELETE: return HostKey::Delete;
    default: return HostKey::None;
    }
}

}  // namespace

TerminalInput::TerminalInput(const char* term) {
    if (!term) term = std::getenv("TERM");
    int flags = TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_CONVERTKP |
                TERMKEY_FLAG_CTRLC | TERMKEY_FLAG_NOSTART;
    keys_ = termkey_new_abstract(term ? term : "xterm", flags);
    if (!keys_) return;
    termkey_hook_terminfo_getstr(keys_, AdjustTerminfo, nullptr);
    termkey_set_buffer_size(keys_, 4096);
    termkey_set_canonflags(keys_, 0);
    termkey_start(keys_);
}

TerminalInput::~TerminalInput() {
    if (keys_) termkey_destroy(keys_);
}

size_t TerminalInput::Forward(const char* bytes, size_t count) {
    if (count == 0) return 0;
    size_t taken = termkey_push_bytes(keys_, bytes, count);
    return taken == size_t(-1) ? 0 : taken;
}

bool TerminalInput::TermkeyEmpty() const {
    return termkey_get_buffer_remaining(keys_) == termkey_get_buffer_size(keys_);
}

namespace {

// termkey reads CSI M with fewer than three parameters and no initial byte
// (< = > ?) as an X10 mouse report: the three bytes after it belong to the
// report, whatever they are. `csi` is ESC [ or 9Bh, parameters, final.
bool X10MouseIntroducer(const std::string& csi) {
    if (csi.empty() || csi.back() != 'M') return false;
    size_t p = csi[0] == '\x1b' ? 2 : 1;
    if (p < csi.size() && csi[p] >= '<' && csi[p] <= '?') return false;
    int parameters = 0;
    bool present = false;
    for (; p + 1 < csi.size(); ++p) {
        if (csi[p] >= '0' && csi[p] <= '9') {  // a colon is no number to termkey
            present = true;
        } else if (csi[p] == ';') {
            ++parameters;
            present = false;
        }
    }
    return parameters + (present ? 1 : 0) < 3;
}

// urxvt's mouse report (mode 1015), CSI code ; column ; row M with the code
// counted from 32 as in X10, which termkey reads without taking the 32 off:
// the same report in SGR's form, CSI < code - 32 ; column ; row M. false
// when `csi` is none.
bool UrxvtAsSgr(const std::string& csi, std::string& sgr) {
    if (csi.empty() || csi.back() != 'M') return false;
    const size_t start = csi[0] == '\x1b' ? 2 : 1;
    int numbers[3] = {0, 0, 0}, count = 0, digits = 0;
    for (size_t p = start; p + 1 < csi.size(); ++p) {
        if (csi[p] >= '0' && csi[p] <= '9' && count < 3 && digits < 7) {
            numbers[count] = numbers[count] * 10 + (csi[p] - '0');
            ++digits;
        } else if (csi[p] == ';' && digits > 0 && count < 2) {
            ++count, digits = 0;
        } else {
            return false;
        }
    }
    if (count != 2 || digits == 0 || numbers[0] < 32) return false;
    sgr = csi.substr(0, start) + "<" + std::to_string(numbers[0] - 32) + ";" + std::to_string(numbers[1]) + ";" +
          std::to_string(numbers[2]) + "M";
    return true;
}

}  // namespace

// Hands the held bytes on (or drops a CSI sequence with intermediates);
// false when termkey's buffer is full.
bool TerminalInput::FlushHeld() {
    if (held_.empty()) return true;
    if (heldIntermediate_) {
        DropHeld();
        return true;
    }
    if (std::string sgr; UrxvtAsSgr(held_, sgr)) held_ = sgr;
    if (termkey_get_buffer_remaining(keys_) < held_.size()) return false;
    Forward(held_.data(), held_.size());
    if (X10MouseIntroducer(held_)) mouseBytes_ = 3;
    held_.clear();
    return true;
}

// termkey never sees a dropped sequence: a character it was reading before
// it is still being read.
void TerminalInput::DropHeld() {
    held_.clear();
    heldIntermediate_ = false;
    utf8Continuations_ = heldContinuations_;
}

size_t TerminalInput::Push(const char* bytes, size_t count) {
    if (!keys_) return count;
    size_t at = 0;
    while (at < count) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        // A report cut short and taken after the timeout is waited for no more.
        if (mouseBytes_ > 0 && TermkeyEmpty()) mouseBytes_ = 0;
        if (mouseBytes_ > 0) {
            if (Forward(bytes + at, 1) == 0) return at;
            --mouseBytes_;
            utf8Continuations_ = 0;
            ++at;
            continue;
        }
        if (inString_) {
            if (byte == 0x9C || (stringEscape_ && byte == '\\')) inString_ = false;
            stringEscape_ = byte == 0x1B;
            ++at;
            continue;
        }
        if (held_ == "\x1b") {
            if (byte == '[') {
                held_ += '[';
                ++at;
                continue;
            }
            if (byte == 'P' || byte == ']') {
                DropHeld();
                inString_ = true, stringEscape_ = false;
                ++at;
                continue;
            }
            if (!FlushHeld()) return at;  // ESC and something else: termkey reads it
            if (byte == 0x1B || byte == 0x9B || byte == 0x90 || byte == 0x9D) {
                // Another sequence starts: the ESC is a key of its own, taken
                // now so that termkey never joins it to what comes next.
                TerminalEvent event;
                while (Take(event, true)) queued_.push_back(event);
            }
            continue;
        }
        if (!held_.empty()) {
            // Inside CSI: parameters 30h..3Fh, intermediates 20h..2Fh, then a final 40h..7Eh.
            if (byte >= 0x20 && byte <= 0x3F) {
                if (byte <= 0x2F) heldIntermediate_ = true;
                // Nor does it survive a number beyond int (CSI 77777777777 u).
                heldDigits_ = byte >= '0' && byte <= '9' ? heldDigits_ + 1 : 0;
                if (heldDigits_ > 7) heldIntermediate_ = true;
                // No report is this long: it is read to its end and dropped.
                if (held_.size() >= 64) heldIntermediate_ = true;
                if (held_.size() < 64) held_ += char(byte);
                ++at;
                continue;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                held_ += char(byte);
                if (!FlushHeld()) {
                    held_.pop_back();
                    return at;
                }
                ++at;
                continue;
            }
            // Any other byte breaks the sequence off: it is dropped, the byte read anew.
            DropHeld();
            continue;
        }
        // 9Bh is CSI to termkey, 90h and 9Dh start strings, unless they
        // continue a character termkey holds. A character taken after the
        // timeout is held no more.
        if (TermkeyEmpty()) utf8Continuations_ = 0;
        bool inCharacter = utf8Continuations_ > 0;
        if ((byte == 0x90 || byte == 0x9D) && !inCharacter) {
            inString_ = true, stringEscape_ = false;
            ++at;
            continue;
        }
        if (byte == 0x1B || (byte == 0x9B && !inCharacter)) {
            held_ = std::string(1, char(byte));
            heldDigits_ = 0;
            heldContinuations_ = utf8Continuations_;
            utf8Continuations_ = 0;
            ++at;
            continue;
        }
        if (Forward(bytes + at, 1) == 0) return at;
        if (byte >= 0xC0 && byte <= 0xFD) {
            // As termkey counts them, the old five- and six-byte forms too.
            utf8Continuations_ = byte >= 0xFC ? 5 : byte >= 0xF8 ? 4 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        } else if (byte >= 0x80 && byte <= 0xBF && utf8Continuations_ > 0) {
            --utf8Continuations_;
        } else {
            utf8Continuations_ = 0;
        }
        ++at;
    }
    return count;
}

bool TerminalInput::Waiting() const {
    return keys_ && (!held_.empty() || inString_ ||
                     termkey_get_buffer_remaining(keys_) < termkey_get_buffer_size(keys_));
}

int TerminalInput::WaitMilliseconds() const { return keys_ ? termkey_get_waittime(keys_) : 50; }

bool TerminalInput::Next(TerminalEvent& event, bool force) {
    if (!queued_.empty()) {
        event = queued_.front();
        queued_.erase(queued_.begin());
        return true;
    }
    return Take(event, force);
}

bool TerminalInput::Take(TerminalEvent& event, bool force) {
    if (!keys_) return false;
    for (;;) {
        // A sequence cut short is taken for what it has; a lone ESC is the Esc
        // key; a string not ended is over (what follows is keys again).
        if (force && !held_.empty()) FlushHeld();
        if (force) inString_ = false;
        TermKeyKey key;
        TermKeyResult result = termkey_getkey(keys_, &key);
        if (result == TERMKEY_RES_AGAIN && force) result = termkey_getkey_force(keys_, &key);
        if (result != TERMKEY_RES_KEY) return false;
        event = TerminalEvent{};
        event.modifiers.shift = key.modifiers & TERMKEY_KEYMOD_SHIFT;
        event.modifiers.alt = key.modifiers & TERMKEY_KEYMOD_ALT;
        event.modifiers.ctrl = key.modifiers & TERMKEY_KEYMOD_CTRL;
        int type;
        std::memcpy(&type, &key.type, sizeof type);
        switch (type) {
        case TERMKEY_TYPE_UNICODE:
            if (key.code.codepoint == ' ') {
                event.key = HostKey::Space;
            } else {
                event.key = HostKey::Character;
                event.character = char32_t(key.code.codepoint);
            }
            return true;
        case TERMKEY_TYPE_FUNCTION:
            event.key = FunctionKey(key.code.number);
            if (event.key == HostKey::None) continue;
            return true;
        case TERMKEY_TYPE_KEYSYM:
            int sym;
            std::memcpy(&sym, &key.code.sym, sizeof sym);
            event.key = SymbolKey(sym);
            if (event.key == HostKey::None) continue;
            return true;
        case TERMKEY_TYPE_MOUSE: {
            TermKeyMouseEvent what;
            int button = 0, line = 0, column = 0;
            if (termkey_interpret_mouse(keys_, &key, &what, &button, &line, &column) != TERMKEY_RES_KEY) {
                continue;
            }
            event.column = column, event.row = line;
            event.modifiers = KeyModifiers{};
            if (what == TERMKEY_MOUSE_PRESS && (button == 4 || button == 5)) {
                event.kind = button == 4 ? TerminalEvent::Kind::WheelUp : TerminalEvent::Kind::WheelDown;
                return true;
            }
            if (button >= 4) continue;  // the wheel's release, other wheels
            // termkey counts 1 left, 2 middle, 3 right.
            event.button = button == 1 ? 0 : button == 3 ? 1 : 2;
            switch (what) {
            case TERMKEY_MOUSE_PRESS: event.kind = TerminalEvent::Kind::MousePress; break;
            case TERMKEY_MOUSE_DRAG: event.kind = TerminalEvent::Kind::MouseMove; break;
            case TERMKEY_MOUSE_RELEASE:
                // A release with no button is X10's or urxvt's (code 3), which
                // says not which one: every button is let go. Motion without
                // a button comes as one too, with the motion bit (32) set.
                if (button == 0) {
                    const bool motion = (unsigned char)key.code.mouse[0] & 0x20;
                    event.kind = motion ? TerminalEvent::Kind::MouseMove : TerminalEvent::Kind::MouseRelease;
                    event.button = -1;
                } else {
                    event.kind = TerminalEvent::Kind::MouseRelease;
                }
                break;
            default: continue;
            }
            return true;
        }
        default: continue;  // cursor position and mode reports, strings, unknown CSI
        }
    }
}

}  // namespace vpc
