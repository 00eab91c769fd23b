/*
 * Takes the program from its console questions through the title picture and the menus to the
 * farewell screen. ProgramMain loads the archive directory, StartUp checks the hardware and brings
 * up the interface, and MainLoop then alternates between RunMenu and ActOnItem until something
 * asks to quit. Program.phase records how far the run has come, so that a close request, which
 * arrives as an exception, can undo just what was set up. Once the interface is up, the normal way
 * out is ExitScreen, which saves the settings and halts.
 */
#include "gfxreader/program.h"

#include <charconv>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "gfx/artwork.h"
#include "magazine/catalogue.h"
#include "gfxreader/config.h"
#include "gfx/font.h"
#include "gfxreader/inline_picture.h"
#include "gfxreader/menu.h"
#include "gfx/mouse.h"
#include "gfx/pcx.h"
#include "gfxreader/screen_parts.h"
#include "gfxreader/screens.h"
#include "gfxreader/settings_screen.h"
#include "gfxreader/state.h"
#include "gfxreader/viewer.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

ProgramState Program;

void ResetProgram() { Program = ProgramState{}; }

void ResetGfxReader() {
    ResetConfig();
    ResetReaderState();
    ResetMenuScreen();
    ResetViewer();
    // The strips must be released before ResetInlinePicture, which overwrites the pointers to
    // them.
    FreeInlinePicture();
    ResetInlinePicture();
    ResetSettingsScreen();
    ResetProgram();
}

