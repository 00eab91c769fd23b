/*
 * Shows one loaded article in a view of 16 lines and handles its keys, clicks, searching, help,
 * enlarged picture and printing. OpenArticle loads the text, runs ViewArticle until the reader
 * leaves, and then releases text and picture. Within the loop, handlers either scroll through
 * ScrollTo and JumpTo, which change TopLine and call ScrollRedraw, or leave a value in Viewer.key
 * that the loop acts on. Two display pages are in use: the next view is composed on the hidden one
 * and then shown. Viewer.shown remembers what the displayed page holds, so that a step of one line
 * can copy most of it.
 */
#include "gfxreader/viewer.h"

#include <string>

#include "archive/archive.h"
#include "archive/article.h"
#include "gfx/artwork.h"
#include "gfxreader/bookmarks.h"
#include "magazine/catalogue.h"
#include "magazine/find_prompt.h"
#include "magazine/keys.h"
#include "gfxreader/config.h"
#include "gfx/font.h"
#include "gfxreader/inline_picture.h"
#include "gfxreader/menu.h"
#include "gfx/mouse.h"
#include "gfx/pages.h"
#include "gfx/pcx.h"
#include "gfxreader/program.h"
#include "gfxreader/screen_parts.h"
#include "gfxreader/screens.h"
#include "gfxreader/settings_screen.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

using magazine::kKeyEscape;
using magazine::kKeyNone;

ViewerState Viewer;

void ResetViewer() { Viewer = ViewerState{}; }

namespace {

constexpr uint8_t kKeyPrint = 'P';
constexpr int kRows = 16;
// One less than kRows, so a page scroll keeps one line of the old view in sight.
constexpr int kPage = 15;  // lines a page scroll moves

// The left button's rectangles, in the order they are tested.
enum LeftAction {
    kLineDown, kPageDown, kPageUp, kLineUp, kBack, kEnlarge, kSettings, kPrint, kHelp, kBookmarks, kLeave,
    kRightEdge, kLeftEdge, kLeftActionCount
};
// Indexed by LeftAction, so a new entry needs the same place in both lists. The last two are
// columns one pixel wide beside the text.
constexpr Rect kLeftRects[kLeftActionCount] = {
    {19, 349, 51, 381},   {64, 349, 96, 381},   {109, 349, 141, 381}, {154, 349, 186, 381},
    {199, 349, 231, 381}, {244, 349, 276, 381}, {290, 332, 362, 398}, {377, 349, 409, 381},
    {422, 349, 454, 381}, {467, 349, 499, 381}, {591, 349, 623, 381}, {627, 47, 627, 329},
    {3, 47, 3, 329},
};

// Lasts for one article: OpenArticle starts it afresh, and FindNext records the needle and the
// line of each hit.
magazine::FindState Find;

int LineCount() { return archive::Article.lineCount; }
// The top line that puts the last line in row 16: with 100 lines it is 85, showing 85 to 100.
// Below 16 lines it is less than 1, so users of it must raise the result.
int LastTop() { return LineCount() - kPage; }

// Keys and left-button scrolls: at most lineCount - 15, then at least 1.
void ScrollTo(int top) {
    // The order matters for short articles: with 10 lines the first limit gives -5, and only the
    // second brings it back to 1.
    if (top > LastTop()) top = LastTop();
    if (top < 1) top = 1;
    if (top == TopLine) return;
    TopLine = int16_t(top);
    ScrollRedraw();
}

// Right-button jumps are only raised to at least 1.
void JumpTo(int top) {
    if (top < 1) top = 1;
    if (top == TopLine) return;
    TopLine = int16_t(top);
    ScrollRedraw();
}

void NoteShownView() { Viewer.shown = {true, PageOffset, TopLine, InlinePicture.number}; }

// Text row `row` of the view (1..16) on the drawing page: cleared, then its
// line, then the picture's strip beside it.
void DrawArticleRow(int row) {
    const int y = 72 + 16 * (row - 1);
    FillBar(0, y, 639, y + 15, 0);
    if (const archive::TextLine* node = archive::ArticleLine(TopLine + row - 1)) DrawText(0, y, node->text.View(), 255);
    DrawPictureStrips(TopLine, row, row);
}

// The content area of the drawing page for a step of one line from the view
// the displayed page holds, with the pointer frozen as BeginPageChange
// leaves it; false, nothing done, for any other scroll or when a picture
// would have to be loaded.
bool MoveArticleView() {
    const ShownView& shown = Viewer.shown;
    const int step = TopLine - shown.top;
    if (!shown.known || shown.page != PageOffset || (step != 1 && step != -1) || Display.bytesPerScanLine != 640) {
        return false;
    }
    // Zero means no picture in view. Another picture than the one in memory would have to be
    // loaded, and if the one in memory is not the one shown, the copied rows would carry the wrong
    // strips.
    const int inView = PictureInView(Viewer.item, TopLine);
    if ((inView != 0 && inView != InlinePicture.number) || InlinePicture.number != shown.picture) return false;
    HidePointer();  // the rows copied must not hold it
    const int moved = 16 * (kRows - 1);
    // Fifteen of the sixteen rows survive a step. Down, y 88 to 327 moves to 72 to 311 and row 16
    // is drawn new; up, 72 to 311 moves to 88 to 327 and row 1 is new.
    if (step == 1) {
        CopyToOtherPage(88, 72, moved);
    } else {
        CopyToOtherPage(72, 88, moved);
    }
    BeginPageChangeKeepingContent();
    // The copied rows and the new one cover only y 72 to 327, so the lines just above and below
    // them are blackened separately.
    FillBar(0, 71, 639, 71, 0);
    FillBar(0, 328, 639, 329, 0);
    SelectPicture(Viewer.item, TopLine);  // loads nothing: the picture in view is in memory
    DrawArticleRow(step == 1 ? kRows : 1);
    TellArticleText();
    ++Viewer.movedScrolls;
    return true;
}

}  // namespace

