// The program body of bm14: the start-up checks and questions on the text
// console, the title picture, the switch to 640x400x256, the main loop over
// the menus, the return from full-screen pictures, and every way it ends.
//
// Phases: console (text mode, questions) -> picture (the title picture) ->
// interface (640x400, from the mode set to the end of the main loop) -> exit
// (the exit screen, text mode). The configuration is read in the console
// phase and written only by the exit screen. A close request (the window's
// close button, the end of a script) ends the console and picture phases
// without writing anything, and the interface phase like the normal end
// without waiting for a key.
#pragma once

#include <cstdint>
#include <string_view>

namespace bm14 {

enum class ProgramPhase : uint8_t { Console, Picture, Interface, Exit };

struct ProgramState {
    ProgramPhase phase = ProgramPhase::Console;
    bool quitRequested = false;
    int32_t menuChoice = 0;
    uint8_t pictureMode = 0;  // the full-screen picture display's mode variable
};
extern ProgramState Program;
void ResetProgram();
// The reader layer's one reset: every record of gfxreader/ (the settings,
// the reader state, the menu, viewer, settings screen and program records,
// the article picture released) as at start-up. A new record of the layer
// is added here.
void ResetGfxReader();

// Console texts (code page 437).
inline constexpr char kNoMouseMessage[] = "Neked nincs is egered! N\x82lk\x81le sajnos...";
// The start-up's one question (vpc::AskQuestion; its answers in English are
// in main.cpp's ProgramInfo).
inline constexpr int kVesaCardQuestion = 1;
// The keys that leave the exit screen, for the window's title (vpc::ShowWaitingKeys).
inline constexpr int kExitScreenKeys = 2;
inline constexpr char kVesaQuestion[] =
    "Ehhez a v\xA0ltozathoz 512k-s, VESA kompatibilis VGA k\xA0rtya kell. Van ilyened? ";
inline constexpr char kTryTextReaderMessage[] = "Akkor pr\xA2\x62\xA0ld a BM14B.EXE-t!";
inline constexpr char kNoVesaMessage[] = "T\x82nyleg nem megy VESA-s k\xA0rtya n\x82lk\x81l...";

// The title picture for the random number r (1..100).
std::string_view TitlePictureFor(int r);

// The whole program: archive directory, start-up, main loop; the entry of vpc::Run.
int ProgramMain(int argc, char** argv);

void StartUp();
// Runs the menus until the reader leaves (through QuitProgram).
void MainLoop();
// The interface's pieces, once the 640x400 mode is set: the font and the
// artwork loaded, the text colours copied into the artwork palette, the
// pointer installed with shape 1 over the whole screen, the palette applied,
// the catalogue built and menu 1 current.
void LoadInterface();
// The 640x400 mode set again after a full-screen picture (without it the
// message and the exit screen), page 0 shown, the pointer's range the whole
// screen and its position (x, y), the frame drawn and the menu's buttons set.
// The return to a menu and the return to an article go on from here.
void EnterInterface(int16_t x, int16_t y);
// Brings the interface back after a full-screen picture.
void ReturnFromPicture();
// The normal end: one time in twenty the farewell picture, then the exit screen.
[[noreturn]] void QuitProgram();
// Text mode, the configuration written, the farewell text; waits for Enter,
// Esc, Space or the left button (not after a close request), prints
// "Exiting..." and ends with exit code 0.
[[noreturn]] void ExitScreen();

}  // namespace bm14