namespace {

// Console colours.
constexpr uint8_t kLightGrey = 7, kLightGreen = 10, kLightCyan = 11, kYellow = 14, kWhite = 15;
// The solid block of code page 437.
constexpr uint8_t kFullBlock = 219;

// Block letters of seven rows, five columns; '#' is a full block. Rows 3 and
// 4 are the same in every letter, so the banner's third and fourth rows are too.
struct BlockLetter {
    char letter;
    const char* rows[7];
};
// The blank has to stay last, because BlockLetterOf falls back on the final entry for a character
// that is not in the table.
constexpr BlockLetter kBlockLetters[] = {
    {'A', {".###.", "#...#", "#...#", "#...#", "#####", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "####.", "####.", "#...#", "#...#", "####."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "####.", "####.", "#....", "#....", "#####"}},
    {'G', {".###.", "#...#", "#....", "#....", "#.###", "#...#", ".###."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "####.", "####.", "#.#..", "#..#.", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {' ', {"...", "...", "...", "...", "...", "...", "..."}},
};

const BlockLetter& BlockLetterOf(char c) {
    for (const BlockLetter& b : kBlockLetters) {
        if (b.letter == c) return b;
    }
    return kBlockLetters[sizeof kBlockLetters / sizeof kBlockLetters[0] - 1];
}

// The seven rows of a word in block letters, one column between letters,
// centred on the 80-column screen.
std::vector<std::string> BlockRows(std::string_view word) {
    std::vector<std::string> rows(7);
    for (size_t i = 0; i < word.size(); ++i) {
        const BlockLetter& b = BlockLetterOf(word[i]);
        for (int r = 0; r < 7; ++r) {
            if (i > 0) rows[size_t(r)] += ' ';
            for (const char* p = b.rows[r]; *p; ++p) rows[size_t(r)] += *p == '#' ? char(kFullBlock) : ' ';
        }
    }
    // BRINDLEMOOR is 11 letters of 5 columns and 10 gaps, 65 in all, so it is indented by 7. The
    // test keeps the unsigned subtraction from wrapping for words wider than the screen.
    const size_t indent = rows[0].size() < 80 ? (80 - rows[0].size()) / 2 : 0;
    for (std::string& row : rows) {
        row.insert(0, indent, ' ');
        while (!row.empty() && row.back() == ' ') row.pop_back();
    }
    return rows;
}

void WriteLineIn(uint8_t colour, std::string_view text) {
    vpc::ConsoleSetTextColour(colour);
    vpc::ConsoleWriteLine(text);
}

void WriteIn(uint8_t colour, std::string_view text) {
    vpc::ConsoleSetTextColour(colour);
    vpc::ConsoleWrite(text);
}

// Ends the program before the interface phase: a console line, exit code 0.
[[noreturn]] void EndWithMessage(std::string_view message) {
    vpc::ConsoleWriteLine(message);
    vpc::Halt(0);
}

// The question about the VESA card: true for I or i, false for N or n. Other
// keys, extended ones included, are ignored; nothing is echoed.
bool AskForVesaCard() {
    vpc::ConsoleWrite(kVesaQuestion);
    const char answer = vpc::AskQuestion(kVesaCardQuestion, "IiNn");
    return answer == 'I' || answer == 'i';
}

// What setting the mode would check before setting it: the controller
// information with its signature and the mode's information.
bool VesaModeAvailable(uint16_t mode) {
    // Zeroed so that a call reporting success without filling the block still fails the signature
    // test.
    uint8_t controller[512] = {};
    if (vpc::VbeControllerInfo(controller) != vpc::kVbeOk) return false;
    if (controller[0] != 'V' || controller[1] != 'E' || controller[2] != 'S' || controller[3] != 'A') return false;
    uint8_t info[256] = {};
    return vpc::VbeModeInfo(mode, info) == vpc::kVbeOk;
}

int RandomPercent() { return int(vpc::Random(100)) + 1; }

void ShowPictures(std::initializer_list<std::string_view> names) {
    HidePointer();
    // With no mode on record the first picture has to set its own; the variable then carries over
    // to the following pictures of the sequence.
    Program.pictureMode = kPictureNone;
    for (std::string_view name : names) ShowPicture(name, Program.pictureMode);
    ReturnFromPicture();
}

uint8_t MenuNumber(std::string_view key) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    // The whole key has to be a number of an existing menu: "3" gives 3, while "3x", "0" and an
    // empty key give 0.
    if (error != std::errc() || end != key.data() + key.size() || value < 1 || value > magazine::kMenuCount) return 0;
    return uint8_t(value);
}

void ActOnItem(uint8_t item) {
    const magazine::CatalogueItem& chosen = magazine::Catalogue[item];
    switch (chosen.kind) {
        case magazine::kKindArticle: OpenArticle(chosen.key.View(), item, true, 1); break;
        // Only raises the flag; MainLoop calls QuitProgram after this returns.
        case magazine::kKindQuit: Program.quitRequested = true; break;
        case magazine::kKindPicture: ShowPictures({chosen.key.View()}); break;
        case magazine::kKindSubmenu:
            // A key that names no menu gives 0 and leaves the reader in the current one.
            if (uint8_t menu = MenuNumber(chosen.key.View())) CurrentMenu = menu;
            break;
        case magazine::kKindSettingsMenu: CurrentMenu = 10; break;
        // Differs from a plain article only in the false, which withholds printing.
        case magazine::kKindArticleNoPrint: OpenArticle(chosen.key.View(), item, false, 1); break;
        case magazine::kKindPictureSequence:
            ShowPictures({chosen.key.View(), magazine::kScrollPictures[0], magazine::kScrollPictures[1]});
            break;
        default: break;
    }
}

// A close request ends each phase as its own end would.
void EndOnCloseRequest() {
    // Nothing needs undoing in the console phase, and a picture needs only the return to text
    // mode.
    switch (Program.phase) {
        case ProgramPhase::Console: break;
        case ProgramPhase::Picture: VesaDone(); break;
        // ExitScreen ends in vpc::Halt, so control does not run on into the next case. Its waiting
        // loop tests vpc::Closing and does not hold up the close.
        case ProgramPhase::Interface: ExitScreen();
        // By this phase the settings are already written and the text screen is back, so just the
        // last line remains.
        case ProgramPhase::Exit:
            WriteLineIn(kLightGrey, "Exiting...");
            break;
    }
}

}  // namespace

// Splits 1..100 into 1..60, 61..80 and 81..100, so the three title pictures come up in about 60,
// 20 and 20 percent of starts.
std::string_view TitlePictureFor(int r) {
    if (r <= 60) return magazine::kTitlePictures[0];
    if (r <= 80) return magazine::kTitlePictures[1];
    return magazine::kTitlePictures[2];
}

void StartUp() {
    Program.phase = ProgramPhase::Console;
    vpc::SetBreakCheck(false);
    vpc::Randomize();

    MouseReset();
    // Tested before any question is asked, as the reader cannot be used without a mouse.
    if (!MousePresent) EndWithMessage(kNoMouseMessage);

    if (!AskForVesaCard()) {
        vpc::ConsoleWriteLine();
        EndWithMessage(kTryTextReaderMessage);
    }

    // Has to come before LoadInterface, which takes the font number and the text colours from the
    // settings.
    if (!ReadConfig()) SetDefaultConfig();
    InitScreensState();

    // The title picture needs the 640x400 mode as the interface does: without
    // it the program says why instead of ending silently in the picture.
    if (!VesaModeAvailable(kVesaMode640x400)) {
        vpc::ConsoleWriteLine();  // the answer was not echoed: the prompt's line ends first
        EndWithMessage(kNoVesaMessage);
    }
    Program.phase = ProgramPhase::Picture;
    Program.pictureMode = kPictureNone;
    ShowPicture(TitlePictureFor(RandomPercent()), Program.pictureMode);

    if (VesaInit(kVesaMode640x400, true) != 0) {
        VesaDone();  // the title picture left its graphics mode: the message needs the text screen
        EndWithMessage(kNoVesaMessage);
    }
    // Set only after the mode is up. A close request before this point takes the picture branch,
    // which neither saves settings nor shows the farewell screen.
    Program.phase = ProgramPhase::Interface;
    // Keeps the screen dark while font and artwork load; ApplyArtworkPalette in LoadInterface
    // brings the colours in.
    BlackPalette();
    ClearDrawnButtons();

    LoadInterface();
    // The mouse counts four units to a pixel, so this is pixel 320, 200, the middle of the screen.
    // LoadInterface has set the range by now.
    MouseSetPosition(1280, 800);
    ShowPointer();
}

void MainLoop() {
    for (;;) {
        Program.quitRequested = false;
        Program.menuChoice = RunMenu(CurrentMenu);
        const int32_t key = Program.menuChoice / magazine::kChoiceKeyFactor;
        if (key == magazine::kKeyEnter) {
            const int32_t item = Program.menuChoice % magazine::kChoiceKeyFactor;
            // The remainder is checked before it is narrowed to a byte and used as a catalogue
            // index.
            if (item >= 1 && item <= magazine::kCatalogueSize) ActOnItem(uint8_t(item));
        } else if (key == magazine::kKeyEscape) {
            // Going back from the main menu gives 0, which is no menu. QuitProgram below does not
            // return, so RunMenu is not called with it.
            CurrentMenu = magazine::ParentMenu[CurrentMenu];
            if (CurrentMenu == 0) Program.quitRequested = true;
        }
        if (Program.quitRequested) QuitProgram();
    }
}

void LoadInterface() {
    LoadFont(FontNumber);
    LoadArtwork();
    // Sits between the two palette steps: LoadArtwork has to come first, and ApplyArtworkPalette
    // must still follow for entries 254 and 255 to reach the display.
    TextColoursIntoPalette();

    WaitRetrace();
    MouseSetRange(0, 0, kMouseMaxX, kMouseMaxY);
    InstallPointer();
    WaitRetrace();
    ApplyArtworkPalette();
    SetPointerShape(PointerShapes[1].data(), 3, 1);

    // The menus are laid out from the catalogue, so it must exist before the first RunMenu.
    magazine::BuildCatalogue();
    CurrentMenu = 1;
}

void EnterInterface(int16_t x, int16_t y) {
    if (VesaInit(kVesaMode640x400, true) != 0) {
        vpc::ConsoleWriteLine(kNoVesaMessage);
        // Does not return, so the lines below can count on the graphics mode being set.
        ExitScreen();
    }
    PageOffset = 0;
    MouseSetRange(0, 0, kMouseMaxX, kMouseMaxY);
    // From pixels to mouse units: a pointer at 320, 200 goes back to 1280, 800.
    MouseSetPosition(uint16_t(4 * x), uint16_t(4 * y));
    DrawFrame();
    SetMenuButtons();
}

void ReturnFromPicture() {
    EnterInterface(PointerX, PointerY);
    // The picture had the display's colours to itself. ArtworkPalette also holds the entries of
    // the loaded article picture, so those return as well.
    ApplyArtworkPalette();
    ShowPointer();
}

void QuitProgram() {
    // The farewell picture appears on about one exit in twenty.
    if (RandomPercent() <= 5) {
        HidePointer();
        // The mode variable is left as the last picture left it: a farewell
        // picture in that mode is drawn over the screen without a mode set.
        ShowPicture(magazine::kFarewellPicture, Program.pictureMode);
    }
    ExitScreen();
}

void ExitScreen() {
    HidePointer();
    RemovePointer();
    VesaDone();
    // WriteConfig copies two text colours out of ArtworkPalette, so it runs before the artwork is
    // released. Saving ahead of the waiting loop also means that closing the window there loses
    // nothing.
    WriteConfig();
    ReleaseArtwork();
    FreeInlinePicture();

    vpc::ConsoleSetTextColour(kYellow);
    vpc::ConsoleWriteLine();
    for (const std::string& row : BlockRows("BRINDLEMOOR")) vpc::ConsoleWriteLine(row);
    vpc::ConsoleWriteLine();
    vpc::ConsoleSetTextColour(kWhite);
    for (const std::string& row : BlockRows("DOBJ NAGYOT!")) vpc::ConsoleWriteLine(row);
    vpc::ConsoleWriteLine();
    WriteLineIn(kLightCyan, Cp437("                            Címünk / Contact us at :"));
    WriteLineIn(kLightGreen, Cp437("           Brindlemoor Szerkesztőség, 9999 Ködlápa, Sárkány utca 14."));
    WriteIn(kLightCyan, Cp437("      Hálózaton / in e-mail : "));
    WriteIn(kLightGreen, "pellow@brindlemoor.example");
    WriteLineIn(kLightCyan, " (address of Pellow)");
    vpc::ConsoleWriteLine();

    // From here on a close request must not run this function a second time.
    Program.phase = ProgramPhase::Exit;
    vpc::ShowWaitingKeys(kExitScreenKeys);
    HeldButtons held = ButtonsHeldNow();
    while (!vpc::Closing()) {
        if (vpc::KeyPressed()) {
            const uint8_t key = vpc::ReadKey();
            if (key == 0) {
                // Discards the scan code, which could otherwise look like a leaving key: Alt+D
                // sends 0 and then 32, the code of Space.
                vpc::ReadKey();
            } else if (key == magazine::kKeyEnter || key == magazine::kKeyEscape || key == magazine::kKeySpace) {
                break;
            }
        } else if (held.LeftDown()) {
            break;
        }
    }
    vpc::ShowWaitingKeys(0);
    WriteLineIn(kLightGrey, "Exiting...");
    vpc::Halt(0);
}

int ProgramMain(int, char**) {
    try {
        // Comes first because pictures, font and artwork are read from the archive.
        archive::LoadDirectory();
        StartUp();
        MainLoop();
    } catch (const vpc::CloseRequest&) {
        // The exception may come from deep inside a menu or an article; the phase, not the place
        // it was thrown, decides what is still to be done.
        EndOnCloseRequest();
    }
    return 0;
}

}  // namespace bm14
