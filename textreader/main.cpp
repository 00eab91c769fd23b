// bm14b, the text-mode reader of Brindlemoor 14.
#include "magazine/window_icon.h"
#include "platform/vpc.h"
#include "textreader/program.h"

namespace {

// Built once, before main runs, by a lambda called on the spot, so the fields can be filled one by
// one and the result is still const.
const vpc::ProgramInfo kProgram = [] {
    vpc::ProgramInfo info;
    info.name = "bm14b";
    info.title = "Brindlemoor 14 \u2014 text reader";
    info.package = "Brindlemoor 14";
    // Adjacent literals join into one string, so each line carries its own line break; this text
    // ends without one, unlike the three longer blocks below.
    info.summary =
        "The text-mode reader of Brindlemoor 14, issue 14 of a Hungarian disk\n"
        "magazine: articles, pictures and bookmarks on the 80x25 text screen in a\n"
        "colour or a monochrome scheme, with the issue's fonts and the mouse.";
    info.parameters = "[M|S] [V|N] [1..4]";
    info.parameterHelp =
        "  M, S                    monochrome or colour scheme\n"
        "  V, N                    a VGA adapter is there (fonts and pictures) or not\n"
        "  1..4                    the issue's font 1 to 4\n"
        "  Only the first character of each counts; questions the parameters leave\n"
        "  open are asked at the start, and a complete BM14B.CFG answers them all.\n";
    // The menu lines describe RunMenu and have to follow changes there; in menu 1 the right button
    // does nothing, although Esc works. The accented letters are typed unescaped, unlike the dash
    // in the title, so the encoding this source is compiled in matters.
    info.keys =
        "  M, S, V, N, 0..5        answer the questions at the start\n"
        "  any key, left click     leave a picture\n"
        "  Up, Down, Home, End     choose in a menu\n"
        "  Enter, Esc              open, go back (Esc in the main menu ends the\n"
        "                          program); the mouse: left and right button\n"
        "  Up, Down, PgUp, PgDn    scroll an article; Home and End go to its ends\n"
        "  P                       print the article (to LPT1, see --printer)\n"
        "  /, Ctrl+F               in an article: find a text (any case and accent,\n"
        "                          o finds ó, ö, ő); Enter goes to the next line\n"
        "                          that holds it, Esc leaves the prompt\n"
        "  F3                      find the same text again (also / then Enter)\n"
        "  Ctrl+Shift+C            copy the article (elsewhere the screen) as text\n"
        "  Ctrl+F1..Ctrl+F10       in an article: bookmark 1..10 at its top line\n"
        "  Alt+F1..Alt+F10         in a menu: open bookmark 1..10\n"
        "  arrows, Enter, Esc      the colour settings screen: choose what to\n"
        "                          recolour, then the colour; Esc goes back\n"
        "  Ctrl+1..0, Alt+1..0     stand in for those where the desktop keeps them\n"
        "  mouse wheel             scroll an article, three lines a notch\n";
    // Text for the reader only. The archive's name is also set as a field below, so change both
    // together.
    info.files =
        "  BM14.DAT                the issue archive (read only)\n"
        "  BM14B.CFG               settings, written by the menu item that saves them\n"
        "  BM14.KJL                bookmarks, written at the end\n"
        "  LPT1.TXT                printouts, appended\n";
    // The same mode that InstallTextFont and ShowPictureVga set when the text screen comes back.
    info.homeMode = vpc::kModeText;
    // The question constants count from 1 and the array from 0, hence the - 1.
    info.questions[bm14b::kDisplayQuestion - 1] = "M = monochrome, S = colour";
    info.questions[bm14b::kVgaQuestion - 1] = "V = VGA, N = no VGA";
    info.questions[bm14b::kFontQuestion - 1] = "0\u20135 = font";
    info.icon = magazine::kWindowIcon;
    // An icon of another size stops the build here instead of reaching the platform layer.
    static_assert(magazine::kWindowIconSize == vpc::ProgramInfo::kIconSize);
    info.archive = "BM14.DAT";
    info.dataFolder = "brindlemoor14";
    info.appId = "example.brindlemoor.bm14b";  // as packaging/example.brindlemoor.bm14b.desktop is named
    return info;
}();

}  // namespace

// Control passes to the platform layer, which receives ProgramMain as a function; the result of
// Run becomes the exit status.
int main(int argc, char** argv) { return vpc::Run(argc, argv, bm14b::ProgramMain, kProgram); }
