// Rules of living on a desktop, shared by the backends (desktop.h).
#include "platform/desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <unistd.h>

#include "cp437/cp437.h"
#include "cp437/utf8.h"

namespace vpc {

namespace {

// Answers the desktop's questions for a backend: what the window is called, how large it starts,
// whether it stays after the end, what a notice looks like and how the wheel scrolls. The title,
// size and linger rules compute their result from their arguments alone, while notices and the
// wheel work on the shared state behind TheMachine(). A notice is left there as text with a serial
// number, and RenderNotice separately turns a text into pixels. HostWheel adds to a signed count
// of owed keystrokes that ReleaseWheelKey pays off one per call, so that must be called
// repeatedly.
constexpr int kColumns = 80, kRows = 25;

}  // namespace

std::string ProgramTitle(const Options& options) {
    if (options.program && options.program->title) return options.program->title;
    return options.programName.empty() ? "Virtual PC" : options.programName;
}

std::string WindowClass(const Options& options) {
    if (const ProgramInfo* info = options.program) {
        if (info->appId) return info->appId;
        if (info->dataFolder) return info->dataFolder;
        // Unlike appId and dataFolder, name is dereferenced untested, so it must not be null; an
        // empty one falls through to the file name.
        if (*info->name) return info->name;
    }
    return options.programName.empty() ? "vpc" : options.programName;
}

std::string WindowTitle(const std::string& programTitle, const TitleState& state) {
    std::string title = programTitle;
    const char* dash = " \u2014 ";
    // The end message takes the place of waiting answers, while the grab hint below is added to
    // either.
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

bool RefuseVideoDriver(std::string_view driver, const char* requested) {
    if (requested && *requested) return false;
    return driver == "offscreen" || driver == "dummy";
}

void HomeScreenSize(const Options& options, int& width, int& height) {
    switch (options.program ? options.program->homeMode : kModeText) {
        case kMode320x200: width = 320, height = 200; break;
        case 0x100: width = 640, height = 400; break;  // the VESA modes
        case 0x101: width = 640, height = 480; break;
        default: width = 720, height = 400; break;     // the text screen
    }
    // The width stays and the height is stretched to 4:3: 320x200 becomes 320x240, 720x400 becomes
    // 720x540, and 640x480 is unchanged.
    if (!options.squarePixels) height = width * 3 / 4;
}

int FittingScale(int width, int height, int usableWidth, int usableHeight) {
    if (width <= 0 || height <= 0) return 1;
    // Integer division rounds down: 640x480 in 1920x1080 gives min(3, 2) = 2. A screen larger than
    // the area gives 0, raised to 1, so the result may still not fit.
    return std::max(1, std::min(usableWidth / width, usableHeight / height));
}

namespace {

bool TextScreenBlank(const VideoState& video) {
    for (int i = 0; i < kColumns * kRows; ++i) {
        // Cells are pairs of bytes with the character first, so colours are ignored. Code 0xFF
        // also looks blank in code page 437.
        uint8_t c = video.textColour[i * 2];
        if (c != ' ' && c != 0 && c != 0xFF) return false;
    }
    return true;
}

}  // namespace

bool ShouldLinger(const Machine& machine, int exitCode, bool stdoutIsTerminal) {
    if (stdoutIsTerminal || machine.closeRequested || !machine.options.scriptPath.empty()) return false;
    // Tested before the exit code, so even a failed run does not hold an empty or graphics screen
    // open.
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
    if (m.options.headless) return;
    // Comes before the key test, so a repeated notice shows over the picture again though its line
    // is written once.
    ShowNotice(text);
    if (Noticed(key)) return;
    m.desktop.noticed.push_back(key);
    const std::string& name = m.options.programName;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", name.empty() ? "vpc" : Printable(name).c_str(), Printable(text).c_str());
}

void ShowNotice(const std::string& text) {
    Machine& m = TheMachine();
    if (m.options.headless) return;
    m.desktop.notice = text;
    // The serial changes even when the text is the same, which tells a repeat from the notice
    // before it.
    ++m.desktop.noticeSerial;
}

void RenderNotice(const std::string& text, int columns, Frame& out) {
    constexpr int kCellWidth = 8, kCellHeight = 16, kPadX = 8, kPadY = 4;
    constexpr uint32_t kInk = 0xFFFFFFFF, kPaper = 0xFF202020, kEdge = 0xFF808080;
    // The break below tests for equality, which a negative width would never meet.
    columns = std::max(columns, 8);
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size();) {
        char32_t c = cp437::DecodeUtf8Replacing(text, i);
        std::optional<uint8_t> byte = cp437::FromUnicode(c);
        // Breaking only when another character arrives leaves no empty last line: 20 characters at
        // 8 columns give 8, 8 and 4.
        if (int(lines.back().size()) == columns) lines.emplace_back();
        lines.back() += char(byte && *byte >= 32 ? *byte : '?');
    }
    size_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, line.size());
    // Ten characters on one line make a box of 96x24; an empty text still has one line, giving
    // 16x24.
    out.width = int(widest) * kCellWidth + 2 * kPadX;
    out.height = int(lines.size()) * kCellHeight + 2 * kPadY;
    out.pixels.assign(size_t(out.width) * out.height, kPaper);
    for (int x = 0; x < out.width; ++x) out.pixels[size_t(x)] = out.pixels[size_t(out.height - 1) * out.width + x] = kEdge;
    for (int y = 0; y < out.height; ++y) out.pixels[size_t(y) * out.width] = out.pixels[size_t(y) * out.width + out.width - 1] = kEdge;
    for (size_t row = 0; row < lines.size(); ++row) {
        for (size_t column = 0; column < lines[row].size(); ++column) {
            // The cast to uint8_t keeps codes from 128 up from becoming negative indexes where
            // char is signed.
            const uint8_t* glyph = &kAdapterFont[size_t(uint8_t(lines[row][column])) * kCellHeight];
            for (int y = 0; y < kCellHeight; ++y) {
                uint32_t* line = out.pixels.data() + size_t(kPadY + int(row) * kCellHeight + y) * out.width +
                                 kPadX + int(column) * kCellWidth;
                for (int x = 0; x < kCellWidth; ++x)
                    if (glyph[y] & (0x80 >> x)) line[x] = kInk;
            }
        }
    }
}

