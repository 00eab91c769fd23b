// The virtual PC's state as plain data. The services of vpc.h change it; the
// backends only present it (render.h) and feed it (host input below).
// ResetMachine() gives a clean state for each test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/vpc.h"

namespace vpc {

struct VideoState {
    uint8_t biosMode = kModeText;  // kModeText, kMode320x200 or kModeVesa
    uint16_t vesaMode = 0;         // 0x100 / 0x101 while biosMode is kModeVesa
    uint16_t displayStartX = 0, displayStartY = 0;
    uint16_t windowPosition = 0;
    uint8_t memory[kVideoMemorySize];       // graphics modes
    uint8_t textColour[kTextMemorySize];    // B800h, shown in mode 3
    uint8_t textMono[kTextMemorySize];      // B000h, never shown
    uint8_t dac[256][3];                    // 6-bit red, green, blue
    uint8_t dacWriteIndex = 0, dacWriteStep = 0, dacReadIndex = 0, dacReadStep = 0;
    uint8_t font[256 * 16];                 // character generator, block 0
    uint8_t cursorStart = 13, cursorEnd = 14;  // bit 5 of start hides
    uint8_t cursorRow = 0, cursorColumn = 0;
    // How often graphics memory was handed to the program or cleared: the
    // pixels can have changed only when this has moved (or shortly after,
    // while the program still writes through the pointer it got).
    uint32_t memoryHandouts = 0;
    // Graphics memory past `memoryUsed` is all zero: a mode set clears no
    // further than that. After a mode set that cleared, the part of
    // [memoryCleared, memoryUsed) still holds what was there before; it is
    // cleared when a window or the display start first reaches it.
    size_t memoryUsed = 0;
    size_t memoryCleared = kVideoMemorySize;
};

// The last hash of the displayed graphics memory and what it was taken of.
struct SnapshotCache {
    bool valid = false;
    uint32_t handouts = 0;
    uint64_t hashFrame = 0, handoutFrame = 0;
    size_t start = 0;
    int width = 0, height = 0;
    uint64_t hash = 0;
};

struct KeyboardState {
    static constexpr int kCapacity = 15;
    uint16_t buffer[kCapacity + 1];  // ring of (scan << 8) | code
    int head = 0, tail = 0;
    bool pendingScan = false;  // ReadKey gave the 0 of an extended key
    uint8_t scan = 0;
    bool breakCheck = true;
    int wheelKeys = 0;  // wheel keystrokes still to hand on: Up (> 0) or Down (< 0), desktop.h
};

struct MouseState {
    bool present = true;        // false with --no-mouse
    int x = 0, y = 0;           // driver units
    int minX = 0, maxX = 639, minY = 0, maxY = 199;
    uint16_t mickeyX = 8, mickeyY = 16;
    int showCounter = -1;       // the text pointer shows while it is 0
    uint16_t buttons = 0;       // held now on the host
    uint16_t latched = 0;       // pressed since the last query
    uint64_t pressedAt[2] = {0, 0};  // backend clock of each button's last press
    uint16_t latchSeen = 0;     // latched presses a query has reported
    uint16_t eventMask = 0;
    MouseEventRoutine routine = nullptr;
    bool moved = false;         // position changed since the routine last ran
    uint16_t buttonEvents = 0;  // event bits 1..4 (left/right pressed/released) not yet delivered
    bool inEventRoutine = false;  // no nested delivery from a poll inside the routine
    bool warpPending = false;   // the program set the position: the host pointer follows
    bool inUse = false;         // the program has reset the driver: it has a pointer
};

struct ConsoleState {
    uint8_t textColour = 7, backgroundColour = 0;
    bool ansi = false;          // colour the standard output mirror (set when it is a terminal)
    bool mirror = true;         // off while the terminal backend draws on standard output
    int mirrorAttribute = -1;   // attribute of the last ANSI colour sent; -1 none
    bool mirrorMidLine = false; // the mirror's last line is not ended yet
};

struct FileState {
    static constexpr int kFirstHandle = 5;  // 0..4 are DOS's standard handles
    static constexpr int kHandles = 20;
    // Host descriptors, -1 when free. Unbuffered, so a write's result is what
    // reached the file.
    int open[kHandles];
    bool readOnly[kHandles] = {};
    // The descriptor's position is still where the file it was kept for was
    // left; it goes to 0 before anything uses it (a seek spares that).
    bool rewind[kHandles] = {};
    uint64_t device[kHandles] = {}, inode[kHandles] = {};
    // The last file opened for reading and closed stays open: the next open
    // of that same file (the archive, for every picture and article) takes
    // it back after one stat instead of an open, a stat and a close.
    struct Kept {
        int fd = -1;
        uint64_t device = 0, inode = 0;
    } kept;
    FileState() {
        for (int& fd : open) fd = -1;
    }
};

struct PrinterState {
    int fd = -1;  // file and raw destinations, opened at the first line
    // lp: the spooler's standard input, never blocking; what it has not taken
    // yet waits in `pending`, and the pipe closes (the job is handed over)
    // once a complete job is all out.
    static constexpr size_t kPendingLimit = 256 * 1024;
    int lpPipe = -1;
    int lpProcess = -1;
    std::string pending;
    bool jobComplete = false;
    bool jobFailed = false;  // lines fail until the job's end
    bool jobNoticed = false;  // this job's notice is shown
    // Spoolers that have their whole job, reaped when they end.
    static constexpr int kSpoolers = 8;
    int spoolers[kSpoolers] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

struct RuntimeState {
    uint32_t randomSeed = 0;
    uint32_t heapBudget = 8u * 1024 * 1024;
    uint32_t heapUsed = 0;
};

// What the backends need to know of the run to live beside other windows
// (desktop.h).
struct DesktopState {
    bool graphicsShown = false;   // a graphics mode was set during the run
    bool inputSinceText = false;  // the program took a key or click since text mode was last set
    std::vector<std::string> noticed;  // keys of the notices already written
    std::string question;  // the answers of the question waiting (AskQuestion), English; "" none
    std::string notice;    // the last notice to show over the picture (ShowNotice), UTF-8
    uint32_t noticeSerial = 0;  // counts the notices shown
};

// The screen's text as the program told it (vpc.h, graphics modes), the
// article a copy takes, and what the last copy took.
struct ScreenTextState {
    struct Entry {
        TextRole role = TextRole::Line;
        std::string cp437;
    };
    std::vector<Entry> told;
    std::string copyText;   // code page 437
    std::string clipboard;  // UTF-8, the last copy's
    uint32_t copies = 0;
    uint32_t generation = 0;  // moves whenever the told text or the copy text changes
};

// Platform options as given on the command line.
struct Options {
    bool headless = false;
    bool terminal = false;  // --terminal: run in the terminal the program was started from
    std::string scriptPath;
    bool haveSeed = false;
    uint32_t seed = 0;
    uint32_t heapBytes = 8u * 1024 * 1024;
    std::string printer = "LPT1.TXT";  // FILE, raw:FILE, lp, none
    bool printerGiven = false;  // on the command line: a FILE there is relative to the current directory
    bool noMouse = false;
    bool noVesa = false;
    bool fullscreen = false;
    int scale = 0;  // 0: largest integer that fits
    bool integerScale = false;  // whole factors only, black borders (default: fill the window)
    bool squarePixels = false;
    bool grabKeyboard = false;  // grab the keyboard from the start (Ctrl+Alt+G toggles)
    double timeoutSeconds = 60.0;
    std::string programName;  // the program's file name
    const ProgramInfo* program = nullptr;  // what the program told Run of itself; nullptr: nothing
    std::string dataDir;      // --data-dir as given
    // Chosen by Run for a program with an archive: the directory of the program's own
    // files ("" the current directory), and the archive when it was found
    // elsewhere (beside the executable, in the installed share directory).
    std::string dataDirectory;
    std::string archiveName;  // ProgramInfo::archive; empty for programs without one
    std::string archivePath;
    std::string inSymbols;  // ProgramInfo::inSymbols
};

// The BIOS tick (Ticks) in nanoseconds: 18.2065 Hz.
inline constexpr uint64_t kBiosTick = 54'925'494;

struct Machine {
    VideoState video;
    SnapshotCache snapshot;
    KeyboardState keyboard;
    MouseState mouse;
    ConsoleState console;
    RuntimeState runtime;
    FileState files;
    PrinterState printer;
    DesktopState desktop;
    ScreenTextState screenText;
    Options options;
    uint64_t frameCount = 0;     // retraces since start (blink phase)
    uint64_t clockReads = 0;     // Ticks calls: a program that times itself while it polls
    uint64_t hostInputs = 0;     // host input taken (HostKeyPress, ..., HostWheel)
    bool closeRequested = false;  // the host asked to close
    bool closeDelivered = false;  // CloseRequest was thrown
    bool archiveUnusable = false;  // ReportUnusableArchive was called
    Backend* backend = nullptr;    // CurrentBackend: none until Run starts one
};

// Reads the platform options at the front of the command line into
// `options` (Run's first step): -1 to go on, with `first` the index of the
// program's first own argument; otherwise the exit code, 0 after --help or
// --version (their text on `out`), 2 after a wrong option (said on `err`).
int ParseOptions(int argc, char** argv, const ProgramInfo* info, Options& options, int& first,
                 std::FILE* out = stdout, std::FILE* err = stderr);

Machine& TheMachine();
// Closes what the previous run left open (files, printer job) and sets up the
// machine as after power-on with the given options: text mode 3, empty
// buffers, no backend and no script (TheScript() cleared). The heap's slabs
// outlive it, so that a block freed after the reset is still valid memory.
void ResetMachine(const Options& options = Options{});

// The printer's part of the machine's poll: feeds the spooler what it takes
// now and reaps the spoolers that ended. Never waits.
void PrinterPump();
// At the program's end: gives a slow spooler up to `seconds` to take the rest
// of its job, then lets it go.
void PrinterFinish(double seconds);
// Closes the destination and lets every spooler go, without waiting.
void PrinterCloseLeftovers(PrinterState& printer);

// A file of the program's own (a printout, a screenshot) in the data
// directory: `name` itself when that is the current directory.
std::string DataPath(std::string_view name);

// The built-in adapter font (adapter_font.cpp) and the default DAC of a mode.
extern const uint8_t kAdapterFont[256 * 16];
void LoadDefaultDac(uint8_t mode);
// A mode set clears the screen: the mirror's unfinished line ends there, so
// what the program writes next starts a line of its own.
void EndMirrorLine();

// A poll point's common part: the backend's poll, then the mouse event routine
// when due, then the close request (throws CloseRequest once).
void PollPoint(PollKind kind);
// The same without the backend's poll, after a backend wait (retrace, delay).
void DeliverPending();

// ---------------------------------------------------------------- screen text

struct ScreenTextLine {
    TextRole role = TextRole::Line;
    std::string utf8;  // the magazine's reading, trailing spaces dropped
};
// The screen's text now: the 25 rows of the text screen in text mode, else
// what the program told (nothing in mode 13h unless it told).
std::vector<ScreenTextLine> CurrentScreenText();
// As "role<TAB>text" lines (role: heading, item, current, line, status), for
// the script's `text` dump and the web page.
std::string ScreenTextListing();
// What Ctrl+Shift+C copies, UTF-8: the copy text, else the screen's lines.
std::string TextToCopy();
// The copy itself: TextToCopy into TheMachine().screenText.clipboard, then to
// the backend's clipboard (Backend::Copy).
void CopyToClipboard();

// ---------------------------------------------------------------- host input
// Called by the backends and the script runner, never by the readers.

enum class HostKey : uint16_t {
    None,
    Character,  // a printable character, given as its Unicode code point
    Enter, Escape, Space, Backspace, Tab,
    Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false;
};

// The key table: a host key to its BIOS keystroke. false when it has none.
bool TranslateKey(HostKey key, char32_t character, KeyModifiers modifiers,
                  uint8_t& code, uint8_t& scan);
// Puts one keystroke into the BIOS buffer; a full buffer drops it.
void PushKeystroke(uint8_t code, uint8_t scan);
// TranslateKey then PushKeystroke.
void HostKeyPress(HostKey key, char32_t character, KeyModifiers modifiers);
// The host pointer over pixel (x, y) of the screen as the program draws it
// (640x400 / 640x480 in VESA modes, 320x200 in mode 13h, 640x400 for text).
void HostPointerMoved(int x, int y);
// The size of that screen in the mode now set.
void PointerSpace(int& width, int& height);
// button 0 left, 1 right.
void HostMouseButton(int button, bool down);
void HostCloseRequest();

}  // namespace vpc
