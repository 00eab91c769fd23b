// The terminal backend's picture: the machine's screen as character cells,
// and the escape sequences that bring a terminal from the last picture sent
// to the next one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vpc {

// What the terminal can show: 24-bit colour, the xterm 256, or the 16 ANSI colours.
enum class TerminalColours : uint8_t { Direct, Palette256, Palette16 };

struct TerminalCell {
    char32_t character = U' ';
    uint32_t foreground = 0, background = 0;  // 0xRRGGBB
    bool operator==(const TerminalCell&) const = default;
};

enum class TerminalCursorShape : uint8_t { Block, Underline };

struct TerminalPicture {
    int columns = 0, rows = 0;
    std::vector<TerminalCell> cells;  // row by row
    bool cursorShown = false;
    int cursorColumn = 0, cursorRow = 0;
    TerminalCursorShape cursorShape = TerminalCursorShape::Underline;
    // One cell drawn over the picture (the mouse driver's text pointer). The
    // painter moves it and restores what it covered on its own, so that the
    // rows under it still move by scrolling.
    bool overlayShown = false;
    int overlayColumn = 0, overlayRow = 0;
    TerminalCell overlay;
    TerminalCell& At(int column, int row) { return cells[size_t(row) * columns + column]; }
    const TerminalCell& At(int column, int row) const { return cells[size_t(row) * columns + column]; }
};

// The terminal cells a picture takes (0-based).
struct TerminalArea {
    int left = 0, top = 0, columns = 0, rows = 0;
};

// The pixel of the program's screen under terminal cell (column, row),
// 1-based as mouse reports count: in text mode the cell's own top left
// pixel of 640x400 (so the driver counts 8x8 per cell on its 640x200), in
// graphics modes the pixel under the cell's middle. width x height is the
// screen as HostPointerMoved counts it.
void TerminalPointerPixel(int column, int row, bool text, const TerminalArea& area, int width,
                          int height, int& x, int& y);

// Text mode as 80x25 cells: the characters in code page 437's Hungarian
// reading, the colours through the palette registers and the DAC, blinking
// characters hidden in the off phase, the mouse driver's text pointer, the
// cursor.
void BuildTextPicture(TerminalPicture& out);

// The nearest colour of the xterm 256 (16..255: the cube and the greys, whose
// values are fixed, unlike the first 16 that themes change).
int NearestColour256(uint32_t rgb);
uint32_t Colour256(int index);
// The nearest of the 16 VGA text colours (0 black, 1 blue, ... 15 white).
int NearestColour16(uint32_t rgb);
uint32_t Colour16(int index);

// How COLORTERM and TERM describe the terminal's colours.
TerminalColours DetectTerminalColours(const char* colorterm, const char* term);

// What the terminal does beyond the VT100's moves, scroll region and
// colours, as its terminfo entry says.
struct TerminalAbilities {
    bool backgroundErase = false;   // erasing fills with the current background (bce)
    bool scrollByCount = false;     // CSI n S and CSI n T scroll the region (indn, rin)
    bool insertDeleteLine = false;  // CSI n L and CSI n M (il, dl)
};
TerminalAbilities DetectTerminalAbilities(const char* term);

// Sends only what changed: cells that differ, moved blocks of rows by
// scrolling a region, the colour and cursor state when it changes.
class TerminalPainter {
public:
    void SetColours(TerminalColours colours) {
        colours_ = colours;
        nearestKey_.fill(0);
        Invalidate();
    }
    TerminalColours Colours() const { return colours_; }
    // A black background as the terminal's own (SGR 49), so that text left
    // on a light-themed terminal stands on its background, not on bars.
    void SetBlackAsDefault(bool on) {
        blackAsDefault_ = on;
        Invalidate();
    }
    void SetAbilities(const TerminalAbilities& abilities) { abilities_ = abilities; }
    // The terminal's size, which tells whether a row of the picture ends at
    // its right edge and a region at its bottom (0: not known).
    void SetScreenSize(int columns, int rows) { screenColumns_ = columns, screenRows_ = rows; }
    // The next Paint clears the terminal and draws everything.
    void Invalidate() { valid_ = false; }
    // Something else moved the cursor and set the colours.
    void ForgetCursor() { atColumn_ = atRow_ = -1, penForeground_ = penBackground_ = -1; }
    // Appends to out what turns the terminal into `picture` with its top
    // left cell at (left, top), 0-based.
    void Paint(const TerminalPicture& picture, int left, int top, std::string& out);

    // The colours of a cell as the terminal takes them (colour or palette index).
    void PenOf(const TerminalCell& cell, int& foreground, int& background) const;

private:
    struct Motion;
    void PlanMove(int column, int row, Motion& motion) const;  // picture coordinates
    void MoveTo(int column, int row, std::string& out);
    // Moves to (column, row) on the cursor's row by sending again the cells
    // in between, where that is shorter than a move; false when it is not.
    bool ResendUpTo(const TerminalPicture& picture, int column, int row, std::string& out);
    // Clears the rest of the row with one erase when it is one blank colour.
    bool EraseRest(const TerminalPicture& picture, int column, int row, std::string& out);
    void SetPen(const TerminalCell& cell, std::string& out);
    void HideCursor(std::string& out);
    bool Scroll(const TerminalPicture& picture, std::string& out);
    void SendScroll(int regionTop, int regionBottom, int shift, std::string& out);
    // Where old row `row` is after the last Scroll (-1: scrolled away).
    int MovedRow(int row) const;
    const TerminalCell& Wanted(const TerminalPicture& picture, size_t i) const {
        return int(i) == overlayAt_ ? picture.overlay : picture.cells[i];
    }

    int Nearest(uint32_t rgb) const;

    TerminalColours colours_ = TerminalColours::Direct;
    mutable std::array<uint32_t, 64> nearestKey_{};  // colour + 1, 0 empty
    mutable std::array<int, 64> nearestIndex_{};
    TerminalAbilities abilities_;
    bool blackAsDefault_ = false;
    int screenColumns_ = 0, screenRows_ = 0;
    bool valid_ = false;
    TerminalPicture shown_;
    std::vector<uint8_t> known_;  // cells of shown_ that the terminal really shows
    std::vector<uint8_t> oldKnown_, unchanged_;  // Scroll's rows, kept to spare allocations
    std::vector<uint8_t> settled_;  // rows Scroll found as the terminal shows them
    std::vector<uint64_t> newHashes_, oldHashes_;
    std::vector<uint8_t> candidates_;  // shifts worth trying, by shift + rows  // Scroll's rows, to compare few of them whole
    int scrollTop_ = 0, scrollBottom_ = -1, scrollShift_ = 0;  // the last Scroll's move
    int overlayAt_ = -1;     // the overlay's cell in the picture being painted
    int shownOverlay_ = -1;  // the cell of shown_ where the terminal shows the overlay
    TerminalCell shownUnder_;  // what the picture had under it
    int left_ = 0, top_ = 0;
    int penForeground_ = -1, penBackground_ = -1;  // colour or palette index; -1 unknown
    int atColumn_ = -1, atRow_ = -1;                // terminal cursor; -1 unknown
    bool cursorVisible_ = true;                      // as far as the terminal knows
    int cursorShape_ = -1;
};

// The OSC 52 sequence that puts `utf8` on the terminal's clipboard (base64,
// ended by ST).
std::string ClipboardSequence(const std::string& utf8);

}  // namespace vpc
