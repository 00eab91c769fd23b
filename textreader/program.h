// bm14b's program body: the start-up dialogue, the main loop over the menus
// and the shutdown.
#pragma once

namespace bm14b {

// The start-up's questions (vpc::AskQuestion; their answers in English are
// in main.cpp's ProgramInfo).
inline constexpr int kDisplayQuestion = 1;  // mono or colour
inline constexpr int kVgaQuestion = 2;      // a VGA adapter or not
inline constexpr int kFontQuestion = 3;     // which of the fonts

// The program as vpc::Run calls it, with the program's own parameters only.
int ProgramMain(int argc, char** argv);

// Steps of the start-up and the end, callable one by one from tests.
void StartUp(int argc, char** argv);
void MainLoop();
void ShutDown();

// The start-up's answers from the command line: only the first character of
// each parameter counts, later ones override earlier ones.
void ReadParameters(int argc, char** argv);

// The text cursor off (bit 5 of the start line set) and on again (the top
// three bits cleared), keeping the shape of display page 0.
void HideCursor();
void ShowCursor();

// The menu screen's title row and background.
void Redraw();
// Back from a picture or a font change: the font, the pointer, no text
// cursor, the menu screen.
void RestoreTextScreen();

}  // namespace bm14b