std::string FullPath(const std::string& path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string full = real;
        std::free(real);
        return full;
    }
    if (!path.empty() && path[0] == '/') return path;
    // Reached for a relative path that realpath could not resolve. If getcwd fails too, the path
    // is returned as given, and freeing null is harmless.
    char* cwd = ::getcwd(nullptr, 0);
    std::string full = cwd ? std::string(cwd) + "/" + path : path;
    std::free(cwd);
    return full;
}

void HostWheel(int notches) {
    if (notches == 0) return;
    ++TheMachine().hostInputs;
    constexpr int kMostKeys = kMostPendingNotches * kKeysPerNotch;
    int& pending = TheMachine().keyboard.wheelKeys;
    // Clamping before the multiplication keeps a huge notch count from overflowing.
    int keys = std::clamp(notches, -kMostPendingNotches, kMostPendingNotches) * kKeysPerNotch;
    // With 7 keys up still owed, one notch down leaves -3, not 4.
    if ((pending > 0) != (keys > 0)) pending = 0;  // a turn the other way drops the rest of the last
    pending = std::clamp(pending + keys, -kMostKeys, kMostKeys);
    ReleaseWheelKey();
}

void ReleaseWheelKey() {
    KeyboardState& k = TheMachine().keyboard;
    // One keystroke per call, and only when none is waiting; the rest stay owed until a later
    // call.
    if (k.wheelKeys == 0 || k.head != k.tail || k.pendingScan) return;
    HostKeyPress(k.wheelKeys > 0 ? HostKey::Up : HostKey::Down, 0, {});
    k.wheelKeys += k.wheelKeys > 0 ? -1 : 1;
}

}  // namespace vpc
