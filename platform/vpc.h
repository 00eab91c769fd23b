// The virtual PC: the services both readers use in place of DOS, the BIOS,
// the VESA BIOS, the VGA ports, the mouse driver, the printer and the
// run-time library. Nothing else in the readers touches the host.
//
// Poll points: KeyPressed, ReadKey, KeyBufferCount, MouseGetState,
// WaitVerticalRetrace, PortIn(0x3DA) and Delay. Only there does the backend
// take host input, present the screen, advance its clock, call the mouse
// event routine, and deliver a close request (by throwing CloseRequest).
// Every waiting loop of a reader must pass through one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vpc {

// ---------------------------------------------------------------- lifecycle

using ProgramMain = int (*)(int argc, char** argv);

// What a program tells Run about itself: its names, the text of -h/--help
// (and so of its man page), the screen it lives on, the questions it asks,
// and whether it reads an archive with files of its own.
struct ProgramInfo {
    static constexpr int kMaxQuestions = 8;  // the questions a program can name (AskQuestion)
    static constexpr int kIconSize = 64;     // the window icon's side in pixels

    const char* name = "";        // the short name, as on the command line
    // The full name, UTF-8, for the window's title; nullptr: the file name
    // the program was started under.
    const char* title = nullptr;
    const char* package = nullptr;  // what it is part of, for --version
    const char* summary = "";     // what the program is, one or more lines
    // The program's own parameters for the usage line ("[M|S] [V|N] [1..4]")
    // and their description; nullptr: the program takes none, and a stray
    // argument is an error.
    const char* parameters = nullptr;
    const char* parameterHelp = nullptr;
    const char* keys = nullptr;   // "Keys:" lines, two-space indented
    const char* files = nullptr;  // the program's own files, two-space indented
    // The screen mode the program spends its time in (kModeText, 13h, a
    // VESA mode such as 100h): the window opens at its size.
    uint16_t homeMode = 0x03;
    // The answers of question n (AskQuestion) in English, questions[n - 1]:
    // shown in the window's title while it waits ("I = yes, N = no").
    const char* questions[kMaxQuestions] = {};
    // The window's icon: kIconSize x kIconSize words 0xAARRGGBB, row by row;
    // nullptr: none of its own.
    const uint32_t* icon = nullptr;
    // The archive the program reads. With one, Run chooses the data
    // directory (see DataPath in machine.h) and looks for the archive.
    const char* archive = nullptr;
    // The name of the program's folder in the per-user data directory
    // ($XDG_DATA_HOME/NAME) and in the installed share/. nullptr: the short
    // name.
    const char* dataFolder = nullptr;
    // The program's application id, its desktop entry's name: the desktop
    // knows its windows by it (X11's WM_CLASS, Wayland's app id), so that a
    // dock tells two programs apart. nullptr: the data folder's name.
    const char* appId = nullptr;
    // What to add when a terminal without pixel graphics shows the
    // program's graphics modes in symbols, coarse: the size at which it
    // still reads, a better program for such a terminal. nullptr: the
    // program lives in text mode, and nothing is said.
    const char* inSymbols = nullptr;
};

// Parses and removes the platform options (those starting with "-" before
// the first other argument), starts the chosen backend, runs main and returns
// the process exit code. main's return value, Halt and RunTimeError all end
// up here. Without a ProgramInfo (the demo, tests) files stay in the current
// directory and any further arguments go to main.
int Run(int argc, char** argv, ProgramMain main);
int Run(int argc, char** argv, ProgramMain main, const ProgramInfo& info);

// Thrown by Halt and RunTimeError; Run catches it. Readers never catch it.
struct ProgramExit {
    int code;
};

// Thrown once, at the first poll point after the window was closed or the
// script ended. The reader's entry catches it and ends like a normal end.
struct CloseRequest {};

// The DOS "terminate with return code".
[[noreturn]] void Halt(int code);

