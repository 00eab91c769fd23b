// The program entry of the virtual PC: platform options, the backend, the
// script, and how the program's end becomes the process exit code.
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "platform/version.h"

#ifdef __EMSCRIPTEN__
// Turns a command line into a running program, and the program's end into the process exit code.
// Run hands over to RunProgram, which parses the platform's options, finds the data directory and
// archive for a program that has one, reads the script, resets the machine, picks a backend and
// calls the program's main. ParseOptions and PlaceFiles answer -1 to go on or an exit code that
// ends the start there. They share one Options value, filled step by step and handed to
// ResetMachine, so every choice in it is made before that call. The backend stays current from
// just before main until the printer, the linger and the last flush are done.
extern "C" void vpc_web_ended(int code);  // platform/backends/web/library.js
#endif

namespace vpc {

namespace {

// Takes a whole decimal number between low and high inclusive and leaves value alone on failure.
// from_chars skips no blanks and accepts no sign for an unsigned type, so " 5", "+5" and "-5" are
// refused, as is an empty text. low must not be negative: it is compared as an unsigned 64-bit
// number and would become huge.
template <typename T>
bool ParseInteger(const char* text, T low, T high, T& value) {
    const char* end = text + std::strlen(text);
    unsigned long long parsed = 0;
    auto [ptr, ec] = std::from_chars(text, end, parsed);
    // ptr must reach the end, or "16x" would pass as 16. A number too large for 64 bits arrives
    // here as an error in ec.
    if (ec != std::errc() || ptr != end || ptr == text) return false;
    // The range is checked in the wide type before the cast: 4294967296 for a uint32_t would
    // otherwise wrap to 0 and be accepted.
    if (parsed < (unsigned long long)low || parsed > (unsigned long long)high) return false;
    value = T(parsed);
    return true;
}

// Reads a number from 0 to 1e9 seconds; fractions and exponents work, so "1.5e2" is 150. strtod
// also understands "inf" and "nan", which isfinite turns away. Unlike ParseInteger, it writes
// value even when it returns false, so a caller must not use it then.
bool ParseSeconds(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value) && value >= 0 && value <= 1e9;
}

// What the options ask for besides settings. ParseOptions acts on it only after its loop, so with
// both --help and --version the later one wins.
enum class Action : uint8_t { Go, Help, Version };

// One option of the platform. --help, the man pages made from it, and the
// parser all read this table, so they cannot drift apart.
struct OptionSpec {
    const char* name;         // "--seed"
    // Matched only as a two-character argument, so short options cannot be joined: "-hV" is
    // unknown.
    char shortName;           // 'h', or 0
    // Also decides the parsing: nullptr makes "--name=value" an error, anything else makes the
    // parser take the next argument when there is no "=".
    const char* valueName;    // "N"; nullptr for a flag
    // Wrap splits it at white space and fills the lines anew, so a line break in it counts as a
    // space.
    const char* help;         // may hold line breaks
    // May be nullptr only where apply cannot fail, as with the flags, because ParseOptions prints
    // it whenever apply returns false.
    const char* valueError;   // said when the value is missing or wrong
    // Stores the value in options or sets action; false means the value is refused and the command
    // line ends with exit code 2. A plain function pointer, so the lambdas in the table cannot
    // capture anything.
    bool (*apply)(Options& options, const std::string& value, Action& action);
    bool archiveOnly;         // shown and taken only by a program with an archive
};

// The order here is the order of the list in --help. The apply functions often store and answer in
// one expression: "o.scriptPath = v, !v.empty()" keeps the value and then refuses an empty one,
// and a flag's "o.headless = true" is itself the true that is returned. An option given twice is
// applied twice, so the last value stands.
const OptionSpec kOptions[] = {
    {"--help", 'h', nullptr, "show this help and exit", nullptr,
     [](Options&, const std::string&, Action& a) { return a = Action::Help, true; }, false},
    {"--version", 'V', nullptr, "show the version and exit", nullptr,
     [](Options&, const std::string&, Action& a) { return a = Action::Version, true; }, false},
    {"--data-dir", 0, "DIR", "keep the settings, bookmarks and printouts in DIR (made when missing) "
     "and read the archive from there first",
     "needs a directory",
     [](Options& o, const std::string& v, Action&) { return o.dataDir = v, !v.empty(); }, true},
    {"--headless", 0, nullptr, "run without a window, on a virtual clock (for scripts)", nullptr,
     [](Options& o, const std::string&, Action&) { return o.headless = true; }, false},
    {"--terminal", 0, nullptr, "run in this terminal (docs/terminal.md); taken by itself when no "
     "display can be opened and this is a terminal", nullptr,
     [](Options& o, const std::string&, Action&) { return o.terminal = true; }, false},
    {"--script", 0, "FILE", "feed keys, mouse and screenshots from FILE (docs/automation.md)",
     "needs a file name",
     [](Options& o, const std::string& v, Action&) { return o.scriptPath = v, !v.empty(); }, false},
    {"--seed", 0, "N", "seed the random generator with N instead of the clock",
     "needs a number 0..4294967295",
     [](Options& o, const std::string& v, Action&) {
         // haveSeed is kept apart from the seed so that --seed 0 still counts as a given seed.
         return o.haveSeed = ParseInteger<uint32_t>(v.c_str(), 0, UINT32_MAX, o.seed);
     }, false},
    {"--heap", 0, "BYTES", "heap budget that the largest-free-block query answers from (default 8388608)",
     "needs a number of bytes 0..4294967295",
     [](Options& o, const std::string& v, Action&) {
         return ParseInteger<uint32_t>(v.c_str(), 0, UINT32_MAX, o.heapBytes);
     }, false},
    {"--printer", 0, "DEST", "LPT1: FILE (appended as UTF-8, default LPT1.TXT in the data "
     "directory), raw:FILE (the bytes as sent), lp (the print spooler), none "
     "(not ready)",
     "needs FILE, raw:FILE, lp or none",
     [](Options& o, const std::string& v, Action&) {
         o.printer = v;
         // Tells PlaceFiles not to put its own LPT1.TXT path over this choice.
         o.printerGiven = true;
         // "raw:" with no file name after it is refused here, like an empty value.
         return !v.empty() && v != "raw:";
     }, false},
    {"--no-mouse", 0, nullptr, "no mouse driver answers the reset", nullptr,
     [](Options& o, const std::string&, Action&) { return o.noMouse = true; }, false},
    {"--no-vesa", 0, nullptr, "the video BIOS has no VESA extensions", nullptr,
     [](Options& o, const std::string&, Action&) { return o.noVesa = true; }, false},
    {"--fullscreen", 0, nullptr, "start in fullscreen (Alt+Enter toggles)", nullptr,
     [](Options& o, const std::string&, Action&) { return o.fullscreen = true; }, false},
    {"--scale", 0, "N", "the window's size at start, as a whole factor of the picture (default: the "
     "largest that fits the desktop; a larger one is lowered to that)", "needs a number 1..16",
     [](Options& o, const std::string& v, Action&) { return ParseInteger<int>(v.c_str(), 1, 16, o.scale); },
     false},
    {"--integer-scale", 0, nullptr, "scale the picture by whole factors only (--scale N, or the largest "
     "that fits), with black borders; by default it fills the window, sharply", nullptr,
     [](Options& o, const std::string&, Action&) { return o.integerScale = true; }, false},
    {"--square-pixels", 0, nullptr, "show 640x400, 320x200 and text with square pixels, not 4:3", nullptr,
     [](Options& o, const std::string&, Action&) { return o.squarePixels = true; }, false},
    {"--grab-keyboard", 0, nullptr, "take all keys, desktop shortcuts such as Alt+Tab too "
     "(Ctrl+Alt+G toggles it in the window)", nullptr,
     [](Options& o, const std::string&, Action&) { return o.grabKeyboard = true; }, false},
    {"--timeout", 0, "SECONDS", "headless: stop with exit code 3 when the program has not ended SECONDS "
     "virtual seconds after the script (default 60)",
     "needs a number of seconds",
     [](Options& o, const std::string& v, Action&) { return ParseSeconds(v.c_str(), o.timeoutSeconds); },
     false},
};

// Used by both the help and the parser, so an option hidden from the list is also unknown on the
// command line. Without a ProgramInfo the archive options are hidden.
bool Shown(const OptionSpec& spec, const ProgramInfo* info) {
    return !spec.archiveOnly || (info && info->archive);
}

// The name of the program's own folder under the data directories.
std::string DataFolder(const ProgramInfo& info) { return info.dataFolder ? info.dataFolder : info.name; }

// `text` broken into lines of at most 79 columns, each after `indent` spaces
// except the first (which follows what is already on its line).
std::string Wrap(const std::string& text, size_t indent) {
    constexpr size_t kWidth = 79;
    std::string out, word;
    size_t column = indent;
    std::istringstream words(text);
    while (words >> word) {
        // The 1 is the space before the word. At column 70 a word of 8 letters ends at 79 and
        // stays; one of 9 goes to the next line. The first word on a line is never moved, so a
        // word wider than the line overflows instead of producing empty lines.
        if (column > indent && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

// The option list: "  -h, --help              text", continuation lines aligned.
std::string OptionList(const ProgramInfo* info) {
    constexpr size_t kColumn = 26;
    std::string out;
    for (const OptionSpec& spec : kOptions) {
        if (!Shown(spec, info)) continue;
        std::string head = spec.shortName ? std::string("  -") + spec.shortName + ", " : "      ";
        head += spec.name;
        if (spec.valueName) head += std::string(" ") + spec.valueName;
        // At least two spaces separate the option from its text. "      --seed N" is 14 characters
        // and gets 12 spaces to reach column 26; a head of 25 or more would leave too little room,
        // so its text starts on the next line.
        head += head.size() + 2 <= kColumn ? std::string(kColumn - head.size(), ' ')
                                           : "\n" + std::string(kColumn, ' ');
        out += head + Wrap(spec.help, kColumn) + "\n";
    }
    return out;
}

// Builds the text from the parts of ProgramInfo that are set and leaves out the sections of those
// that are nullptr. parameterHelp, keys and files are inserted as they are, so each must bring its
// own indentation and closing line break, or the next line would run on from it.
std::string HelpText(const ProgramInfo* info) {
    if (!info) return "Platform options (they come first, before the program's own parameters):\n" + OptionList(info);
    std::string name = info->name;
    std::string out = "Usage: " + name + " [OPTION]...";
    if (info->parameters) out += std::string(" ") + info->parameters;
    out += std::string("\n") + info->summary + "\n";
    if (info->parameterHelp) out += "\nParameters:\n" + std::string(info->parameterHelp);
    if (info->keys) {
        // The window's own keys, the same for every program on it.
        out += "\nKeys:\n" + std::string(info->keys) +
               "  Alt+Enter               the window: fullscreen on and off\n"
               "  Ctrl+Alt+G              the window: grab the keyboard, so that desktop\n"
               "                          shortcuts (Alt+Tab, Alt+F4) reach the program, and\n"
               "                          release it again (see --grab-keyboard)\n"
               "  F12                     the window: save a screenshot in the data\n"
               "                          directory (" + info->name + "-YYYYMMDD-HHMMSS.png); standard\n"
               "                          error names it\n";
    }
    if (info->archive) {
        const std::string archive = info->archive;
        const std::string folder = DataFolder(*info);
        out += "\nFiles:\n";
        if (info->files) out += info->files;
        out += "\n  When the current directory holds " + archive + ", every file is read and\n"
               "  written there, as on DOS. Otherwise they live in the data directory,\n"
               "  $XDG_DATA_HOME/" + folder + " (~/.local/share/" + folder + " when\n"
               "  XDG_DATA_HOME is not set), made on the first start; " + archive + " is read\n"
               "  from there, else from beside the program, else from the installed\n"
               "  share/" + folder + " directory. --data-dir DIR names the directory.\n";
    }
    out += "\nOptions:\n" + OptionList(info);
    out += "\nExit status:\n"
           "  0      the program ended (also on the ends it reports itself)\n"
           "  1      the archive is missing or not an issue archive, the data\n"
           "         directory cannot be made, or the window cannot open\n"
           "  2      a wrong command line or script\n"
           "  3      a headless run ran past --timeout\n";
    return out;
}

std::string VersionText(const ProgramInfo* info, const char* argv0) {
    std::string name = info ? info->name : argv0 ? argv0 : "";
    // Keeps what follows the last slash. Without a slash find_last_of gives npos, and npos + 1
    // wraps to 0, which keeps the whole name.
    name = name.substr(name.find_last_of('/') + 1);
    std::string out = name + (info && info->package ? std::string(" (") + info->package + ") " : " ") + kVersion + "\n";
    if (*kRevision) out += std::string("Built from revision ") + kRevision + ".\n";
    return out;
}

}  // namespace

// Returns -1 to go on, with first set to the index of the program's own first parameter; 0 after
// printing help or version to out; 2 after reporting a wrong command line to err. first is written
// only when -1 is returned, while options may already be partly filled on the other ways out.
int ParseOptions(int argc, char** argv, const ProgramInfo* info, Options& options, int& first, std::FILE* out,
                 std::FILE* err) {
    const std::string programName = Printable(info ? info->name : argv[0] ? argv[0] : "");
    const char* program = programName.c_str();
    int i = 1;
    Action action = Action::Go;
    // The options end at the first argument that does not start with "-". A lone "-" or an empty
    // argument also ends them and belongs to the program.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            // The "--" itself is skipped, so that what follows reaches the program even when it
            // starts with "-".
            ++i;
            break;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Only long options split at "=", and only at the first one: "--printer=raw:a=b" gives the
        // value "raw:a=b". "--seed=" has a value, an empty one, and so does not take the next
        // argument.
        if (size_t eq = arg.find('='); eq != std::string::npos && arg[1] == '-') {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : kOptions) {
            bool named = name == candidate.name ||
                         (candidate.shortName && name.size() == 2 && name[1] == candidate.shortName);
            if (named && Shown(candidate, info)) spec = &candidate;
        }
        if (!spec) {
            std::fprintf(err, "%s: unknown option %s (--help lists the options)\n", program, Printable(name).c_str());
            return 2;
        }
        if (!spec->valueName && hasValue) {
            std::fprintf(err, "%s: %s takes no value\n", program, spec->name);
            return 2;
        }
        if (spec->valueName && !hasValue) {
            if (i + 1 >= argc) {
                std::fprintf(err, "%s: %s %s\n", program, spec->name, spec->valueError);
                return 2;
            }
            // The next argument is taken whatever it looks like: in "--seed --headless" the second
            // word is the seed's value and is refused as a number. The extra ++i keeps the loop
            // from reading it again as an option.
            value = argv[++i];
        }
        if (!spec->apply(options, value, action)) {
            std::fprintf(err, "%s: %s %s\n", program, spec->name, spec->valueError);
            return 2;
        }
    }
    // Done after the loop, so a wrong option after --help is still reported with exit code 2. It
    // comes before the checks below, so help and version are shown even with stray arguments or
    // excluding options.
    if (action == Action::Help) {
        std::fputs(HelpText(info).c_str(), out);
        return 0;
    }
    if (action == Action::Version) {
        std::fputs(VersionText(info, argv[0]).c_str(), out);
        return 0;
    }
    // Only a program that describes itself and names no parameters refuses leftovers; without a
    // ProgramInfo they are passed on to its main.
    if (info && !info->parameters && i < argc) {
        std::fprintf(err, "%s: unexpected argument %s (--help lists the options)\n", program,
                     Printable(argv[i]).c_str());
        return 2;
    }
    if (options.headless && options.terminal) {
        std::fprintf(err, "%s: --headless and --terminal exclude each other\n", program);
        return 2;
    }
    first = i;
    return -1;
}

namespace {

// Asks the environment only and opens nothing. A variable that is set but empty counts as no
// display.
bool HaveDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the web page
#endif
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Both ends are needed, keys from standard input and the picture to standard output, so a pipe on
// either side rules out the terminal fallback.
bool OnTerminal() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

// Replaces text with the bytes of the file, without line-end conversion. An empty file is a
// success with an empty text: only a file that cannot be opened, or a read error, gives false.
bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

// The regular file in `directory` named `name` without regard to case; ""
// when there is none.
std::string FindWithoutCase(const std::string& directory, const std::string& name) {
    struct stat info;
    const std::string exact = directory + "/" + name;
    // The exact spelling is tried first, which saves the scan and settles which file wins when
    // several differ only in case. Otherwise the first match readdir delivers is taken, in no
    // fixed order. stat follows links, so a link to a regular file counts.
    if (::stat(exact.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return exact;
    std::string found;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string path = directory + "/" + entry->d_name;
            if (::strcasecmp(entry->d_name, name.c_str()) == 0 && ::stat(path.c_str(), &info) == 0 &&
                S_ISREG(info.st_mode)) {
                found = path;
                break;
            }
        }
        ::closedir(dir);
    }
    return found;
}

// Makes `path` and the directories above it that are missing, private to the
// user as the XDG base directories are (mode 0700).
bool MakeDirectories(const std::string& path, std::string& error) {
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        // Each round ends the partial path at the next slash: "/a/b" gives "/a", then "/a/b" once
        // find returns npos and substr takes the rest. Searching from at + 1 steps over a leading
        // slash.
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty() || partial == "/") continue;
        struct stat info;
        if (::stat(partial.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) continue;
            error = partial + " is not a directory";
            return false;
        }
        if (::lstat(partial.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            // mkdir would not go through it, and the files' saves would fail.
            std::error_code failed;
            const std::string to = std::filesystem::read_symlink(partial, failed).string();
            error = partial + " is a link to " + to + ", which does not exist";
            return false;
        }
        // EEXIST is accepted because another process may have made the directory since the stat
        // above. Directories made before a later failure stay.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make " + partial + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// $XDG_DATA_HOME/FOLDER, by default ~/.local/share/FOLDER.
std::string PerUserDirectory(const std::string& folder) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + folder;  // relative ones are ignored
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
        home = user->pw_dir;
    }
    if (home.empty()) return "";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // The slashes at the end are gone by now, so "/home/u//" gives "/home/u/.local/share/FOLDER";
    // a home of "/" is dropped to avoid a double slash at the start.
    return (home == "/" ? "" : home) + "/.local/share/" + folder;
}

// Gives "" when the directory cannot be determined; the error_code form keeps current_path from
// throwing.
std::string CurrentDirectory() {
    std::error_code ignored;
    return std::filesystem::current_path(ignored).string();
}

// Chooses the data directory and finds the archive (ProgramInfo::archive):
// -1 go on, otherwise the exit code.
int PlaceFiles(const ProgramInfo& info, Options& options) {
    const std::string archive = info.archive;
    options.archiveName = archive;
    std::string error;
    // The order matters: --data-dir wins even when the current directory holds the archive, and
    // the per-user directory is created only when neither of the first two applies.
    if (!options.dataDir.empty()) {
        options.dataDirectory = options.dataDir;
    } else if (!FindWithoutCase(".", archive).empty()) {
        // From here on an empty dataDirectory stands for the current directory. Code that searches
        // it must pass "." instead, since "" + "/" + name would look in the root directory.
        options.dataDirectory = "";  // the DOS way: everything in the current directory
    } else {
        options.dataDirectory = PerUserDirectory(DataFolder(info));
        if (options.dataDirectory.empty()) {
            std::fprintf(stderr, "%s: no home directory for the data directory (--data-dir DIR names one)\n",
                         info.name);
            return 1;
        }
    }
    if (!options.dataDirectory.empty() && !MakeDirectories(options.dataDirectory, error)) {
        std::fprintf(stderr, "%s: no data directory: %s\n", info.name, Printable(error).c_str());
        return 1;
    }
    // Runs after the data directory is settled. In the current-directory case options.printer
    // keeps the value it came with.
    if (!options.printerGiven && !options.dataDirectory.empty()) {
        options.printer = options.dataDirectory + "/LPT1.TXT";
    }

    // The archive: in the data directory, else beside the program, else in
    // the installed share directory relative to it.
    std::vector<std::string> places;
    places.push_back(options.dataDirectory.empty() ? CurrentDirectory() : options.dataDirectory);
    std::error_code failed;
    // The link names the real program file, also when it was started through PATH or a symbolic
    // link. Where it cannot be read, only the data directory is searched.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) {
        const std::filesystem::path bin = program.parent_path();
        places.push_back(bin.string());
        places.push_back((bin / VPC_DATA_FROM_BIN / DataFolder(info)).lexically_normal().string());
    }
    // An archive in the data directory leaves archivePath empty; it is set only for one found
    // elsewhere. SayWhyTheArchiveFailed relies on that difference.
    if (!FindWithoutCase(options.dataDirectory.empty() ? "." : options.dataDirectory, archive).empty()) {
        return -1;
    }
    std::string looked;
    // Starts at 1 because places[0] is the data directory, already searched above; it stays in the
    // list for the message.
    for (size_t i = 1; i < places.size(); ++i) {
        if (std::string found = FindWithoutCase(places[i], archive); !found.empty()) {
            options.archivePath = found;
            return -1;
        }
    }
    for (const std::string& place : places) {
        if (looked.find(place + ",") == std::string::npos) looked += place + ", ";
    }
    // Cuts the last ", ". The first place is always added, so there are at least two characters to
    // remove.
    looked.resize(looked.size() - 2);
    std::fprintf(stderr, "%s: no %s in %s (looked in: %s)\n", info.name, archive.c_str(),
                 Printable(places[0]).c_str(), Printable(looked).c_str());
    return 1;
}

// After a program that ended over its archive: what was wrong with it.
void SayWhyTheArchiveFailed(const ProgramInfo& info, const Options& options) {
    std::string path = options.archivePath;
    if (path.empty()) {
        path = FindWithoutCase(options.dataDirectory.empty() ? "." : options.dataDirectory, info.archive);
        // A search in "." yields "./NAME"; the message shows just the name.
        if (path.rfind("./", 0) == 0) path.erase(0, 2);
    }
    struct stat file;
    if (path.empty()) {
        std::fprintf(stderr, "%s: no %s in %s\n", info.name, info.archive,
                     Printable(options.dataDirectory.empty() ? CurrentDirectory() : options.dataDirectory).c_str());
    } else if (::stat(path.c_str(), &file) == 0 && file.st_size > INT32_MAX) {
        // Its offsets and sizes are 32-bit signed numbers: beyond that no member could be read.
        std::fprintf(stderr, "%s: %s is too large for an issue archive (at most %d bytes)\n", info.name,
                     Printable(path).c_str(), INT32_MAX);
    } else {
        std::fprintf(stderr, "%s: %s is not an issue archive\n", info.name, Printable(path).c_str());
    }
}

#ifdef __EMSCRIPTEN__
// Once the program has waited through ASYNCIFY, emscripten keeps the
// runtime alive and reports no exit: the page learns of the end here.
int Ended(int code) {
    vpc_web_ended(code);
    return code;
}
#else
int Ended(int code) { return code; }
#endif

// Runs one program from start to end and returns its exit code. info may be nullptr, which skips
// the archive steps and takes the program's name from argv[0].
int RunProgram(int argc, char** argv, ProgramMain main, const ProgramInfo* info) {
    // A printer pipe without a reader and a file-size limit (ulimit -f) fail
    // the write with EPIPE or EFBIG, which the printer and the saves handle;
    // the signals would end the program and lose what it has not saved.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    Options options;
    int first = argc;
    // Zero counts as finished too: help and version end the start here with success, and only -1
    // goes on.
    if (int code = ParseOptions(argc, argv, info, options, first); code >= 0) return code;
    // Every message starts with the program's name, however it was started.
    if (info && info->name && *info->name) {
        options.programName = info->name;
    } else if (argc > 0 && argv[0]) {
        std::string name = argv[0];
        options.programName = name.substr(name.find_last_of('/') + 1);
    }
    options.program = info;
    if (info && info->archive) {
        if (int code = PlaceFiles(*info, options); code >= 0) return code;
    }
    if (info && info->inSymbols) options.inSymbols = info->inSymbols;

    std::vector<ScriptAction> actions;
    // Read and parsed before the machine and the backend exist, so a wrong script ends with exit
    // code 2 without a window ever opening.
    if (!options.scriptPath.empty()) {
        std::string text, error;
        if (!ReadWholeFile(options.scriptPath, text)) {
            std::fprintf(stderr, "%s: cannot read the script %s\n", Printable(options.programName).c_str(),
                         Printable(options.scriptPath).c_str());
            return 2;
        }
        if (!ParseScript(text, actions, error)) {
            std::fprintf(stderr, "%s:%s\n", Printable(options.scriptPath).c_str(), Printable(error).c_str());
            return 2;
        }
    }

    ResetMachine(options);  // no script loaded
    // Must follow ResetMachine, which leaves no script loaded. A headless run loads a list even
    // when no script was given; it is then empty.
    if (options.headless || !options.scriptPath.empty()) TheScript().Load(std::move(actions));

    std::unique_ptr<Backend> backend;
    std::string error;
    if (options.headless) {
        backend.reset(CreateHeadlessBackend(options));
    } else if (options.terminal) {
        backend.reset(CreateTerminalBackend(options, error));
        if (!backend) {
            std::fprintf(stderr, "%s: cannot run in the terminal: %s\n", options.programName.c_str(),
                         error.c_str());
            return 1;
        }
    } else {
        // No display, or a window that cannot open: a terminal will do.
        if (HaveDisplay() || !OnTerminal()) backend.reset(CreateWindowBackend(options, error));
        if (!backend && OnTerminal()) {
            std::string why = HaveDisplay() ? "cannot open the window (" + error + ")" : "no display";
            std::string terminalError;
            backend.reset(CreateTerminalBackend(options, terminalError));
            if (backend) {
                // Kept by the backend and shown after the end, like the rest
                // of standard error; and for the first seconds over the screen.
                std::string line = options.programName + ": " + why + "; running in the terminal (--terminal)";
                std::fprintf(stderr, "%s\n", line.c_str());
                // The terminal's error is used only when the window gave none, so the message
                // names the first cause.
                backend->ShowNotice(line);
            } else if (error.empty()) {
                error = terminalError;
            }
        }
        if (!backend) {
            if (error.empty()) error = "no display";
            std::fprintf(stderr, "%s: cannot open the window: %s (--headless runs without one)\n",
                         options.programName.c_str(), error.c_str());
            return 1;
        }
    }
    SetCurrentBackend(backend.get());

    // The program sees its name and its own parameters only.
    std::vector<char*> programArgs;
    // Built like a C argument vector, with nullptr at the end that the count passed to main leaves
    // out. For "prog --seed 5 x" the program sees "prog" and "x". The pointers are those of argv,
    // not copies.
    programArgs.push_back(argc > 0 ? argv[0] : nullptr);
    for (int i = first; i < argc; ++i) programArgs.push_back(argv[i]);
    programArgs.push_back(nullptr);

    int code = 0;
    // ProgramExit lets a program end from deep inside its calls: the stack unwinds to here, and
    // the steps below still run. Other exceptions are not caught here.
    try {
        code = main(int(programArgs.size() - 1), programArgs.data());
    } catch (const ProgramExit& exit) {
        code = exit.code;
    } catch (const CloseRequest&) {
        code = 0;  // a program that does not handle the close request just ends
    }

    // The printer is finished while the backend is still current and before the exit code is
    // settled.
    PrinterEndJob();
    PrinterFinish(2.0);
    Machine& m = TheMachine();
    // An unusable archive overrides whatever code the program ended with, as the exit status 1 in
    // the help says. It comes before ShouldLinger, which is given the code.
    if (info && info->archive && m.archiveUnusable) {
        SayWhyTheArchiveFailed(*info, m.options);
        code = 1;
    }
    if (ShouldLinger(m, code, ::isatty(STDOUT_FILENO))) {
        // Sends out buffered text before the wait, so that it does not appear only after the
        // linger.
        std::fflush(stdout);
        backend->Linger();
    }
    // Resets the terminal's colours, or the shell's prompt after the program would keep the last
    // ones used.
    if (m.console.ansi && m.console.mirrorAttribute >= 0) std::fputs("\x1b[0m", stdout);
    std::fflush(stdout);
    // Cleared before the backend is destroyed: the current backend is a plain pointer to what the
    // unique_ptr owns and would otherwise dangle.
    SetCurrentBackend(nullptr);
    backend.reset();
    TheScript().Clear();
    return code;
}

}  // namespace

int Run(int argc, char** argv, ProgramMain main) { return Ended(RunProgram(argc, argv, main, nullptr)); }

int Run(int argc, char** argv, ProgramMain main, const ProgramInfo& info) {
    return Ended(RunProgram(argc, argv, main, &info));
}

}  // namespace vpc
