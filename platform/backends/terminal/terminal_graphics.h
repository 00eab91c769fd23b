// The graphics modes in a terminal, drawn by libchafa: as Unicode symbols in
// cells, or as real pixels where the terminal has kitty graphics or sixels.
#pragma once

#include <string>

#include "platform/render.h"
#include "platform/backends/terminal/terminal_screen.h"

namespace vpc {

enum class TerminalPixels : uint8_t { Symbols, Sixels, Kitty };

class TerminalGraphics {
public:
    TerminalGraphics();
    ~TerminalGraphics();
    TerminalGraphics(const TerminalGraphics&) = delete;
    TerminalGraphics& operator=(const TerminalGraphics&) = delete;

    // What the environment says the terminal can show (chafa's terminal database).
    static TerminalPixels Detect();
    void SetPixels(TerminalPixels pixels) { pixels_ = pixels; }
    TerminalPixels Pixels() const { return pixels_; }
    // The size of a cell in pixels, when the terminal reports it (else 0).
    void SetCellSize(int width, int height);

    // The largest 4:3 area of a terminal of columns x rows, centred (a CRT
    // showed every mode on a 4:3 screen).
    TerminalArea Fit(int columns, int rows) const;
    // Symbols: the frame as area.columns x area.rows cells.
    void DrawCells(const Frame& frame, const TerminalArea& area, TerminalPicture& out);
    // Pixels: the escape sequence that shows the frame at the area.
    void DrawPixels(const Frame& frame, const TerminalArea& area, std::string& out);

private:
    TerminalPixels pixels_ = TerminalPixels::Symbols;
    int cellWidth_ = 0, cellHeight_ = 0;
    struct Chafa;
    Chafa* chafa_;
};

}  // namespace vpc
