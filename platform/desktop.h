// How a program of the virtual PC lives beside other programs on a desktop:
// its title, the answers of the question it asks, the size it starts at,
// when it keeps its window after the end, and the notices on standard error.
// Plain rules shared by the backends (the window, and the terminal), so that
// tests can check them without a display.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"
#include "cp437/utf8.h"
#include "platform/render.h"

namespace vpc {

// The program's full name (ProgramInfo::title), or the file name it was
// started under when it gave none. UTF-8.
std::string ProgramTitle(const Options& options);

// The name the desktop groups the program's windows by (X11's WM_CLASS,
// Wayland's app id): its application id, as its desktop entry is named
// (ProgramInfo::appId), else its data folder's name, else its name.
std::string WindowClass(const Options& options);

// What the window title says besides the program's name.
struct TitleState {
    std::string answers;    // the waiting question's answers (AskQuestion), "" when none
    bool grabbed = false;   // the keyboard is grabbed
    bool lingering = false; // the program has ended; the window waits to close
};
std::string WindowTitle(const std::string& programTitle, const TitleState& state);

// The chord that grabs and releases the keyboard: Ctrl+Alt+G.
constexpr char kGrabToggleLetter = 'g';
constexpr std::string_view kGrabToggleName = "Ctrl+Alt+G";

// SDL's offscreen and dummy drivers show nothing: a run on them would wait
// forever for keys nobody can press. Refused unless the user asked for one
// (SDL_VIDEODRIVER, given here as `requested`, may be null).
bool RefuseVideoDriver(std::string_view driver, const char* requested);

// The size of the screen the program spends its time on
// (ProgramInfo::homeMode, the text screen when it names none), as shown
// (4:3 unless square pixels).
void HomeScreenSize(const Options& options, int& width, int& height);

// The largest whole factor at which width x height fits into the usable area
// (at least 1).
int FittingScale(int width, int height, int usableWidth, int usableHeight);

// Whether the window stays open after the program's end, showing its last
// text screen until a key, a click or a close: a user who started it from the
// desktop (standard output not a terminal) would otherwise never see its last
// words. Not after a close request or in a scripted run, not on an empty or
// graphics screen, and not when the user has already answered the text
// screen the program came back to (the end after an exit screen).
bool ShouldLinger(const Machine& machine, int exitCode, bool stdoutIsTerminal);

// One line on standard error, "<program>: <text>", once per run for each key
// (a destination, a file), and each time a notice over the picture
// (ShowNotice). The program's screen stays silent. Not in a headless run.
void Notice(const std::string& key, const std::string& text);
// A notice the window and the page draw over the picture for a few seconds,
// outside the program's screen memory (dumps and shots stay as they are).
void ShowNotice(const std::string& text);
constexpr double kNoticeSeconds = 4;
// The notice's box: the text in the adapter's font (code page 437, what it
// has no glyph for as "?"), light on dark, broken into lines of at most
// `columns` characters.
void RenderNotice(const std::string& text, int columns, Frame& out);
// Whether the notice for `key` has been written in this run.
bool Noticed(const std::string& key);

// Names the user or a file gave (a script's, an option's) as they may go to
// a terminal.
using cp437::Printable;

// The absolute path of a host file (resolving links where it exists), for
// the notices.
std::string FullPath(const std::string& path);

// Wheel notches (positive: away from the user) as Up and Down keystrokes,
// three per notch as desktop programs scroll. They are handed to the
// program one at a time, each once the keyboard buffer is empty, so that a
// program that drops all but the last waiting keystroke (as an article
// viewer does, against held keys piling up) still reads all three. A turn
// the other way drops what the last one had still to give.
constexpr int kKeysPerNotch = 3;
constexpr int kMostPendingNotches = 10;
void HostWheel(int notches);
// At every poll point: the next wheel keystroke into an empty buffer.
void ReleaseWheelKey();

}  // namespace vpc
