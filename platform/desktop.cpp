// Rules of living on a desktop, shared by the backends (desktop.h).
#include "platform/desktop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace vpc {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct KnownProgram {
    const char* fileName;
    const char* title;
    bool graphical;  // spends its time in 640x400
};

constexpr KnownProgram kPrograms[] = {
    {"bm14", "Brindlemoor 14 \u2014 graphical reader", true},
    {"bm14b", "Brindlemoor 14 \u2014 text reader", false},
};

const KnownProgram* FindProgram(const std::string& programName) {
    std::string name = Lower(programName);
    for (const KnownProgram& p : kPrograms) {
        if (name == p.fileName) return &p;
    }
    return nullptr;
}

// The readers' prompts (code page 437, as written before the cursor) and
// the keys they take.
struct KnownQuestion {
    const char* prompt;
    const char* answers;
};

constexpr KnownQuestion kQuestions[] = {
    {"VESA kompatibilis VGA k\xA0rtya kell. Van ilyened?", "I = yes, N = no"},
    {"Mono vagy Sz\xA1nes m\xA2\x64?", "M = monochrome, S = colour"},
    {"VGA vagy nem?", "V = VGA, N = no VGA"},
    {"Melyiket v\xA0lasztod?", "0\u20135 = font"},
};

constexpr int kColumns = 80, kRows = 25;

}  // namespace

std::string ProgramTitle(const std::string& programName) {
    if (const KnownProgram* p = FindProgram(programName)) return p->title;
    return programName.empty() ? "Virtual PC" : programName;
}

std::string WindowTitle(const std::string& programName, const TitleState& state) {
    std::string title = ProgramTitle(programName);
    const char* dash = " \u2014 ";
    if (state.lingering) {
        title += dash;
        title += "ended: press a key or click to close";
    } else if (!state.answers.empty()) {
        title += dash;
        title += state.answers;
    }
    if (state.grabbed) {
        title += dash;
        title += "keyboard grabbed (";
        title += kGrabToggleName;
        title += " releases)";
    }
    return title;
}

std::string QuestionAnswers(const VideoState& video) {
    // At the start of a row the cursor stands behind nothing: the line ended.
    if (video.biosMode != kModeText || video.cursorRow >= kRows || video.cursorColumn == 0 ||
        video.cursorColumn > kColumns) {
        return {};
    }
    // The row of the cursor up to it, without the trailing spaces; a prompt
    // longer than a row continues from the row above.
    std::string before;
    for (int row = std::max(0, int(video.cursorRow) - 1); row <= video.cursorRow; ++row) {
        int end = row == video.cursorRow ? video.cursorColumn : kColumns;
        for (int c = 0; c < end; ++c) before += char(video.textColour[(row * kColumns + c) * 2]);
    }
    while (!before.empty() && (before.back() == ' ' || before.back() == '\0')) before.pop_back();
    for (const KnownQuestion& q : kQuestions) {
        size_t length = std::strlen(q.prompt);
        if (before.size() >= length && before.compare(before.size() - length, length, q.prompt) == 0) {
            return q.answers;
        }
    }
    return {};
}

bool RefuseVideoDriver(std::string_view driver, const char* requested) {
    if (requested && *requested) return false;
    return driver == "offscreen" || driver == "dummy";
}

void HomeScreenSize(const std::string& programName, bool squarePixels, int& width, int& height) {
    const KnownProgram* p = FindProgram(programName);
    width = p && p->graphical ? 640 : 720;
    height = 400;
    if (!squarePixels) height = width * 3 / 4;
}

int FittingScale(int width, int height, int usableWidth, int usableHeight) {
    if (width <= 0 || height <= 0) return 1;
    return std::max(1, std::min(usableWidth / width, usableHeight / height));
}

namespace {

bool TextScreenBlank(const VideoState& video) {
    for (int i = 0; i < kColumns * kRows; ++i) {
        uint8_t c = video.textColour[i * 2];
        if (c != ' ' && c != 0 && c != 0xFF) return false;
    }
    return true;
}

}  // namespace

bool ShouldLinger(const Machine& machine, int exitCode, bool stdoutIsTerminal) {
    if (stdoutIsTerminal || machine.closeRequested || !machine.options.scriptPath.empty()) return false;
    if (machine.video.biosMode != kModeText || TextScreenBlank(machine.video)) return false;
    if (exitCode != 0) return true;  // a run-time error: its message is on the screen
    return !machine.desktop.graphicsShown || !machine.desktop.inputSinceText;
}

bool Noticed(const std::string& key) {
    const auto& noticed = TheMachine().desktop.noticed;
    return std::find(noticed.begin(), noticed.end(), key) != noticed.end();
}

void Notice(const std::string& key, const std::string& text) {
    Machine& m = TheMachine();
    // A headless run answers to its script, whose standard error stays for
    // real errors.
    if (m.options.headless || Noticed(key)) return;
    m.desktop.noticed.push_back(key);
    const std::string& name = m.options.programName;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", name.empty() ? "vpc" : Printable(name).c_str(), Printable(text).c_str());
}

std::string Printable(std::string_view text) {
    std::string out;
    char hex[16];
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = uint8_t(text[i]);
        if (lead < 0x20 || lead == 0x7F) {
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(lead));
            out += hex;
            ++i;
            continue;
        }
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3
                            : lead >= 0xC2 && lead <= 0xDF                     ? 2
                                                                               : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) whole = (uint8_t(text[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(lead));
            out += hex;
            ++i;
            continue;
        }
        if (lead == 0xC2 && uint8_t(text[i + 1]) < 0xA0) {  // U+0080..U+009F: CSI among them
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(uint8_t(text[i + 1])));
            out += hex;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string FullPath(const std::string& path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string full = real;
        std::free(real);
        return full;
    }
    if (!path.empty() && path[0] == '/') return path;
    char* cwd = ::getcwd(nullptr, 0);
    std::string full = cwd ? std::string(cwd) + "/" + path : path;
    std::free(cwd);
    return full;
}

void HostWheel(int notches) {
    HostKey key = notches > 0 ? HostKey::Up : HostKey::Down;
    int count = std::min(std::abs(notches), 100) * kKeysPerNotch;
    for (int i = 0; i < count; ++i) HostKeyPress(key, 0, {});
}

}  // namespace vpc
