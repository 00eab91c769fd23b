// The program entry of the virtual PC: platform options, the backend, the
// script, and how the program's end becomes the process exit code.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/machine.h"
#include "platform/script.h"

namespace vpc {

namespace {

constexpr const char* kHelp =
    "Platform options (they come first, before the program's own parameters):\n"
    "  --headless         run without a window, on a virtual clock (for scripts)\n"
    "  --script FILE      feed keys, mouse and screenshots from FILE (docs/automation.md)\n"
    "  --seed N           seed the random generator with N instead of the clock\n"
    "  --heap BYTES       heap budget that the largest-free-block query answers from\n"
    "                     (default 8388608)\n"
    "  --printer DEST     LPT1: FILE (appended as UTF-8, default LPT1.TXT), raw:FILE\n"
    "                     (the bytes as sent), lp (the print spooler), none (not ready)\n"
    "  --no-mouse         no mouse driver answers the reset\n"
    "  --no-vesa          the video BIOS has no VESA extensions\n"
    "  --fullscreen       start in fullscreen (Alt+Enter toggles)\n"
    "  --scale N          window scale factor (default: the largest that fits the\n"
    "                     desktop; a larger one is lowered to that)\n"
    "  --square-pixels    show 640x400, 320x200 and text with square pixels, not 4:3\n"
    "  --grab-keyboard    take all keys, desktop shortcuts too (Ctrl+Alt+G toggles)\n"
    "  --timeout SECONDS  headless: stop with exit code 3 when the program has not\n"
    "                     ended SECONDS virtual seconds after the script (default 60)\n"
    "  --help             this list\n";

template <typename T>
bool ParseInteger(const char* text, T low, T high, T& value) {
    const char* end = text + std::strlen(text);
    unsigned long long parsed = 0;
    auto [ptr, ec] = std::from_chars(text, end, parsed);
    if (ec != std::errc() || ptr != end || ptr == text) return false;
    if (parsed < (unsigned long long)low || parsed > (unsigned long long)high) return false;
    value = T(parsed);
    return true;
}

bool ParseSeconds(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value) && value >= 0 && value <= 1e9;
}

// Result of option parsing: -1 go on, otherwise the exit code.
int ParseOptions(int argc, char** argv, Options& options, int& first) {
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        std::string name = arg, value;
        bool hasValue = false;
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        auto needValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        auto bad = [&](const char* what) {
            std::fprintf(stderr, "%s: %s %s\n", argv[0], name.c_str(), what);
            return 2;
        };
        auto flag = [&](bool& target) {
            if (hasValue) return false;
            target = true;
            return true;
        };
        if (name == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (name == "--headless") {
            if (!flag(options.headless)) return bad("takes no value");
        } else if (name == "--no-mouse") {
            if (!flag(options.noMouse)) return bad("takes no value");
        } else if (name == "--no-vesa") {
            if (!flag(options.noVesa)) return bad("takes no value");
        } else if (name == "--fullscreen") {
            if (!flag(options.fullscreen)) return bad("takes no value");
        } else if (name == "--square-pixels") {
            if (!flag(options.squarePixels)) return bad("takes no value");
        } else if (name == "--grab-keyboard") {
            if (!flag(options.grabKeyboard)) return bad("takes no value");
        } else if (name == "--script") {
            if (!needValue() || value.empty()) return bad("needs a file name");
            options.scriptPath = value;
        } else if (name == "--seed") {
            if (!needValue() || !ParseInteger<uint32_t>(value.c_str(), 0, UINT32_MAX, options.seed)) {
                return bad("needs a number 0..4294967295");
            }
            options.haveSeed = true;
        } else if (name == "--heap") {
            if (!needValue() ||
                !ParseInteger<uint32_t>(value.c_str(), 0, UINT32_MAX, options.heapBytes)) {
                return bad("needs a number of bytes 0..4294967295");
            }
        } else if (name == "--printer") {
            if (!needValue() || value.empty() || value == "raw:") {
                return bad("needs FILE, raw:FILE, lp or none");
            }
            options.printer = value;
        } else if (name == "--scale") {
            if (!needValue() || !ParseInteger<int>(value.c_str(), 1, 16, options.scale)) {
                return bad("needs a number 1..16");
            }
        } else if (name == "--timeout") {
            if (!needValue() || !ParseSeconds(value.c_str(), options.timeoutSeconds)) {
                return bad("needs a number of seconds");
            }
        } else {
            std::fprintf(stderr, "%s: unknown option %s (--help lists the options)\n", argv[0],
                         name.c_str());
            return 2;
        }
    }
    first = i;
    return -1;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

}  // namespace

int Run(int argc, char** argv, ProgramMain main) {
    Options options;
    int first = argc;
    if (int code = ParseOptions(argc, argv, options, first); code >= 0) return code;
    if (argc > 0 && argv[0]) {
        std::string name = argv[0];
        options.programName = name.substr(name.find_last_of('/') + 1);
    }

    std::vector<ScriptAction> actions;
    if (!options.scriptPath.empty()) {
        std::string text, error;
        if (!ReadWholeFile(options.scriptPath, text)) {
            std::fprintf(stderr, "%s: cannot read the script %s\n", argv[0], options.scriptPath.c_str());
            return 2;
        }
        if (!ParseScript(text, actions, error)) {
            std::fprintf(stderr, "%s:%s\n", options.scriptPath.c_str(), error.c_str());
            return 2;
        }
    }

    ResetMachine(options);
    if (options.headless || !options.scriptPath.empty()) {
        TheScript().Load(std::move(actions));
    } else {
        TheScript().Clear();
    }

    std::unique_ptr<Backend> backend;
    if (options.headless) {
        backend.reset(CreateHeadlessBackend(options));
    } else {
        std::string error;
        backend.reset(CreateWindowBackend(options, error));
        if (!backend) {
            std::fprintf(stderr, "%s: cannot open the window: %s (--headless runs without one)\n",
                         argv[0], error.c_str());
            return 1;
        }
    }
    SetCurrentBackend(backend.get());

    // The program sees its name and its own parameters only.
    std::vector<char*> programArgs;
    programArgs.push_back(argc > 0 ? argv[0] : nullptr);
    for (int i = first; i < argc; ++i) programArgs.push_back(argv[i]);
    programArgs.push_back(nullptr);

    int code = 0;
    try {
        code = main(int(programArgs.size() - 1), programArgs.data());
    } catch (const ProgramExit& exit) {
        code = exit.code;
    } catch (const CloseRequest&) {
        code = 0;  // a program that does not handle the close request just ends
    }

    PrinterEndJob();
    Machine& m = TheMachine();
    if (ShouldLinger(m, code, ::isatty(STDOUT_FILENO))) {
        std::fflush(stdout);
        backend->Linger();
    }
    if (m.console.ansi && m.console.mirrorAttribute >= 0) std::fputs("\x1b[0m", stdout);
    std::fflush(stdout);
    SetCurrentBackend(nullptr);
    backend.reset();
    TheScript().Clear();
    return code;
}

}  // namespace vpc