void ScrollRedraw() {
    if (!MoveArticleView()) {
        BeginPageChange();
        DrawArticleView();
    }
    // Both ways of composing leave the buttons and the counter to be drawn here. The titles are
    // not drawn, so each page must already carry them.
    SetViewerButtons();
    DrawButtons();
    DrawLineCounter();
    EndPageChange();
    NoteShownView();
}

void DrawArticleScreen() {
    HidePointer();
    FlipPage();
    DrawArticleTitles();
    DrawLineCounter();
    FillBar(0, 71, 639, 329, 0);
    DrawArticleView();
    SetViewerButtons();
    DrawButtons();
    WaitRetrace();
    SetDisplayStart(0, PageOffset);
    // The titles go on the other page as well, since later scrolls alternate between the pages
    // without drawing titles. The second flip returns to the page displayed.
    FlipPage();
    DrawArticleTitles();
    FlipPage();
    ShowPointer();
    Viewer.shape = 1;
    NoteShownView();
}

namespace {

void UpdatePointerShape() {
    uint8_t shape = 1;
    const bool besideText = PointerY >= 46 && PointerY <= 328;
    // PointerX and PointerY are the image's corner, and the hot spot lies (3, 1) further in: 624 +
    // 3 is the 627 of kRightEdge, 0 + 3 the 3 of kLeftEdge, and 46 to 328 becomes 47 to 329. The
    // arrow shapes thus appear just where a click scrolls.
    if (PointerX == 624 && besideText && TopLine < LastTop()) {
        shape = 2;
    } else if (PointerX == 0 && besideText && TopLine > 1) {
        shape = 3;
    }
    if (shape != Viewer.shape) {
        SetPointerShape(PointerShapes[shape].data(), 3, 1);
        Viewer.shape = shape;
    }
}

// Held-down keys must not pile up scrolls: at most one keystroke stays.
void DrainKeyboard() {
    while (vpc::KeyBufferCount() > 1) {
        // An extended key is a 0 followed by its scan code; both go together, or the code left
        // behind would be read as a plain key.
        if (vpc::ReadKey() == 0) vpc::ReadKey();
    }
}

void ExtendedKey(uint8_t code) {
    switch (code) {
        case magazine::kScanHome: ScrollTo(1); break;
        case magazine::kScanUp: ScrollTo(TopLine - 1); break;
        case magazine::kScanPgUp:
        case magazine::kScanLeft: ScrollTo(TopLine - kPage); break;
        case magazine::kScanEnd: ScrollTo(LastTop()); break;
        case magazine::kScanDown: ScrollTo(TopLine + 1); break;
        case magazine::kScanPgDn:
        case magazine::kScanRight: ScrollTo(TopLine + kPage); break;
        default:
            if (code >= magazine::kScanCtrlF1 && code <= magazine::kScanCtrlF10) SetBookmark(code - magazine::kScanCtrlF1 + 1);
            break;
    }
}

void ShowHelp() {
    BeginPageChange();
    DrawLineCounter();  // the page composed on may show the counter of an earlier scroll
    DrawScreenTitles("Segítség!, avagy mi mit csinál?");

    struct LegendRow {
        int y;
        int images[4];  // drawn at x 88, 128, 168, 208; 0 none
        const char* text;
    };
    static const LegendRow kLegend[] = {
        {84, {2, 6, 8, 4}, "Mozgás (ugye egyértelmû?)"},
        {124, {1, 5, 7, 3}, "Ez is, csak le van tiltva"},
        {164, {0, 0, 16, 15}, "Visszalépés a menübe, aktív / nem az"},
        {204, {0, 0, 20, 19}, "Képkirajzolás (már ha van) (ON/OFF)"},
        {244, {0, 0, 18, 17}, "Irány a nyomtató! (ha engedtük)"},
        {284, {0, 0, 14, 13}, "Könyvjelzô beállítása (bôvebben ott)"},
    };
    for (const LegendRow& row : kLegend) {
        for (int i = 0; i < 4; ++i) {
            if (row.images[i]) PutButtonImage(88 + 40 * i, row.y, row.images[i]);
        }
        DrawTextLine(264, row.y + 9, Cp437(row.text), 255);
    }
    ShowSubScreen();
    HeldButtons held = ButtonsHeldNow();

    uint8_t key = kKeyNone;
    while (key != kKeyEscape) {
        key = vpc::KeyPressed() ? vpc::ReadKey() : kKeyNone;
        if (BackClicked(held)) key = kKeyEscape;
    }
    ReturnToArticle();
}

void ShowEnlargedPicture() {
    if (!PictureAvailable) return;
    // Known again only at the next NoteShownView, so the next scroll composes the whole view
    // instead of copying rows.
    Viewer.shown.known = false;  // the mode set clears both pages
    HidePointer();
    const int16_t x = PointerX, y = PointerY;
    uint8_t mode = kPicture640x400;
    ShowPicture(std::to_string(InlinePicture.number) + "NAGY.PCX", mode);
    // A click that ended the picture must not act again on the article.
    WaitLeftRelease();
    EnterInterface(x, y);
    DrawArticleView();
    SetViewerButtons();
    DrawButtons();
    // The article picture's colours stay as the picture gave them.
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = ArtworkPalette + 3 * i;
        if (i >= kPicturePaletteFirst && i < kPicturePaletteFirst + kPictureColours) {
            SetDacColour(uint8_t(i), c[0], c[1], c[2]);
        } else {
            SetOrderedColour(uint8_t(i), c);
        }
    }
    // Entry 0 is the configured background on every other screen; the
    // artwork's entry 0 would recolour the text area until the next menu.
    SetOrderedColour(0, BackgroundColour.data());
    ShowPointer();
}

