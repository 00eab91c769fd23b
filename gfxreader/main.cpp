// bm14, the graphical reader of Brindlemoor 14.
#include "gfx/vesa.h"
#include "gfxreader/program.h"
#include "magazine/window_icon.h"
#include "platform/vpc.h"

namespace {

// The lambda runs once, before main, so the record is complete and const by the time vpc::Run
// receives it. A field not assigned here keeps the default that ProgramInfo gives it.
const vpc::ProgramInfo kProgram = [] {
    vpc::ProgramInfo info;
    info.name = "bm14";
    info.title = "Brindlemoor 14 \u2014 graphical reader";
    info.package = "Brindlemoor 14";
    info.summary =
        "The graphical reader of Brindlemoor 14, issue 14 of a Hungarian disk\n"
        "magazine: articles, pictures and bookmarks in 640x400 with 256 colours,\n"
        "driven by the mouse.";
    // This text must follow the key handling by hand, since nothing ties the two together. Esc
    // ends the program in the main menu because the parent of that menu is 0, which MainLoop takes
    // as a request to quit.
    info.keys =
        "  I, N                    at the start: a VESA card is there (I) or not (N)\n"
        "  mouse                   click a row, click it again to open it; the right\n"
        "                          button goes back\n"
        "  Up, Down, Enter, Esc    choose in a menu, open, go back (Esc in the main\n"
        "                          menu ends the program)\n"
        "  Up, Down, PgUp, PgDn    scroll an article; Home and End go to its ends\n"
        "  P                       print the article (to LPT1, see --printer)\n"
        "  /, Ctrl+F               in an article: find a text (any case and accent,\n"
        "                          o finds ó, ö, ő); Enter goes to the next line\n"
        "                          that holds it, Esc leaves the prompt\n"
        "  F3                      find the same text again (also / then Enter)\n"
        "  Ctrl+Shift+C            copy the article (elsewhere the screen) as text\n"
        "  Ctrl+F1..Ctrl+F10       in an article: bookmark 1..10 at its top line\n"
        "  Alt+F1..Alt+F10         in a menu: open bookmark 1..10\n"
        "  Ctrl+1..0, Alt+1..0     stand in for those where the desktop keeps them\n"
        "  mouse wheel             scroll an article, three lines a notch\n";
    // The settings are saved from ExitScreen, so a run that stops at the mouse or VESA checks
    // leaves BM14.CFG untouched.
    info.files =
        "  BM14.DAT                the issue archive (read only)\n"
        "  BM14.CFG                settings and bookmarks, written at the end\n"
        "  LPT1.TXT                printouts, appended\n";
    info.homeMode = bm14::kVesaMode640x400;
    // Questions are numbered from 1 and the array from 0, hence the - 1. The same constants go to
    // AskQuestion and ShowWaitingKeys in program.cpp.
    info.questions[bm14::kVesaCardQuestion - 1] = "I = yes, N = no";
    info.questions[bm14::kExitScreenKeys - 1] = "Enter, Esc, Space or a click leaves";
    info.icon = magazine::kWindowIcon;
    // Stops the build if the two size constants ever differ.
    static_assert(magazine::kWindowIconSize == vpc::ProgramInfo::kIconSize);
    info.archive = "BM14.DAT";
    info.dataFolder = "brindlemoor14";
    info.appId = "example.brindlemoor.bm14";  // as packaging/example.brindlemoor.bm14.desktop is named
    info.inSymbols =
        "the menus and articles read from about 200x60 cells; bm14b is the text-mode reader, made for terminals";
    return info;
}();

}  // namespace

// ProgramMain returns only after a close request; the other ends go through vpc::Halt.
int main(int argc, char** argv) { return vpc::Run(argc, argv, bm14::ProgramMain, kProgram); }
