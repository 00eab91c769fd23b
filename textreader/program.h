// bm14b's program body: the start-up dialogue, the main loop over the menus
// and the shutdown.
#pragma once

#include <string_view>

namespace bm14b {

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

// The program's own parameters, for --help.
inline constexpr std::string_view kParameterHelp =
    "Program parameters (after the platform options; only the first character counts):\n"
    "  M | S              monochrome or colour scheme\n"
    "  V | N              a VGA adapter is there (fonts and pictures) or not\n"
    "  1 .. 4             the issue's font 1 to 4\n"
    "Questions that the parameters leave open are asked at start-up; a complete\n"
    "BM14B.CFG answers them all.\n";

}  // namespace bm14b
