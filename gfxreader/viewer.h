// The article viewer: sixteen lines of the loaded article (archive/article.h)
// in the content area, the article's pictures beside them, the line counter
// in the top panel, the author and short title in the title areas, and the
// button bar set for reading. Every change is composed on the hidden page and
// shown by switching pages (gfx/pages.h); the pointer stays visible.
//
// An article without lines shows an empty text area, both scroll buttons
// inactive and the counter "Sor :     0 /    0  (100%)": nothing is left to read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "magazine/keys.h"

namespace bm14 {

// What the content area of a page is known to hold: the view drawn from
// line `top` with picture `picture` in memory. A one-line scroll moves
// fifteen of its rows to the other page instead of drawing them again.
struct ShownView {
    bool known = false;
    uint16_t page = 0;  // the PageOffset of the page that holds it
    int16_t top = 0;
    uint8_t picture = 0;
};

struct ViewerState {
    int16_t topLine = 1;    // the article line in the first text row
    uint8_t item = 0;       // the article's catalogue item
    uint8_t printable = 0;  // nonzero allows printing
    uint8_t shape = 1;      // the pointer shape shown (1, 2 or 3 of PointerShapes)
    uint8_t key = magazine::kKeyNone;  // the key handled in this pass
    ShownView shown;                   // the displayed page's content area
    uint32_t movedScrolls = 0;         // scrolls drawn by moving rows (tests)
};
extern ViewerState Viewer;
void ResetViewer();

inline int16_t& TopLine = Viewer.topLine;

// Runs the viewer on the loaded article until the reader goes back. Entered
// with the drawing page displayed; returns with the pointer hidden (shape 1),
// the title areas cleared and the counter erased on both pages. The leave
// button ends the program instead.
void ViewArticle(uint8_t printable, uint8_t item, int16_t startLine);

// "Sor :  " last " / " lineCount "  (" percent "%)": numbers right-aligned in
// 4, 4 and 3 characters; last is the last line shown (0 when none is),
// percent rounded half away from zero, 100 for an article without lines.
std::string LineCounterText(int topLine, int lineCount);

// The whole viewer screen drawn afresh (on entry, after the settings screen):
// composed on the hidden page, then shown; the titles on both pages.
void DrawArticleScreen();
// A scroll: text, pictures, buttons and counter on the hidden page, then
// shown. A step of one line from the view the displayed page is known to
// hold copies fifteen rows of it and draws the one row that comes into view.
void ScrollRedraw();

// The parts of the screen (on the drawing page).
void DrawArticleView();  // text rows, then the pictures over them
void DrawLineCounter();
// The view told as the screen's text (vpc.h): short title, author, the lines
// shown, the counter, and the find prompt when one is open.
void TellArticleText(std::string_view prompt = {});
void DrawArticleTitles();
void SetViewerButtons();  // ButtonStates only; DrawButtons draws them
// From a sub-screen drawn by BeginPageChange (help, bookmarks) back to the
// article at the same line: composed on the hidden page, titles redrawn on
// the sub-screen's page, then shown.
void ReturnToArticle();

// The loaded article to LPT1: an empty line, the magazine's header line, the
// author and the short title at the two ends of 79 columns, two empty lines,
// the article's lines. Stops silently at the first line that fails.
void PrintArticle(uint8_t item);

}  // namespace bm14
