// The graphics modes in a terminal, drawn by libchafa: as Unicode symbols in
// cells, or as real pixels where the terminal has kitty graphics or sixels.
#pragma once

#include <string>

#include "platform/render.h"
#include "platform/backends/terminal/terminal_screen.h"

namespace vpc {

enum class TerminalPixels : uint8_t { Symbols, Sixels, Kitty };

// What the terminal says it can show, asked at start: the kitty graphics
// query, which a terminal without them ignores, then the primary device
// attributes, which every terminal answers (4 among them: sixels). The
// answers come in that order, so the second ends the wait.
class TerminalProbe {
public:
    static const char* Query();
    // Takes what the terminal sent; the bytes that are no part of an
    // answer (keys typed meanwhile) are appended to `rest`.
    void Feed(const char* bytes, size_t count, std::string& rest);
    // After the wait: what is held is no answer either.
    void Finish(std::string& rest);
    bool Answered() const { return answered_; }  // the device attributes came
    bool Kitty() const { return kitty_; }
    bool Sixels() const { return sixels_; }
    // The largest sixel picture the terminal takes, when it said (else 0).
    int SixelWidth() const { return sixelWidth_; }
    int SixelHeight() const { return sixelHeight_; }

private:
    std::string held_;  // an answer not yet complete
    bool answered_ = false, kitty_ = false, sixels_ = false;
    int sixelWidth_ = 0, sixelHeight_ = 0;
};

class TerminalGraphics {
public:
    TerminalGraphics();
    ~TerminalGraphics();
    TerminalGraphics(const TerminalGraphics&) = delete;
    TerminalGraphics& operator=(const TerminalGraphics&) = delete;

    // What the environment says the terminal can show (chafa's terminal database).
    static TerminalPixels Detect();
    // The environment where it names a protocol, else what the terminal answered.
    static TerminalPixels Choose(TerminalPixels environment, const TerminalProbe& probe);
    void SetPixels(TerminalPixels pixels) { pixels_ = pixels; }
    TerminalPixels Pixels() const { return pixels_; }
    // The size of a cell in pixels, when the terminal reports it (else 0).
    void SetCellSize(int width, int height);
    // The largest sixel picture the terminal takes (0: any).
    void SetSixelLimit(int width, int height) { limitWidth_ = width, limitHeight_ = height; }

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
    int limitWidth_ = 0, limitHeight_ = 0;
    struct Chafa;
    Chafa* chafa_;
};

}  // namespace vpc