// The run-time library's error exit: "Runtime error N" on the console, the
// same with the error's name on standard error ("Runtime error 100: disk read
// error"), exit code N (2 file not found, 100 read error, 203 heap overflow,
// ...).
[[noreturn]] void RunTimeError(int number);
// The name standard error gives error N, or null for a number without one.
const char* RunTimeErrorName(int number);

// True once a close request has been delivered. From then on waits do not
// block: ReadKey returns 27 (Esc) when no key is waiting, WaitVerticalRetrace
// and Delay return at once, and no poll point throws again.
bool Closing();

// ---------------------------------------------------------------- video BIOS

constexpr uint8_t kModeText = 0x03;    // 80x25, 16 colours, 9x16 cells
constexpr uint8_t kMode320x200 = 0x13; // 320x200x256, linear at offset 320*y
constexpr uint8_t kModeVesa = 0xFF;    // what BiosVideoMode reports in a VESA mode

// INT 10h AH=00h. Bit 7 set keeps video memory. Mode 3 also resets the
// character generator to the adapter's own font, the cursor to rows 13..14,
// the cursor position to (0, 0), the DAC to the standard VGA palette.
void SetVideoMode(uint8_t mode);
uint8_t BiosVideoMode();

// INT 10h AH=01h / AH=03h. Bit 5 of start hides the cursor.
void SetCursorShape(uint8_t startLine, uint8_t endLine);
void GetCursorShape(uint8_t& startLine, uint8_t& endLine);

// INT 10h AH=02h / AH=03h, 0-based row and column of display page 0.
void SetCursorPosition(uint8_t row, uint8_t column);
void GetCursorPosition(uint8_t& row, uint8_t& column);

// INT 10h AH=05h; only page 0 exists, other pages are ignored.
void SelectActivePage(uint8_t page);

// INT 10h AX=1110h: loads count glyphs of bytesPerChar bytes, starting at
// character code firstCode, into font block 0 (other blocks are ignored) and
// recalculates the character height. Only bytesPerChar 16 is displayed as
// intended; smaller heights are padded with empty rows.
void LoadUserFont(const uint8_t* glyphs, int count, int firstCode, int bytesPerChar, int block);

// Text screen memory: segment 0xB800 is the colour text buffer shown in mode
// 3 (80x25 cells of character, attribute; 32 KB); 0xB000 is the monochrome
// buffer, present but never shown on this colour adapter. Any other segment
// gives nullptr.
uint8_t* TextMemory(uint16_t segment);
constexpr size_t kTextMemorySize = 0x8000;

// ---------------------------------------------------------------- VESA BIOS

// Video memory: one linear 8-bit buffer. Mode 13h shows its first 64,000
// bytes; the VESA modes show 640 x (400 or 480) bytes from the display start.
uint8_t* VideoMemory();
constexpr size_t kVideoMemorySize = 1024 * 1024;  // 1 MB card: 1,638 lines of 640

constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;

// Function 00h: fills 512 bytes ("VESA" signature, version 2.0, memory in
// 64 KB units at offset 18). With --no-vesa the signature is missing.
uint16_t VbeControllerInfo(uint8_t info[512]);

// Function 01h: 256 bytes; offset 4 WinGranularity (KB), 16 BytesPerScanLine,
// 18 XResolution, 20 YResolution, 25 BitsPerPixel. Modes 100h and 101h only.
uint16_t VbeModeInfo(uint16_t mode, uint8_t info[256]);

// Function 02h: mode 100h or 101h, bit 15 set keeps video memory.
uint16_t VbeSetMode(uint16_t mode);

// Function 05h: window A position in granularity units (kept, not needed for
// the linear buffer).
uint16_t VbeSetWindow(uint16_t position);

// Function 07h BL=00h: the first shown pixel of the first shown scan line.
uint16_t VbeSetDisplayStart(uint16_t x, uint16_t scanLine);

// ---------------------------------------------------------------- VGA ports

// 3C7h DAC read index, 3C8h DAC write index, 3C9h DAC data (6-bit values,
// three writes or reads per entry), 3DAh input status 1 (bit 3: vertical
// retrace in progress; reading it is a poll point). Other ports read 0xFF.
void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);
// The bytes in order to one port (the string output instruction): the same
// as PortOut of each, in one call (a whole palette at 3C9h).
void PortOutString(uint16_t port, const uint8_t* values, size_t count);

