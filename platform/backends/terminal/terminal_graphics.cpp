// The graphics modes through libchafa.
#include "platform/backends/terminal/terminal_graphics.h"

#include <chafa.h>

#include <algorithm>
#include <string>
#include <vector>

// Finds out which picture format a terminal takes (kitty graphics, sixels or plain symbols) and
// turns frames into cells or escape sequences for it. Detect judges from the environment; the
// probe picks answers to its query out of the input stream and hands every other byte back, and
// Choose merges the two. Fit centres a 4:3 area in the window, and DrawCells or DrawPixels then
// render into it. Both share one cached canvas, rebuilt when its size or pixel mode no longer
// matches and dropped by SetCellSize.
extern char** environ;

namespace vpc {

// Owns one reference each to the terminal info, symbol map and canvas. The columns, rows and
// pixels describe the current canvas and mean nothing while canvas is null.
struct TerminalGraphics::Chafa {
    ChafaTermInfo* term = nullptr;
    ChafaSymbolMap* symbols = nullptr;
    ChafaCanvas* canvas = nullptr;
    int columns = 0, rows = 0;
    TerminalPixels pixels = TerminalPixels::Symbols;
};

TerminalGraphics::TerminalGraphics() : chafa_(new Chafa) {
    chafa_->term = chafa_term_db_detect(chafa_term_db_get_default(), environ);
    // A terminal that said it has sixels or kitty graphics when asked may
    // have none in the database: the standard sequences fill the gaps.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    chafa_term_info_supplement(chafa_->term, fallback);
    chafa_term_info_unref(fallback);
}

// The canvas and symbol map are still null if nothing was drawn, hence the checks; the terminal
// info exists from construction on.
TerminalGraphics::~TerminalGraphics() {
    if (chafa_->canvas) chafa_canvas_unref(chafa_->canvas);
    if (chafa_->symbols) chafa_symbol_map_unref(chafa_->symbols);
    chafa_term_info_unref(chafa_->term);
    delete chafa_;
}

TerminalPixels TerminalGraphics::Detect() {
    // Looks at a fresh database entry, not at chafa_->term: that one has been supplemented with
    // fallback sequences, so having a sequence there no longer shows that the terminal supports
    // it.
    ChafaTermInfo* term = chafa_term_db_detect(chafa_term_db_get_default(), environ);
    TerminalPixels pixels = TerminalPixels::Symbols;
    if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
        pixels = TerminalPixels::Kitty;
    } else if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
        pixels = TerminalPixels::Sixels;
    }
    chafa_term_info_unref(term);
    return pixels;
}

// A graphics mode found in the environment wins. Symbols there means only that nothing better was
// known, so the probe's answers decide, kitty before sixels.
TerminalPixels TerminalGraphics::Choose(TerminalPixels environment, const TerminalProbe& probe) {
    if (environment != TerminalPixels::Symbols) return environment;
    if (probe.Kitty()) return TerminalPixels::Kitty;
    if (probe.Sixels()) return TerminalPixels::Sixels;
    return TerminalPixels::Symbols;
}

// ---------------------------------------------------------------- probe

namespace {

// The id 31 must match the one sent by Query. The array's size counts the closing NUL, so the
// prefix is sizeof - 1 = 8 bytes long.
constexpr char kKittyAnswer[] = "\x1b_Gi=31;";

}  // namespace