// The find prompt in the right title area, on the displayed page.
void DrawFindPrompt(std::string_view label, const std::string& answer, bool typing) {
    const std::string text = std::string(label) + answer + (typing ? "_" : "");
    HidePointer();
    FillBar(320, 45, 639, 70, 0);
    DrawText(328, 48, text, 254);
    ShowPointer();
    TellArticleText(text);
}

void CloseFindPrompt() {
    HidePointer();
    DrawArticleTitles();
    ShowPointer();
    TellArticleText();
}

// The next line holding `needle` brought into view; false when none does.
bool FindNext(const std::string& needle) {
    const int hit = archive::FindArticleLine(needle, magazine::FindStart(Find, TopLine, kRows));
    if (hit == 0) return false;
    Find.last = needle;
    Find.hit = hit;
    ScrollTo(hit);
    return true;
}

// The prompt, until a find succeeds or Esc leaves it (the article stays
// where it was). notFound: the answer was just looked for in vain.
void FindPrompt(std::string answer, bool notFound) {
    for (;;) {
        DrawFindPrompt(notFound ? magazine::kFindNotFound : magazine::kFindPrompt, answer, !notFound);
        uint8_t key = vpc::ReadKey();
        if (key == magazine::kKeyExtended) {
            // F3 counts as Enter inside the prompt. Other extended keys are dropped before
            // notFound is cleared, so they leave the message standing.
            if (vpc::ReadKey() != magazine::kScanF3) continue;
            key = magazine::kKeyEnter;
        }
        notFound = false;
        const magazine::FindStep step = magazine::EditFindAnswer(answer, key);
        if (step == magazine::FindStep::Typing) continue;
        // An empty answer repeats the last successful search; if there was none, the prompt just
        // closes.
        const std::string needle = answer.empty() ? Find.last : answer;
        if (step == magazine::FindStep::Cancel || needle.empty() || archive::FindArticleLine(needle, magazine::FindStart(Find, TopLine, kRows)) != 0) {
            // The titles must be back before FindNext scrolls: scrolling goes on to the other page
            // and would leave the prompt on this one, to reappear at a later scroll.
            CloseFindPrompt();
            if (step == magazine::FindStep::Search && !needle.empty()) FindNext(needle);
            return;
        }
        answer = needle;
        notFound = true;
    }
}