// Convenience over the same DAC state (values 0..63, higher bits dropped).
void SetDac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetDac(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);

// Returns at the start of the next vertical retrace (70 Hz). Poll point.
void WaitVerticalRetrace();

// ---------------------------------------------------------------- keyboard

// The BIOS keyboard buffer: 15 keystrokes, each an (ASCII code, scan code)
// pair; an extended key has code 0.
bool KeyPressed();               // poll point; a keystroke is waiting
// Poll point; blocks. Extended: 0, then the scan code. With nothing that could
// still deliver a key (after a close request, or with no backend at all, as in
// unit tests) an empty buffer gives 27 at once.
uint8_t ReadKey();
int KeyBufferCount();            // poll point; waiting keystrokes (a pending scan code counts as one)
// A question on the text screen, its prompt written: reads keys (ReadKey)
// until one of `answers` comes and returns it; extended keys are no answer,
// nothing is echoed. While it waits the window's title shows the question's
// answers in English (ProgramInfo::questions[question - 1]).
char AskQuestion(int question, std::string_view answers);
// While the program waits on a screen of its own for one of a few keys (an
// exit screen), the window's title says which, as for a question:
// ProgramInfo::questions[question - 1]; 0 ends it. (The program's end ends
// it too.)
void ShowWaitingKeys(int question);
void SetBreakCheck(bool enabled);  // Ctrl+Break never ends the program either way

// ---------------------------------------------------------------- mouse driver

// Function 00h: 0xFFFF and the button count when a mouse is there, 0 with
// --no-mouse. Resets ranges to the mode's screen, the ratio to 8/16, hides
// the pointer (counter -1), removes the event routine, centres the pointer.
uint16_t MouseResetDriver(uint16_t* buttonCount = nullptr);
void MouseShowCursor();          // function 01h: counter + 1 (not above 0)
void MouseHideCursor();          // function 02h: counter - 1
// Function 03h: bit 0 left, bit 1 right. A press that was released again
// before this poll still reads as down once. Poll point.
void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y);
void MouseSetPosition(uint16_t x, uint16_t y);             // function 04h
void MouseSetHorizontalRange(uint16_t min, uint16_t max);  // function 07h
void MouseSetVerticalRange(uint16_t min, uint16_t max);    // function 08h
void MouseSetMickeyRatio(uint16_t horizontal, uint16_t vertical);  // function 0Fh

// Function 14h: exchange the user event routine. Called only at poll points,
// with the mask of the events that happened (bit 0 position changed), the
// buttons and the new position. Returns the previous routine and its mask.
using MouseEventRoutine = void (*)(uint16_t events, uint16_t buttons, uint16_t x, uint16_t y);
MouseEventRoutine MouseExchangeEventRoutine(uint16_t mask, MouseEventRoutine routine,
                                            uint16_t* previousMask = nullptr);

// ---------------------------------------------------------------- console

// The run-time's CRT console on the 80x25 text screen. Everything written is
// mirrored to standard output as UTF-8 (Hungarian reading), coloured with
// ANSI codes when standard output is a terminal.
void ConsoleTextMode();                 // mode 3, colours 7 on 0, cleared, cursor home
void ConsoleSetTextColour(uint8_t colour);      // 0..15, +128 blinks
void ConsoleSetBackgroundColour(uint8_t colour);  // 0..7
void ConsoleClear();
void ConsoleGotoXY(int column, int row);  // 1-based
void ConsoleWrite(std::string_view cp437);
void ConsoleWriteLine(std::string_view cp437 = {});

// ---------------------------------------------------------------- files