const char* TerminalProbe::Query() {
    // A 1x1 picture queried, not shown (a=q), the largest sixel picture
    // (XTSMGRAPHICS), then the device attributes.
    return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;1S\x1b[c";
}

// Appends to rest whatever is not an answer, in its original order. An answer may be split over
// several calls: its unfinished start stays in held_ until more bytes come or Finish gives it up.
void TerminalProbe::Feed(const char* bytes, size_t count, std::string& rest) {
    held_.append(bytes, count);
    size_t at = 0;
    while (at < held_.size()) {
        if (held_[at] != '\x1b') {
            rest += held_[at++];
            continue;
        }
        // Comparing at most this many bytes lets a cut-off prefix match too.
        const size_t left = held_.size() - at;
        // An answer to the kitty query, up to its ST: OK or an error.
        if (held_.compare(at, std::min(left, sizeof kKittyAnswer - 1), kKittyAnswer, 0,
                          std::min(left, sizeof kKittyAnswer - 1)) == 0) {
            // Even a lone ESC at the end of the input waits here, so a press of the Escape key
            // reaches rest only with the next bytes or through Finish.
            if (left < sizeof kKittyAnswer - 1) break;  // the start of one
            const size_t end = held_.find("\x1b\\", at);
            if (end == std::string::npos) {
                if (left > 256) {  // no answer of ours is that long
                    // Releases just the ESC; the bytes after it then pass through the loop as
                    // ordinary input.
                    rest += held_[at++];
                    continue;
                }
                break;
            }
            const size_t message = at + sizeof kKittyAnswer - 1;
            if (held_.compare(message, end - message, "OK") == 0) kitty_ = true;
            at = end + 2;
            continue;
        }
        // The device attributes: CSI ? numbers c.
        if (left < 3) {
            // Only ESC [ can still match here, since a lone ESC was already held above.
            if (held_.compare(at, left, "\x1b[?", 0, left) == 0) break;
            rest += held_[at++];
            continue;
        }
        if (held_.compare(at, 3, "\x1b[?") == 0) {
            size_t end = at + 3;
            while (end < held_.size() && ((held_[end] >= '0' && held_[end] <= '9') || held_[end] == ';')) ++end;
            if (end == held_.size()) {
                if (end - at > 64) {  // no answer of ours is that long
                    rest += held_[at++];
                    continue;
                }
                break;
            }
            // Reads "2;0;800;480" as {2, 0, 800, 480}. An empty field between semicolons counts as
            // 0, and the cap of 1 << 20 at each digit keeps a long run of digits from overflowing
            // int.
            std::vector<int> numbers;
            for (size_t p = at + 3; p < end;) {
                size_t q = p;
                int value = 0;
                while (q < end && held_[q] != ';') value = std::min(value * 10 + (held_[q++] - '0'), 1 << 20);
                numbers.push_back(value);
                p = q + 1;
            }
            if (held_[end] == 'S' && numbers.size() >= 2 && numbers[0] == 2) {
                // The largest sixel picture: CSI ? 2 ; 0 (success) ; width ; height S.
                if (numbers[1] == 0 && numbers.size() == 4) sixelWidth_ = numbers[2], sixelHeight_ = numbers[3];
                // A refusal is swallowed as well, leaving the size limits as they were.
                at = end + 1;
                continue;
            }
            if (held_[end] != 'c') {  // another report: not ours
                rest += held_[at++];
                continue;
            }
            // The query asks for the attributes last, so a terminal that replies in order has sent
            // its other answers by now.
            answered_ = true;
            for (size_t p = at + 3; p < end;) {
                size_t q = p;
                while (q < end && held_[q] != ';') ++q;
                // Compares the whole field: "62;4;22" reports sixels, "62;14" does not.
                if (held_.compare(p, q - p, "4") == 0) sixels_ = true;
                p = q + 1;
            }
            at = end + 1;
            continue;
        }
        rest += held_[at++];
    }
    // Drops what was consumed or passed on, so held_ is empty or begins with the ESC of an
    // unfinished answer.
    held_.erase(0, at);
}

// To be called when no more answers are awaited, or held bytes the user typed would be lost.
void TerminalProbe::Finish(std::string& rest) {
    rest += held_;
    held_.clear();
}

void TerminalGraphics::SetCellSize(int width, int height) {
    cellWidth_ = width, cellHeight_ = height;
    // The cell size goes into a canvas when it is made, and the drawing methods don't compare it,
    // so the old canvas has to go.
    if (chafa_->canvas) chafa_canvas_unref(chafa_->canvas);
    chafa_->canvas = nullptr;
}

TerminalArea TerminalGraphics::Fit(int columns, int rows) const {
    TerminalArea area;
    // Must come before the clamps below, as std::clamp is undefined when its upper bound is less
    // than 1.
    if (columns <= 0 || rows <= 0) return area;
    // Cells are about twice as tall as wide unless the terminal says otherwise.
    double ratio = cellWidth_ > 0 && cellHeight_ > 0 ? double(cellWidth_) / cellHeight_ : 0.5;
    // A 4:3 picture is 4/3 / ratio cells wide per cell of height.
    double perRow = 4.0 / 3.0 / ratio;
    // A terminal that takes sixel pictures up to a size only (xterm as a
    // VT340: 800x480) is given one that fits.
    int usableColumns = columns, usableRows = rows;
    if (pixels_ == TerminalPixels::Sixels && limitWidth_ > 0 && limitHeight_ > 0 && cellWidth_ > 0 && cellHeight_ > 0) {
        // With 10x20 cells, a limit of 800x480 leaves 80 columns and 24 rows, even in a larger
        // window.
        usableColumns = std::clamp(limitWidth_ / cellWidth_, 1, columns);
        usableRows = std::clamp(limitHeight_ / cellHeight_, 1, rows);
    }
    // Tries full height first: 24 rows at a ratio of 0.5 give 24 * 2.67 = 64 columns. If only 40
    // are usable, the width becomes 40 and the height 15.
    int height = usableRows, width = int(usableRows * perRow + 0.5);
    if (width > usableColumns) width = usableColumns, height = std::max(1, int(usableColumns / perRow + 0.5));
    if (width > columns) width = columns, height = std::max(1, int(columns / perRow + 0.5));
    area.columns = std::max(1, std::min(width, columns));
    area.rows = std::max(1, std::min(height, rows));
    // Centres in the whole window, not in the usable part.
    area.left = (columns - area.columns) / 2, area.top = (rows - area.rows) / 2;
    return area;
}

namespace {

// The symbols a canvas draws with, made for the first picture: chafa's
// first symbol map sets up its glyph tables (0.4 ms), which a run in text
// mode never needs.
ChafaSymbolMap* Symbols(ChafaSymbolMap*& symbols) {
    // The reference parameter stores the new map with the caller, so later canvases reuse it.
    if (!symbols) {
        symbols = chafa_symbol_map_new();
        // Narrow block and border symbols: every terminal font has them.
        chafa_symbol_map_add_by_tags(
            symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER | CHAFA_SYMBOL_TAG_SPACE));
        // Has to follow the add, which may bring in wide symbols; each symbol must fill exactly
        // one cell.
        chafa_symbol_map_remove_by_tags(symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_WIDE));
    }
    return symbols;
}