void FindAgain() {
    if (Find.last.empty()) {
        FindPrompt("", false);
    } else if (!FindNext(Find.last)) {
        FindPrompt(Find.last, true);
    }
}

void LeftClick() {
    int action = kLeftActionCount;
    for (int a = 0; a < kLeftActionCount; ++a) {
        if (kLeftRects[a].HoldsPointer()) {
            action = a;
            break;
        }
    }
    // Released off the button it was pressed on, the click does nothing.
    if (action < kLeftActionCount && !LeftReleasedOn(kLeftRects[action])) action = kLeftActionCount;
    // Returns at once after a cancelled click; it matters for a press that hit no target.
    if (action == kLeftActionCount) WaitLeftRelease();
    switch (action) {
        case kLineDown: if (TopLine < LastTop()) ScrollTo(TopLine + 1); break;
        case kPageDown:
        case kRightEdge: if (TopLine < LastTop()) ScrollTo(TopLine + kPage); break;
        case kPageUp:
        case kLeftEdge: if (TopLine > 1) ScrollTo(TopLine - kPage); break;
        case kLineUp: if (TopLine > 1) ScrollTo(TopLine - 1); break;
        case kBack: Viewer.key = kKeyEscape; break;
        case kEnlarge: ShowEnlargedPicture(); break;
        case kSettings:
            RunSettingsScreen(true);
            // The settings screen returns with its areas black, so ViewArticle's outer loop has to
            // draw the whole article screen again.
            Viewer.key = magazine::kKeyRedraw;
            break;
        // Only posts the key; ViewArticle tests it after the clicks, so button and keyboard share
        // one check of printable.
        case kPrint: Viewer.key = kKeyPrint; break;
        case kHelp: ShowHelp(); break;
        case kBookmarks: ShowBookmarkSetScreen(); break;
        case kLeave:
            // QuitProgram does not return, so OpenArticle's release of the text is never reached
            // and has to be done here.
            archive::FreeArticleText();
            QuitProgram();
        default: break;
    }
}