// DOS file services on plain file names in the current directory (a name
// with a path separator or "..", or longer than 12 characters, is refused as
// "file not found"). Handles are small non-negative numbers; -1 is failure.
//
// For a program with an archive (ProgramInfo::archive) the names are in the
// data directory Run chose, and the archive opens from wherever Run found it.
int FileOpenRead(std::string_view name);
int FileOpenReadWrite(std::string_view name);
int FileCreate(std::string_view name);  // truncates an existing file
int32_t FileRead(int handle, void* buffer, int32_t count);   // bytes read, -1 on error
// What reached the file: a short count when the disk filled up part way,
// -1 when nothing could be written.
int32_t FileWrite(int handle, const void* buffer, int32_t count);
bool FileSeek(int handle, int32_t position);  // from the start
int32_t FileSize(int handle);                 // -1 on error
int32_t FilePosition(int handle);
bool FileClose(int handle);  // false also when the host reports a failed write only now
bool FileRename(std::string_view from, std::string_view to);  // replaces `to`
bool FileDelete(std::string_view name);
bool FileExists(std::string_view name);
// Replaces `name` with exactly these bytes, or leaves it as it was: the bytes
// go to a new file beside it, reach the disk, and only then take its name.
// false when anything on the way failed.
//
// A save respects the file's own permission: a write-protected file is kept
// (standard error says so once). A link is saved through, the file it leads
// to replaced in its own folder, when the link is the user's own; a link of
// someone else's is refused.
bool FileReplace(std::string_view name, const void* bytes, int32_t count);
// FileReplace for a record that another run of the program may have saved
// since this one read it. `base` is the record as this run read it or last
// saved it, `fieldSizes` the sizes of the record's fields in order (they add
// up to `count`). A field that this run changed (`bytes` and `base` differ)
// is written as this run has it, every other field as the file holds it now;
// a file missing or shorter than the record gets this run's record whole.
// Saves of one file take turns (a lock on its folder).
bool FileReplaceChanged(std::string_view name, const void* base, const void* bytes, int32_t count,
                        std::span<const uint8_t> fieldSizes);

// The archive module calls this just before it ends the program over a
// missing or foreign archive: the program itself ends silently, as it always
// has, and Run then says why on standard error and exits with status 1.
void ReportUnusableArchive();

// ---------------------------------------------------------------- printer

// LPT1 as a text output (--printer DEST). Each call sends one line plus CR LF
// and reports whether it went out; with "none" the first line fails.
bool PrinterWriteLine(std::string_view cp437);
// Ends a print job (the lp destination hands it to the spooler here).
void PrinterEndJob();

// ---------------------------------------------------------------- screen text

// What the screen says, for those who cannot see it: a screen reader, a find
// or a copy. In text mode it is the screen's cells; in a graphics mode the
// program tells it here as it draws (a mode set forgets it). Nothing of it
// reaches the screen, its dumps or its files.
enum class TextRole : uint8_t {
    Heading,      // a title, an author
    Item,         // a menu row
    CurrentItem,  // the highlighted menu row
    Line,         // a line of text (an article's)
    Status,       // the position, a counter
};
// Starts the graphics screen's text afresh; the lines added after it are the
// screen's until the next call or mode set.
void BeginScreenText();
void AddScreenText(TextRole role, std::string_view cp437);
// The text a copy takes (Ctrl+Shift+C), code page 437 lines joined by '\n':
// the article being read. Empty: a copy takes the text on the screen.
void SetCopyText(std::string_view cp437);

// ---------------------------------------------------------------- run-time

// Seeds from the backend's clock (virtual, so repeatable, when headless), or
// from --seed N.
void Randomize();
uint16_t Random(uint16_t range);  // 0 .. range-1 (0 when range is 0)

// The heap: a budget (--heap BYTES, default 8 MB). MaxAvail answers the
// largest block that HeapAllocate would give now.
uint32_t MaxAvail();
void* HeapAllocate(uint32_t size);       // nullptr beyond the budget
void HeapFree(void* block, uint32_t size);

// Waits that many milliseconds. Poll point.
void Delay(uint32_t milliseconds);

// BIOS tick counter (18.2 Hz) since start, from the backend's clock.
uint32_t Ticks();

}  // namespace vpc
