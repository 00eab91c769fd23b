// Rules of living on a desktop, shared by the backends (desktop.h).
#include "platform/desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace vpc {

namespace {

constexpr int kColumns = 80, kRows = 25;

}  // namespace

std::string ProgramTitle(const Options& options) {
    if (options.program && options.program->title) return options.program->title;
    return options.programName.empty() ? "Virtual PC" : options.programName;
}

std::string WindowClass(const Options& options) {
    if (const ProgramInfo* info = options.program) {
        if (info->dataFolder) return info->dataFolder;
        if (*info->name) return info->name;
    }
    return options.programName.empty() ? "vpc" : options.programName;
}

std::string WindowTitle(const std::string& programTitle, const TitleState& state) {
    std::string title = programTitle;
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
    if (!options.squarePixels) height = width * 3 / 4;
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
