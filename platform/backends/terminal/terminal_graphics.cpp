// The graphics modes through libchafa.
#include "platform/backends/terminal/terminal_graphics.h"

#include <chafa.h>

#include <algorithm>

extern char** environ;

namespace vpc {

struct TerminalGraphics::Chafa {
    ChafaTermInfo* term = nullptr;
    ChafaSymbolMap* symbols = nullptr;
    ChafaCanvas* canvas = nullptr;
    int columns = 0, rows = 0;
    TerminalPixels pixels = TerminalPixels::Symbols;
};

TerminalGraphics::TerminalGraphics() : chafa_(new Chafa) {
    chafa_->term = chafa_term_db_detect(chafa_term_db_get_default(), environ);
    chafa_->symbols = chafa_symbol_map_new();
    // Narrow block and border symbols: every terminal font has them.
    chafa_symbol_map_add_by_tags(
        chafa_->symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER | CHAFA_SYMBOL_TAG_SPACE));
    chafa_symbol_map_remove_by_tags(chafa_->symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_WIDE));
}

TerminalGraphics::~TerminalGraphics() {
    if (chafa_->canvas) chafa_canvas_unref(chafa_->canvas);
    chafa_symbol_map_unref(chafa_->symbols);
    chafa_term_info_unref(chafa_->term);
    delete chafa_;
}

TerminalPixels TerminalGraphics::Detect() {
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

void TerminalGraphics::SetCellSize(int width, int height) {
    cellWidth_ = width, cellHeight_ = height;
    if (chafa_->canvas) chafa_canvas_unref(chafa_->canvas);
    chafa_->canvas = nullptr;
}

TerminalArea TerminalGraphics::Fit(int columns, int rows) const {
    TerminalArea area;
    if (columns <= 0 || rows <= 0) return area;
    // Cells are about twice as tall as wide unless the terminal says otherwise.
    double ratio = cellWidth_ > 0 && cellHeight_ > 0 ? double(cellWidth_) / cellHeight_ : 0.5;
    // A 4:3 picture is 4/3 / ratio cells wide per cell of height.
    double perRow = 4.0 / 3.0 / ratio;
    int height = rows, width = int(rows * perRow + 0.5);
    if (width > columns) width = columns, height = std::max(1, int(columns / perRow + 0.5));
    area.columns = std::max(1, std::min(width, columns));
    area.rows = std::max(1, std::min(height, rows));
    area.left = (columns - area.columns) / 2, area.top = (rows - area.rows) / 2;
    return area;
}

namespace {

ChafaCanvas* MakeCanvas(int columns, int rows, TerminalPixels pixels, int cellWidth, int cellHeight,
                        ChafaSymbolMap* symbols) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(config, symbols);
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
    out.cells.assign(size_t(area.columns) * area.rows, TerminalCell{});
    out.cursorShown = false;
    if (frame.width <= 0 || frame.height <= 0 || area.columns <= 0 || area.rows <= 0) return;
    Chafa& c = *chafa_;
    if (!c.canvas || c.columns != area.columns || c.rows != area.rows || c.pixels != TerminalPixels::Symbols) {
        if (c.canvas) chafa_canvas_unref(c.canvas);
        c.canvas = MakeCanvas(area.columns, area.rows, TerminalPixels::Symbols, cellWidth_, cellHeight_, c.symbols);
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
            cell.foreground = uint32_t(foreground) & 0xFFFFFF;
            cell.background = uint32_t(background) & 0xFFFFFF;
        }
    }
}

void TerminalGraphics::DrawPixels(const Frame& frame, const TerminalArea& area, std::string& out) {
    if (frame.width <= 0 || frame.height <= 0 || area.columns <= 0 || area.rows <= 0) return;
    Chafa& c = *chafa_;
    if (!c.canvas || c.columns != area.columns || c.rows != area.rows || c.pixels != pixels_) {
        if (c.canvas) chafa_canvas_unref(c.canvas);
        c.canvas = MakeCanvas(area.columns, area.rows, pixels_, cellWidth_, cellHeight_, c.symbols);
        c.columns = area.columns, c.rows = area.rows, c.pixels = pixels_;
    }
    chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(frame.pixels.data()), frame.width,
                                 frame.height, frame.width * 4);
    GString* printed = chafa_canvas_print(c.canvas, c.term);
    out.append(printed->str, printed->len);
    g_string_free(printed, TRUE);
}

}  // namespace vpc