// The caller owns the returned canvas and must unref it.
ChafaCanvas* MakeCanvas(int columns, int rows, TerminalPixels pixels, int cellWidth, int cellHeight,
                        ChafaSymbolMap* symbols) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(config, symbols);
    // Favours speed over the closest symbol match, on chafa's scale from 0 to 1.
    chafa_canvas_config_set_work_factor(config, 0.2f);
    if (cellWidth > 0 && cellHeight > 0) chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
    chafa_canvas_config_set_pixel_mode(config, pixels == TerminalPixels::Kitty    ? CHAFA_PIXEL_MODE_KITTY
                                               : pixels == TerminalPixels::Sixels ? CHAFA_PIXEL_MODE_SIXELS
                                                                                  : CHAFA_PIXEL_MODE_SYMBOLS);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    return canvas;
}

}  // namespace

void TerminalGraphics::DrawCells(const Frame& frame, const TerminalArea& area, TerminalPicture& out) {
    out.columns = area.columns, out.rows = area.rows;
    // Comes before the early return, so an empty frame yields blank cells and not the previous
    // picture.
    out.cells.assign(size_t(area.columns) * area.rows, TerminalCell{});
    out.cursorShown = false;
    if (frame.width <= 0 || frame.height <= 0 || area.columns <= 0 || area.rows <= 0) return;
    Chafa& c = *chafa_;
    // The canvas may be left over from DrawPixels in another mode, so the mode is compared along
    // with the size.
    if (!c.canvas || c.columns != area.columns || c.rows != area.rows || c.pixels != TerminalPixels::Symbols) {
        if (c.canvas) chafa_canvas_unref(c.canvas);
        c.canvas = MakeCanvas(area.columns, area.rows, TerminalPixels::Symbols, cellWidth_, cellHeight_,
                              Symbols(c.symbols));
        c.columns = area.columns, c.rows = area.rows, c.pixels = TerminalPixels::Symbols;
    }
    // 0xAARRGGBB in memory order is B, G, R, A on little-endian hosts.
    chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(frame.pixels.data()), frame.width,
                                 frame.height, frame.width * 4);
    for (int row = 0; row < area.rows; ++row) {
        for (int column = 0; column < area.columns; ++column) {
            gint foreground = 0, background = 0;
            chafa_canvas_get_colors_at(c.canvas, column, row, &foreground, &background);
            TerminalCell& cell = out.At(column, row);
            gunichar ch = chafa_canvas_get_char_at(c.canvas, column, row);
            cell.character = ch ? char32_t(ch) : U' ';
            // Chafa packs colours as 0xRRGGBB and gives -1 for transparent, which the mask turns
            // into 0xFFFFFF.
            cell.foreground = uint32_t(foreground) & 0xFFFFFF;
            cell.background = uint32_t(background) & 0xFFFFFF;
        }
    }
}

// Appends to out and moves no cursor: area.left and area.top are not used, so placing the picture
// is up to the caller.
void TerminalGraphics::DrawPixels(const Frame& frame, const TerminalArea& area, std::string& out) {
    if (frame.width <= 0 || frame.height <= 0 || area.columns <= 0 || area.rows <= 0) return;
    Chafa& c = *chafa_;
    if (!c.canvas || c.columns != area.columns || c.rows != area.rows || c.pixels != pixels_) {
        if (c.canvas) chafa_canvas_unref(c.canvas);
        c.canvas = MakeCanvas(area.columns, area.rows, pixels_, cellWidth_, cellHeight_, Symbols(c.symbols));
        c.columns = area.columns, c.rows = area.rows, c.pixels = pixels_;
    }
    // Rows are read without padding, so frame.pixels must hold width * height 32-bit values.
    chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(frame.pixels.data()), frame.width,
                                 frame.height, frame.width * 4);
    // Uses the supplemented terminal info, so sequences the database lacks are still there to
    // print with. The returned string belongs to this method, which frees it.
    GString* printed = chafa_canvas_print(c.canvas, c.term);
    out.append(printed->str, printed->len);
    g_string_free(printed, TRUE);
}

}  // namespace vpc