void RightClick() {
    enum Jump { kNone, kToEnd, kToStart, kEscape };
    Jump jump = kNone;
    // The first target holding the pointer, tested in this order.
    const struct {
        Rect target;
        Jump action;
    } kTargets[] = {
        {kLeftRects[kLineDown], kToEnd},  {kLeftRects[kPageDown], kToEnd},   {kLeftRects[kPageUp], kToStart},
        {kLeftRects[kLineUp], kToStart},  {kLeftRects[kRightEdge], kToEnd}, {kLeftRects[kLeftEdge], kToStart},
        {kContentArea, kEscape},
    };
    const Rect* pressed = nullptr;
    // The edge columns lie inside the content area, which is therefore tested last; otherwise a
    // right click on an edge would leave the article instead of jumping.
    for (const auto& t : kTargets) {
        if (t.target.HoldsPointer()) {
            pressed = &t.target;
            jump = t.action;
            break;
        }
    }
    if (!pressed || !RightReleasedOn(*pressed)) {
        WaitRightRelease();
        return;
    }
    if (jump == kToEnd) JumpTo(LastTop());
    if (jump == kToStart) JumpTo(1);
    if (jump == kEscape) Viewer.key = kKeyEscape;
}

void Leave() {
    Viewer.shown.known = false;
    HidePointer();
    SetPointerShape(PointerShapes[1].data(), 3, 1);
    // Title areas and counter are wiped on both pages, since either may be shown next. Two flips
    // end on the page the loop began with.
    for (int page = 0; page < 2; ++page) {
        if (CounterBackground) PutImage(24, 5, CounterBackground);
        ClearTitleAreas();
        FlipPage();
    }
}

std::string RightAligned(int value, int width) {
    std::string digits = std::to_string(value);
    if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), ' ');
    return digits;
}

}  // namespace

std::string LineCounterText(int topLine, int lineCount) {
    int last = topLine + kPage < lineCount ? topLine + kPage : lineCount;
    if (last < 0) last = 0;  // no line shown (a top line far above line 1)
    const int percent = lineCount > 0 ? (200 * last + lineCount) / (2 * lineCount) : 100;
    return "Sor :  " + RightAligned(last, 4) + " / " + RightAligned(lineCount, 4) + "  (" +
           RightAligned(percent, 3) + "%)";
}

void DrawArticleView() {
    SelectPicture(Viewer.item, TopLine);
    const archive::TextLine* node = archive::ArticleLine(TopLine < 1 ? 1 : TopLine);
    for (int i = 1; i <= kRows && node; ++i) {
        if (TopLine + i - 1 < 1) continue;  // rows above the first line stay empty
        DrawText(0, 72 + 16 * (i - 1), node->text.View(), 255);
        node = node->next;
    }
    DrawPictureStrips(TopLine);
    TellArticleText();
}

void TellArticleText(std::string_view prompt) {
    const magazine::CatalogueItem& item = magazine::Catalogue[Viewer.item <= magazine::kCatalogueSize ? Viewer.item : 0];
    vpc::BeginScreenText();
    vpc::AddScreenText(vpc::TextRole::Heading, item.shortTitle.View());
    vpc::AddScreenText(vpc::TextRole::Heading, item.author.View());
    const archive::TextLine* node = archive::ArticleLine(TopLine < 1 ? 1 : TopLine);
    for (int i = 1; i <= kRows && node; ++i) {
        if (TopLine + i - 1 < 1) continue;
        vpc::AddScreenText(vpc::TextRole::Line, node->text.View());
        node = node->next;
    }
    vpc::AddScreenText(vpc::TextRole::Status, LineCounterText(TopLine, LineCount()));
    if (!prompt.empty()) vpc::AddScreenText(vpc::TextRole::Status, prompt);
}

void DrawLineCounter() { DrawText(24, 5, LineCounterText(TopLine, LineCount()), 120); }

void DrawArticleTitles() {
    ClearTitleAreas();
    const magazine::CatalogueItem& item = magazine::Catalogue[Viewer.item <= magazine::kCatalogueSize ? Viewer.item : 0];
    DrawText(8, 48, item.author.View(), 254);
    DrawText(328, 48, item.shortTitle.View(), 254);
}

void SetViewerButtons() {
    ButtonStates[0] = TopLine + kPage < LineCount() ? 1 : 2;
    ButtonStates[1] = TopLine > 1 ? 1 : 2;
    ButtonStates[2] = 1;
    ButtonStates[3] = PictureAvailable ? 1 : 2;
    ButtonStates[4] = Viewer.printable ? 1 : 2;
    ButtonStates[5] = 1;
    ButtonStates[6] = 1;
    ButtonStates[7] = 2;
    ButtonStates[8] = 1;
}

