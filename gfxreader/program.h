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

// Console texts (code page 437).
inline constexpr char kNoMouseMessage[] = "Neked nincs is egered! N\x82lk\x81le sajnos...";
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
// Brings the interface back after a full-screen picture.
void ReturnFromPicture();
// The normal end: one time in twenty the farewell picture, then the exit screen.
[[noreturn]] void QuitProgram();
// Text mode, the configuration written, the farewell text; waits for Enter,
// Esc, Space or the left button (not after a close request), prints
// "Exiting..." and ends with exit code 0.
[[noreturn]] void ExitScreen();

}  // namespace bm14
