/*
 * Carries the text-mode reader from its settings through the menus to the saving of its bookmarks.
 * ProgramMain resets the state and loads the archive's directory, then StartUp settles the
 * display, adapter and font and draws the first screen. MainLoop hands each choice made in a menu
 * to ActOnItem, and an action steers the loop through the shared CurrentMenu and QuitRequested.
 * Whatever sets the video mode again has to go through RestoreTextScreen afterwards, because font,
 * pointer, cursor and background need setting up anew. ShutDown follows a normal end and a close
 * request alike.
 */
#include "textreader/program.h"

#include <initializer_list>
#include <string>

#include "archive/archive.h"
#include "magazine/catalogue.h"
#include "magazine/keys.h"
#include "cp437/cp437.h"
#include "platform/vpc.h"
#include "textreader/appearance.h"
#include "textreader/bookmarks_file.h"
#include "textreader/colour_settings.h"
#include "textreader/colours.h"
#include "textreader/fonts.h"
#include "textreader/menu.h"
#include "textreader/mouse.h"
#include "textreader/picture.h"
#include "textreader/screen.h"
#include "textreader/settings_file.h"
#include "textreader/state.h"
#include "textreader/viewer.h"

namespace bm14b {

namespace {

// The item kinds, the graphical reader's and the text-mode reader's own.
enum : uint8_t {
    kKindArticle = magazine::kKindArticle,
    kKindQuit = magazine::kKindQuit,
    kKindColourSettings = 3,
    kKindLoadSettings = 4,
    kKindSaveSettings = 5,
    kKindPicture = magazine::kKindPicture,
    kKindNumberedArticle = magazine::kKindBookmarkArticle,
    kKindSubmenu = magazine::kKindSubmenu,
    kKindAlignment = 9,
    kKindBackground = 10,
    kKindDefaults = 11,
    kKindArticleNoPrint = magazine::kKindArticleNoPrint,
    kKindPictureSequence = magazine::kKindPictureSequence,
    kKindFont = 14,
};

// The menu that comes up again after an alignment, background or font item has acted.
constexpr uint8_t kSettingsMenu = 10;

// The accented texts are UTF-8 in the source, while the text screen takes one code page 437 byte
// per character.
std::string Cp437(std::string_view utf8) {
    std::string out;
    cp437::FromUtf8(utf8, out);
    return out;
}

void AskDisplay() {
    vpc::ConsoleWriteLine();
    vpc::ConsoleWrite(Cp437("  Mono vagy Színes mód? "));
    const char answer = vpc::AskQuestion(kDisplayQuestion, "MmSs");
    MonoMode = (answer == 'M' || answer == 'm') ? 1 : 0;
}

void AskVga() {
    vpc::ConsoleWriteLine();
    vpc::ConsoleWrite("  VGA vagy nem? ");
    const char answer = vpc::AskQuestion(kVgaQuestion, "VvNn");
    VgaMode = (answer == 'V' || answer == 'v') ? 1 : 0;
}

void AskFont() {
    vpc::ConsoleWriteLine();
    for (const char* line : {"  Karakterkészletek:", " (0) : Semmi különös", " (1) : Pellow-féle charset",
                             " (2) : Középkori ihletésű", " (3) : Wing Commander stílusú",
                             " (4) : A CWI.COM betűkészlete", " (5) : Vardrel advanced", ""}) {
        vpc::ConsoleWriteLine(Cp437(line));
    }
    vpc::ConsoleWrite(Cp437("  Melyiket választod? "));
    // The digit's distance from '0' is the font number: '3' gives 51 - 48 = 3.
    FontNumber = uint8_t(vpc::AskQuestion(kFontQuestion, "012345") - '0');
}

// The title picture's member for a draw r of 1..100 (60/20/20).
std::string_view TitlePicture(int r) {
    // The limits are inclusive: 60 still takes the first picture, 61 and 80 the second, 81 the
    // third.
    if (r <= 60) return magazine::kTextModeTitlePictures[0];
    if (r <= 80) return magazine::kTextModeTitlePictures[1];
    return magazine::kTextModeTitlePictures[2];
}

// The 80x25 colour text mode again after a picture or for a new font; the
// pointer is hidden while the screen is gone.
void LeaveTextScreen() {
    // RestoreTextScreen shows the pointer again, so a caller of this has to end there.
    if (MousePresent) MouseHide();
}

// Shows the members one after another, each until its own key or click, and rebuilds the menu
// screen once at the end. Without a VGA no picture appears, but the screen is rebuilt all the
// same.
void ShowPictures(std::initializer_list<std::string_view> members) {
    LeaveTextScreen();
    if (VgaMode == 1) {
        // 1 - MonoMode turns the scheme into inColour: monochrome 1 gives 0, which is grey.
        for (std::string_view member : members) ShowPictureVga(member, uint8_t(1 - MonoMode));
    }
    vpc::SetVideoMode(vpc::kModeText);
    RestoreTextScreen();
}

}  // namespace

// Carries out one catalogue item; an index outside 1..kCatalogueSize does nothing. What the key
// means depends on the kind: an archive member, a menu number, a setting's value or a font digit.
void ActOnItem(int index) {
    if (index < 1 || index > magazine::kCatalogueSize) return;
    const magazine::CatalogueItem& item = magazine::TextCatalogue[size_t(index)];
    const std::string_view key = item.key.View();
    switch (item.kind) {
        // The viewer clears the whole screen and does not bring the menu screen back, hence the
        // Redraw after it.
        case kKindArticle: ShowArticle(key, uint8_t(index), true, 1); Redraw(); break;
        case kKindQuit: QuitRequested = true; break;
        case kKindColourSettings:
            if (MonoMode == 0) ColourSettingsScreen();
            Redraw();
            break;
        case kKindLoadSettings:
            // Their font comes with the settings, so that the screen, the
            // settings and the next save agree on it.
            LoadAppearance();
            LeaveTextScreen();
            vpc::SetVideoMode(vpc::kModeText);
            // The font has to be in memory before RestoreTextScreen, which installs it when there
            // is a VGA.
            if (FontNumber != kAdapterFont) LoadTextFont(FontNumber);
            RestoreTextScreen();
            break;
        case kKindSaveSettings: SaveAppearance(); break;
        case kKindPicture: ShowPictures({key}); break;
        // The key lacks its number here: a key ABC opens the article ABC1.
        case kKindNumberedArticle: ShowArticle(std::string(key) + "1", uint8_t(index), true, 1); Redraw(); break;
        case kKindSubmenu: {
            // Menus are numbered 1..100; another number would leave every table.
            const int32_t menu = KeyAsNumber(key);
            if (menu >= 1 && menu <= magazine::kMenuCount) CurrentMenu = uint8_t(menu);
            break;
        }
        // The key is the setting's value in digits: "2" gives kAlignLeft.
        case kKindAlignment: MenuAlignment = uint8_t(KeyAsNumber(key)); CurrentMenu = kSettingsMenu; break;
        case kKindBackground:
            BackgroundMode = uint8_t(KeyAsNumber(key));
            DrawBackground();
            CurrentMenu = kSettingsMenu;
            break;
        case kKindDefaults: SetDefaultAppearance(); Redraw(); break;
        case kKindArticleNoPrint: ShowArticle(key, uint8_t(index), false, 1); Redraw(); break;
        case kKindPictureSequence:
            ShowPictures({key, magazine::kScrollPictures[0], magazine::kScrollPictures[1]});
            break;
        case kKindFont:
            LeaveTextScreen();
            FontNumber = uint8_t(uint8_t(key.empty() ? 0 : key[0]) - '0');
            vpc::SetVideoMode(vpc::kModeText);
            LoadTextFont(FontNumber);
            RestoreTextScreen();
            CurrentMenu = kSettingsMenu;
            break;
        default: break;
    }
}

// Marks both modes as not yet known first, so that StartUp can tell which questions the parameters
// left open. M V 3 gives MonoMode 1, VgaMode 1 and FontNumber 3; an empty parameter matches no
// case and is passed over.
void ReadParameters(int argc, char** argv) {
    MonoMode = kNotYetKnown;
    VgaMode = kNotYetKnown;
    FontNumber = 0;
    for (int i = 1; i < argc; ++i) {
        switch (argv[i][0]) {
            case 'M': case 'm': MonoMode = 1; break;
            case 'S': case 's': MonoMode = 0; break;
            case 'V': case 'v': VgaMode = 1; break;
            case 'N': case 'n': VgaMode = 0; break;
            case '1': case '2': case '3': case '4': FontNumber = uint8_t(argv[i][0] - '0'); break;
            default: break;
        }
    }
}

// The shape is read first so that the end line stays as it was: a start line of 6 becomes 26h, and
// a second call changes nothing.
void HideCursor() {
    uint8_t start = 0, end = 0;
    vpc::GetCursorShape(start, end);
    vpc::SetCursorShape(uint8_t(start | 0x20), end);
}

void ShowCursor() {
    uint8_t start = 0, end = 0;
    vpc::GetCursorShape(start, end);
    vpc::SetCursorShape(uint8_t(start & 0x1F), end);
}

void Redraw() {
    DrawTitleBar();
    DrawBackground();
}

void RestoreTextScreen() {
    // Setting a text mode brings the adapter's own font back, so a chosen one must be installed
    // after each mode set.
    if (VgaMode == 1 && FontNumber > 0) InstallTextFont();
    if (MousePresent) MouseShow();
    HideCursor();
    Redraw();
}

void StartUp(int argc, char** argv) {
    vpc::SetBreakCheck(false);
    vpc::Randomize();
    MouseReset();

    // LoadAppearance only sets this flag and never clears it.
    NeedDefaults = false;
    // A whole settings file answers everything: the parameters are then not looked at and no
    // question is asked.
    const bool loaded = LoadAppearance();
    if (!loaded) {
        const bool anyParameter = argc > 1;
        if (anyParameter) ReadParameters(argc, argv);
        // Without parameters all three questions come; otherwise just those still open. M V asks
        // for the font alone, as font 0 also stands for none given.
        if (!anyParameter || MonoMode == kNotYetKnown) AskDisplay();
        if (!anyParameter || VgaMode == kNotYetKnown) AskVga();
        if (!anyParameter || FontNumber == 0) AskFont();
    }
    // Due when the file is missing or has fewer than 266 bytes. One of 266 or 267 bytes brings the
    // questions, yet keeps its attributes and menu settings.
    if (NeedDefaults) SetDefaultAppearance();
    // Without a whole file the answers and the defaults stand for it.
    if (!loaded) AppearanceSettled();

    if (FontNumber > 0) {
        LoadTextFont(FontNumber);
        if (VgaMode == 1) InstallTextFont();
    }
    ReadBookmarks();
    BookmarksRead = true;

    // The draw of 0..99 is moved up by one to the 1..100 that TitlePicture expects.
    if (VgaMode == 1) ShowPictureVga(TitlePicture(int(vpc::Random(100)) + 1), uint8_t(1 - MonoMode));

    vpc::SetVideoMode(vpc::kModeText);
    // The mode set just above dropped the font installed earlier.
    if (VgaMode == 1 && FontNumber > 0) InstallTextFont();
    HideCursor();
    vpc::ConsoleClear();
    // The platform has one text buffer for both adapters: the probe of a
    // monochrome buffer would always find the colour one.
    VideoBuffer = 1;
    Redraw();

    CurrentMenu = 1;
    BlankLine.text = std::string(80, ' ');
    BlankLine.next = nullptr;
    BuildMenus();
    if (MousePresent) MouseShow();
}

// May run after a close request broke off StartUp half-way, so it goes by MousePresent and
// BookmarksRead instead of taking a finished start-up for granted.
void ShutDown() {
    ShowCursor();
    if (MousePresent) MouseHide();
    vpc::ConsoleSetTextColour(7);
    vpc::ConsoleSetBackgroundColour(0);
    vpc::ConsoleClear();
    // Bookmarks not read yet (a close request during the questions) would
    // overwrite the file with empty ones.
    if (BookmarksRead) WriteBookmarks();
    vpc::SetVideoMode(vpc::kModeText);
}

// MenuChoice holds both the key that ended the menu and the item it stood on. Enter acts on the
// item, Escape goes up one menu, and any other key runs the current menu again.
void MainLoop() {
    while (!QuitRequested) {
        MenuChoice = RunMenu(CurrentMenu);
        const int key = magazine::ChoiceKey(MenuChoice);
        if (key == magazine::kKeyEnter) {
            ActOnItem(magazine::ChoiceItem(MenuChoice));
        } else if (key == magazine::kKeyEscape) {
            CurrentMenu = ParentMenuOf(CurrentMenu);
            // A parent of 0 means there is no menu above, so Escape there ends the program.
            if (CurrentMenu == 0) QuitRequested = true;
        }
    }
}

int ProgramMain(int argc, char** argv) {
    ResetTextReader();
    magazine::ResetCatalogue();
    try {
        archive::LoadDirectory();
        StartUp(argc, argv);
        MainLoop();
    } catch (const vpc::CloseRequest&) {
        // A close request ends the program like its normal end.
    }
    ShutDown();
    return 0;
}

}  // namespace bm14b