void ReturnToArticle() {
    // With no key left, ViewArticle's loop goes on without drawing the whole screen again.
    Viewer.key = kKeyNone;
    BeginPageChange();
    DrawArticleView();
    SetViewerButtons();
    DrawButtons();
    // The sub-screen's page: its frozen pointer wiped first, so that the
    // titles drawn there are not covered by what lay under it.
    FlipPage();
    PutImage(PageChange.px, PageChange.py, PointerBackground.data());
    DrawArticleTitles();
    FlipPage();
    ShowPointer();
    SetDisplayStart(0, PageOffset);
    NoteShownView();
}

void PrintArticle(uint8_t item) {
    const magazine::CatalogueItem& entry = magazine::Catalogue[item <= magazine::kCatalogueSize ? item : 0];
    const std::string_view author = entry.author.View(), title = entry.shortTitle.View();
    // Pads the line to 79 characters: a 10-letter author and a 20-letter title get 49 spaces
    // between them. Longer names make the gap negative, which must not reach size_t.
    const int gap = 79 - int(author.size() + title.size());
    const std::string names = std::string(author) + std::string(gap > 0 ? size_t(gap) : 0, ' ') + std::string(title);
    const std::string header[] = {
        "", "  Brindlemoor XIII.   Brindlemoor XIII.   Brindlemoor XIII.   Brindlemoor XIII.", names, "", "",
    };
    bool ok = true;
    for (const std::string& line : header) {
        // After the first failed line nothing more is sent, but the job is still ended below.
        if (ok) ok = vpc::PrinterWriteLine(line);
    }
    for (const archive::TextLine* node = archive::Article.first; node && ok; node = node->next) {
        ok = vpc::PrinterWriteLine(node->text.View());
    }
    vpc::PrinterEndJob();
}

void ViewArticle(uint8_t printable, uint8_t item, int16_t startLine) {
    Viewer.printable = printable;
    Viewer.item = item;
    // Keeps a start line past the article's end, as a bookmark might give, on the last line.
    // Unlike ScrollTo it allows a view with fewer than 16 lines.
    TopLine = startLine > archive::Article.lineCount ? archive::Article.lineCount : startLine;
    do {
        DrawArticleScreen();
        do {
            UpdatePointerShape();
            DrainKeyboard();
            Viewer.key = vpc::KeyPressed() ? vpc::ReadKey() : kKeyNone;
            if (Viewer.key == 0) {
                const uint8_t scan = vpc::ReadKey();
                if (scan == magazine::kScanF3) {
                    FindAgain();
                } else {
                    ExtendedKey(scan);
                }
                Viewer.key = kKeyNone;
            } else if (Viewer.key == magazine::kKeyFind || Viewer.key == magazine::kKeyCtrlF) {
                FindPrompt("", false);
                // Clears the key that opened the prompt. An Esc typed there was read by FindPrompt
                // itself, so it closes the prompt and not the article.
                Viewer.key = kKeyNone;
            }
            if (MouseLeftDown()) {
                LeftClick();
            } else if (MouseRightDown()) {
                RightClick();
            }
            if ((Viewer.key == 'P' || Viewer.key == 'p') && Viewer.printable) PrintArticle(Viewer.item);
        } while (Viewer.key != kKeyEscape && Viewer.key != magazine::kKeyRedraw);
    } while (Viewer.key == magazine::kKeyRedraw);
    Leave();
}

void OpenArticle(std::string_view memberName, uint8_t item, bool printable, int16_t startLine) {
    archive::LoadArticleText(memberName, archive::GraphicalReaderLoading);
    vpc::SetCopyText(archive::ArticleAsText());
    Find = magazine::FindState{};
    ViewArticle(printable ? 1 : 0, item, startLine);
    vpc::SetCopyText({});
    // Matches the HidePointer in Leave, which returns with the pointer hidden.
    ShowPointer();
    archive::FreeArticleText();
    FreeInlinePicture();
}

void InitScreensState() {
    ResetInlinePicture();
    SettingsScreen.selectedColour = 1;
}

}  // namespace bm14
