// The machine's screen as terminal cells, and the bytes that draw them.
#include "platform/backends/terminal/terminal_screen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <unibilium.h>
}

#include "cp437/cp437.h"
#include "platform/machine.h"
#include "platform/render.h"

namespace vpc {

namespace {

// Turns the machine's text screen into a grid of coloured cells, and writes the escape sequences
// that take a terminal from the picture it shows to the next one. BuildTextPicture reads video
// memory into a TerminalPicture; Paint lets Scroll move rows that shifted together, then sends the
// cells that still differ. The painter keeps its own copy of the terminal's cells, cursor position
// and pen, with -1 or a zero in known_ for what it can't be sure of. The bytes it appends must
// therefore reach the terminal complete and in order, or that copy is wrong.
constexpr int kColumns = 80, kRows = 25;
// The levels of the 6x6x6 cube in the 256-colour palette. The first gap is 95 and the others 40,
// so the nearest level is searched for, not computed.
constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
// DOS colour numbers to ANSI's (which swap blue and red).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The squared distance in RGB. It is used just for comparing, so no root is taken; the largest
// value, 3 * 255 * 255 = 195075, fits an int easily.
int Distance(uint32_t a, uint32_t b) {
    int dr = int(a >> 16 & 255) - int(b >> 16 & 255);
    int dg = int(a >> 8 & 255) - int(b >> 8 & 255);
    int db = int(a & 255) - int(b & 255);
    return dr * dr + dg * dg + db * db;
}

// Returns the index of the level, 0 to 5, not the level itself. A tie keeps the lower one: 115 is
// 20 away from both 95 and 135 and gives index 1.
int NearestCubeLevel(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
    }
    return best;
}

// Cells are three plain 32-bit fields: equal cells are equal bytes.
static_assert(sizeof(TerminalCell) == 12);
// Without cells the pointers may be null, which memcmp must not be given even for a length of 0,
// so the count is tested first.
bool SameCells(const TerminalCell* a, const TerminalCell* b, int count) {
    return count == 0 || std::memcmp(a, b, sizeof(TerminalCell) * size_t(count)) == 0;
}

// Twelve characters hold any 32-bit int, sign included, so the conversion can't run out of room
// and its error is not looked at.
void AppendNumber(std::string& out, int value) {
    char text[12];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

}  // namespace

// kAnsiColour swaps pairs, so it is its own inverse and serves here to go from ANSI numbers to DOS
// ones. Above the first 16 comes the cube: 110 is 94 past its start, which is 2, 3, 4 in base six,
// so the colour is 135, 175, 215. From 232 on are the greys, 8 to 238 in steps of 10.
uint32_t Colour256(int index) {
    if (index < 16) return Colour16(index < 8 ? kAnsiColour[index] : 8 + kAnsiColour[index - 8]);
    if (index >= 232) {
        uint32_t level = uint32_t(8 + 10 * (index - 232));
        return level << 16 | level << 8 | level;
    }
    int i = index - 16;
    return uint32_t(kCubeLevels[i / 36]) << 16 | uint32_t(kCubeLevels[i / 6 % 6]) << 8 |
           kCubeLevels[i % 6];
}

// Picks the better of the nearest cube colour and the nearest grey; a tie goes to the cube. The
// first 16 entries are not considered, since terminals let the user redefine them. For 555555h the
// cube offers 59 (95 each, distance 300) and the ramp 240 (88 each, distance 27), so 240 is
// returned.
int NearestColour256(uint32_t rgb) {
    int r = NearestCubeLevel(int(rgb >> 16 & 255)), g = NearestCubeLevel(int(rgb >> 8 & 255)),
        b = NearestCubeLevel(int(rgb & 255));
    int cube = 16 + 36 * r + 6 * g + b;
    int average = (int(rgb >> 16 & 255) + int(rgb >> 8 & 255) + int(rgb & 255)) / 3;
    // Greys are 8 + 10n, so taking off 3 before the division rounds to the nearest step: 85 gives
    // 8, which is level 88. White would give 25 and is held at 23.
    int grey = 232 + std::clamp((average - 3) / 10, 0, 23);
    return Distance(Colour256(grey), rgb) < Distance(Colour256(cube), rgb) ? grey : cube;
}

// Bits 4, 2 and 1 add AAh to red, green and blue, and bit 8 adds 55h to all three: 7 is AAAAAAh, 8
// is 555555h, 15 is FFFFFFh. Colour 6 would come out as AAAA00h and is made AA5500h.
uint32_t Colour16(int index) {
    uint32_t level = (index & 8) ? 0x55 : 0;
    uint32_t r = level + ((index & 4) ? 0xAA : 0), g = level + ((index & 2) ? 0xAA : 0),
             b = level + ((index & 1) ? 0xAA : 0);
    if (index == 6) g = 0x55;  // brown
    return r << 16 | g << 8 | b;
}

// The result is a DOS colour number, not an ANSI one; SetPen translates it when it writes the
// sequence. A tie keeps the lower number.
int NearestColour16(uint32_t rgb) {
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        if (Distance(Colour16(i), rgb) < Distance(Colour16(best), rgb)) best = i;
    }
    return best;
}

// COLORTERM is asked first and must match exactly; TERM need just contain 256 somewhere. Either
// may be null, and with neither the answer is 16 colours.
TerminalColours DetectTerminalColours(const char* colorterm, const char* term) {
    if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return TerminalColours::Direct;
    }
    if (term && std::strstr(term, "256")) return TerminalColours::Palette256;
    return TerminalColours::Palette16;
}

// With no terminal name or no terminfo entry the abilities keep their defaults.
TerminalAbilities DetectTerminalAbilities(const char* term) {
    TerminalAbilities abilities;
    if (!term || !*term) return abilities;
    unibi_term* entry = unibi_from_term(term);
    if (!entry) return abilities;
    abilities.backgroundErase = unibi_get_bool(entry, unibi_back_color_erase) > 0;
    // Both directions are required, here and for inserting and deleting lines, because SendScroll
    // uses one flag for scrolling up and down.
    abilities.scrollByCount = unibi_get_str(entry, unibi_parm_index) && unibi_get_str(entry, unibi_parm_rindex);
    abilities.insertDeleteLine =
        unibi_get_str(entry, unibi_parm_insert_line) && unibi_get_str(entry, unibi_parm_delete_line);
    unibi_destroy(entry);
    return abilities;
}

void BuildTextPicture(TerminalPicture& out) {
    const Machine& m = TheMachine();
    const VideoState& v = m.video;
    out.columns = kColumns, out.rows = kRows;
    out.cells.resize(size_t(kColumns) * kRows);
    uint32_t colours[16];
    BuildTextColours(colours);
    // Anything above the 24 colour bits is cut off: cells are compared byte for byte, and two
    // equal colours must not differ by it.
    for (uint32_t& c : colours) c &= 0xFFFFFF;
    // Built on the first call and kept. Code 0 becomes a space, because a NUL character would take
    // up no cell on the terminal.
    static const auto kReading = [] {
        std::array<char32_t, 256> table;
        for (int code = 0; code < 256; ++code) table[code] = code ? cp437::HungarianReading(uint8_t(code)) : U' ';
        return table;
    }();
    const bool blinkOn = CharactersBlinkVisible(m.frameCount);
    int pointerColumn = -1, pointerRow = -1;
    TextPointerCell(pointerColumn, pointerRow);
    auto build = [&](int i, uint8_t attribute) {
        TerminalCell& c = out.cells[size_t(i)];
        // Bit 7 of the attribute is blinking, which is why the background has three bits and not
        // four. In the dark phase the character becomes a space and the background stays: 9Eh is
        // blinking yellow on blue.
        bool shown = !(attribute & 0x80) || blinkOn;
        c.character = shown ? kReading[v.textColour[i * 2]] : U' ';
        c.foreground = colours[attribute & 0x0F];
        c.background = colours[(attribute >> 4) & 0x07];
    };
    for (int i = 0; i < kColumns * kRows; ++i) build(i, v.textColour[i * 2 + 1]);
    // The driver's text pointer: screen mask 77FFh, cursor mask 7700h.
    out.overlayShown = pointerRow >= 0;
    // The cell under the pointer is built in place, copied out as the overlay and then put back.
    // So out.cells stays free of the pointer, and Scroll can match the row it is on. Attribute 07h
    // gives 07h ^ 77h = 70h, black on grey; the mask also clears the blink bit, so the character
    // under the pointer doesn't blink.
    if (out.overlayShown) {
        const int i = pointerRow * kColumns + pointerColumn;
        const TerminalCell under = out.cells[size_t(i)];
        build(i, uint8_t((v.textColour[i * 2 + 1] & 0x77) ^ 0x77));
        out.overlay = out.cells[size_t(i)];
        out.cells[size_t(i)] = under;
        out.overlayColumn = pointerColumn, out.overlayRow = pointerRow;
    }
    int first = 0, last = 0;
    out.cursorShown = TextCursorShown(out.cursorColumn, out.cursorRow, first, last);
    // A cursor in the lower half of the cell is an underline, anything taller a block.
    out.cursorShape = first >= 8 ? TerminalCursorShape::Underline : TerminalCursorShape::Block;
}

// Turns a 1-based terminal cell into a 0-based pixel, holding positions outside the area to its
// edge. Width and height must be at least 1, or the clamps at the end have no valid range.
void TerminalPointerPixel(int column, int row, bool text, const TerminalArea& area, int width,
                          int height, int& x, int& y) {
    if (text) {
        // Text mode gives the top left pixel of the 8x16 character, so the 80x25 cells span
        // 640x400.
        int c = std::clamp(column - 1 - area.left, 0, kColumns - 1);
        int r = std::clamp(row - 1 - area.top, 0, kRows - 1);
        x = c * 8, y = r * 16;
    } else {
        // Graphics aim at the middle of the cell. With an area of 80 columns, left 0 and a width
        // of 320, column 41 gives 40.5 * 320 / 80 = 162. An empty area counts as one cell, to
        // avoid a division by zero.
        int columns = std::max(area.columns, 1), rows = std::max(area.rows, 1);
        double cx = (column - 1 - area.left) + 0.5, cy = (row - 1 - area.top) + 0.5;
        x = int(cx * width / columns), y = int(cy * height / rows);
    }
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
}

// ---------------------------------------------------------------- painter

namespace {

int Digits(int value) { return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4; }

// A filter for comparing rows, from a sample of their cells: rows that
// differ mostly differ in many cells, and equal hashes are compared whole.
uint64_t RowHash(const TerminalCell* cells, int count) {
    // A row of 80 cells is read in steps of 5, 16 cells in all. A difference in the cells between
    // them leaves the hash equal, so a match must still be confirmed by SameCells.
    uint64_t hash = uint64_t(count);
    const int step = count > 16 ? count / 16 : 1;
    for (int i = 0; i < count; i += step) {
        hash = (hash ^ (uint64_t(cells[i].character) << 40 ^ uint64_t(cells[i].foreground) << 20 ^
                        cells[i].background)) *
               0x9E3779B97F4A7C15ull;
    }
    return hash;
}

}  // namespace

// A cursor motion: its bytes, at most a few dozen.
struct TerminalPainter::Motion {
    char bytes[40];
    int length = 0;
    void Add(char c) {
        if (length < int(sizeof bytes)) bytes[length++] = c;
    }
    void Add(const char* text) {
        while (*text) Add(*text++);
    }
    void Number(int value) {
        auto [end, error] = std::to_chars(bytes + length, bytes + sizeof bytes, value);
        length = int(end - bytes);
    }
    // CSI n final, n left out when it is 1.
    void Csi(int value, char final) {
        Add("\x1b[");
        if (value != 1) Number(value);
        Add(final);
    }
};

// The shortest way there: the absolute position, or a move from where the
// cursor is (line feeds, carriage return, backspace, relative and
// one-coordinate moves), as terminal programs do.
void TerminalPainter::PlanMove(int column, int row, Motion& motion) const {
    // From 0-based picture cells to the terminal's 1-based ones, which the absolute sequences
    // need. The relative moves below work from atRow_ and atColumn_, which count picture cells.
    const int terminalRow = top_ + row + 1, terminalColumn = left_ + column + 1;
    motion.length = 0;
    motion.Add("\x1b[");
    // Numbers equal to 1 are left out where the terminal assumes them: the top left corner is
    // ESC[H, row 5 column 1 is ESC[5H, row 1 column 10 is ESC[1;10H.
    if (terminalRow != 1 || terminalColumn != 1) motion.Number(terminalRow);
    if (terminalColumn != 1) motion.Add(';'), motion.Number(terminalColumn);
    motion.Add('H');
    // With the cursor's place unknown, the absolute sequence is the one that can be relied on.
    if (atColumn_ < 0 || atRow_ < 0) return;
    // Down by line feeds (the output is raw: no carriage return with them)
    // or CSI B, up by CSI A, or to the row by CSI d.
    Motion vertical, horizontal;
    const int down = row - atRow_, right = column - atColumn_;
    if (down > 0) {
        // A line feed costs one byte and CSI n B at least three, so up to 3 rows go by line feeds
        // and 4 or more by the sequence.
        if (down <= 3 + Digits(down) - 1) {
            for (int i = 0; i < down; ++i) vertical.Add('\n');
        } else {
            vertical.Csi(down, 'B');
        }
    } else if (down < 0) {
        vertical.Csi(-down, 'A');
    }
    // The absolute row wins when its number is shorter than the distance: from row 20 up to row 5,
    // ESC[5d is 4 bytes and ESC[15A is 5.
    if (down != 0 && 3 + Digits(terminalRow) < vertical.length) vertical.length = 0, vertical.Csi(terminalRow, 'd');
    if (right != 0) {
        Motion options[3];
        int count = 0;
        if (right > 0) {
            options[count++].Csi(right, 'C');
        } else if (right == -1) {
            options[count++].Add('\b');
        } else {
            options[count++].Csi(-right, 'D');
        }
        options[count++].Csi(terminalColumn, 'G');
        Motion& home = options[count++];
        // Carriage return goes to the terminal's first column, not the picture's. The way from
        // there is therefore counted with terminalColumn, which includes left_.
        home.Add('\r');
        if (terminalColumn > 1) home.Csi(terminalColumn - 1, 'C');
        horizontal = options[0];
        for (int i = 1; i < count; ++i) {
            if (options[i].length < horizontal.length) horizontal = options[i];
        }
    }
    // The vertical moves keep the column and the horizontal ones the row, so the two parts can be
    // chosen apart and joined. One row down and back to the terminal's first column is a line feed
    // and a carriage return, 2 bytes against at least 4 for the absolute form.
    if (vertical.length + horizontal.length < motion.length) {
        motion.length = 0;
        for (int i = 0; i < vertical.length; ++i) motion.Add(vertical.bytes[i]);
        for (int i = 0; i < horizontal.length; ++i) motion.Add(horizontal.bytes[i]);
    }
}

void TerminalPainter::MoveTo(int column, int row, std::string& out) {
    if (column == atColumn_ && row == atRow_) return;
    Motion motion;
    PlanMove(column, row, motion);
    out.append(motion.bytes, size_t(motion.length));
    atColumn_ = column, atRow_ = row;
}

// Crosses a short gap in a row by writing its unchanged cells again, when that takes fewer bytes
// than a move: two ASCII characters are 2 bytes, ESC[2C is 4. The cells must be known, already
// right and in the current pen. The text is gathered apart, so a refusal leaves `out` untouched.
bool TerminalPainter::ResendUpTo(const TerminalPicture& picture, int column, int row, std::string& out) {
    if (atRow_ != row || atColumn_ < 0 || atColumn_ >= column) return false;
    Motion motion;
    PlanMove(column, row, motion);
    const size_t start = size_t(row) * picture.columns;
    std::string again;
    for (int c = atColumn_; c < column; ++c) {
        const size_t i = start + size_t(c);
        const TerminalCell& cell = Wanted(picture, i);
        if (!known_[i] || !(shown_.cells[i] == cell)) return false;
        int foreground, background;
        PenOf(cell, foreground, background);
        if (foreground != penForeground_ || background != penBackground_) return false;
        cp437::AppendUtf8(again, cell.character);
        if (int(again.size()) >= motion.length) return false;
    }
    out += again;
    atColumn_ = column;
    return true;
}

// Clears the rest of a row with one CSI K if it is to be blank in a single colour. The sequence
// erases to the terminal's right edge, so the picture must end there, and the terminal must fill
// with the pen's background.
bool TerminalPainter::EraseRest(const TerminalPicture& picture, int column, int row, std::string& out) {
    const int columns = picture.columns;
    if (!abilities_.backgroundErase || left_ + columns != screenColumns_) return false;
    const size_t start = size_t(row) * columns;
    const TerminalCell& blank = Wanted(picture, start + size_t(column));
    if (blank.character != U' ') return false;
    int changed = 0;
    for (int c = column; c < columns; ++c) {
        const size_t i = start + size_t(c);
        const TerminalCell& cell = Wanted(picture, i);
        if (!(cell == blank)) return false;
        changed += !known_[i] || !(shown_.cells[i] == cell);
    }
    if (changed < 4) return false;  // CSI K costs three
    MoveTo(column, row, out);
    // The pen goes before the erase, which takes its background from it. CSI K leaves the cursor
    // where it is, so the position set by MoveTo still holds.
    SetPen(blank, out);
    out += "\x1b[K";
    for (int c = column; c < columns; ++c) {
        shown_.cells[start + size_t(c)] = blank;
        known_[start + size_t(c)] = 1;
    }
    return true;
}

// The pen is an RGB value with direct colours, else a palette index. Neither is negative, so a pen
// of -1 (unknown) matches no cell and is sent anew.
void TerminalPainter::PenOf(const TerminalCell& cell, int& foreground, int& background) const {
    switch (colours_) {
    case TerminalColours::Direct:
        foreground = int(cell.foreground & 0xFFFFFF), background = int(cell.background & 0xFFFFFF);
        break;
    default:
        foreground = Nearest(cell.foreground), background = Nearest(cell.background);
        break;
    }
}

// The nearest palette colour, remembered: a screen has few colours.
int TerminalPainter::Nearest(uint32_t rgb) const {
    rgb &= 0xFFFFFF;
    // The top 6 bits of the product choose one of 64 slots; a colour that falls on a taken slot
    // replaces it. The key is rgb + 1, so that black is not mistaken for a slot holding 0. The key
    // says nothing of colours_, so entries hold just while that stays the same.
    const size_t slot = size_t((uint64_t(rgb) * 0x9E3779B97F4A7C15ull) >> 58);
    if (nearestKey_[slot] != rgb + 1) {
        nearestKey_[slot] = rgb + 1;
        nearestIndex_[slot] = colours_ == TerminalColours::Palette256 ? NearestColour256(rgb) : NearestColour16(rgb);
    }
    return nearestIndex_[slot];
}

// Sends the parts of the pen that changed, in one sequence. kDefault stands for the terminal's own
// background and must differ from -1, the unknown pen, and from real colours.
void TerminalPainter::SetPen(const TerminalCell& cell, std::string& out) {
    constexpr int kDefault = -2;
    int foreground, background;
    PenOf(cell, foreground, background);
    if (blackAsDefault_ && (cell.background & 0xFFFFFF) == 0) background = kDefault;
    if (foreground == penForeground_ && background == penBackground_) return;
    out += "\x1b[";
    bool first = true;
    auto part = [&](bool ground, int value) {
        if (!first) out += ';';
        first = false;
        if (value == kDefault) {
            out += ground ? "49" : "39";
            return;
        }
        switch (colours_) {
        case TerminalColours::Direct:
            out += ground ? "48;2;" : "38;2;";
            AppendNumber(out, value >> 16 & 255);
            out += ';';
            AppendNumber(out, value >> 8 & 255);
            out += ';';
            AppendNumber(out, value & 255);
            break;
        case TerminalColours::Palette256:
            out += ground ? "48;5;" : "38;5;";
            AppendNumber(out, value);
            break;
        default:
            // Colours 0 to 7 count from 30 or 40, bright ones from 90 or 100. DOS yellow, 14, on
            // blue, 1, becomes 93;44.
            AppendNumber(out, (ground ? (value & 8 ? 100 : 40) : (value & 8 ? 90 : 30)) +
                                  kAnsiColour[value & 7]);
            break;
        }
    };
    if (foreground != penForeground_) part(false, foreground);
    if (background != penBackground_) part(true, background);
    out += 'm';
    penForeground_ = foreground, penBackground_ = background;
}

void TerminalPainter::HideCursor(std::string& out) {
    if (!cursorVisible_) return;
    out += "\x1b[?25l";
    cursorVisible_ = false;
}

// Tells where the last Scroll took a picture row. Rows outside the region stay, and -1 means
// scrolled out: with region 0 to 24 and a shift of 1, row 5 is now row 4 and row 0 is gone.
int TerminalPainter::MovedRow(int row) const {
    if (scrollShift_ == 0 || row < scrollTop_ || row > scrollBottom_) return row;
    const int moved = row - scrollShift_;
    return moved >= scrollTop_ && moved <= scrollBottom_ ? moved : -1;
}

// Scrolls rows regionTop..regionBottom (picture rows) by `shift`: up when
// positive. A region that reaches the terminal's bottom loses and gains
// rows by deleting and inserting lines; any other sets a scroll region and
// scrolls it, by a count where the terminal takes one.
void TerminalPainter::SendScroll(int regionTop, int regionBottom, int shift, std::string& out) {
    const int count = std::abs(shift);
    // Rows that come in are blank in the pen's background where the
    // terminal erases so: outside a picture as wide as the terminal that
    // shows, so they come in in the default colours.
    if (left_ != 0 || shown_.columns != screenColumns_) {
        out += "\x1b[m";
        penForeground_ = penBackground_ = -1;
    }
    const bool reachesBottom = screenRows_ > 0 && top_ + regionBottom == screenRows_ - 1;
    if (reachesBottom && abilities_.insertDeleteLine) {
        MoveTo(0, regionTop, out);
        Motion motion;
        motion.Csi(count, shift > 0 ? 'M' : 'L');
        out.append(motion.bytes, size_t(motion.length));
        // Where the cursor's column is after lines were deleted or inserted is not relied on, so
        // the next move is an absolute one.
        atColumn_ = atRow_ = -1;
        return;
    }
    const bool whole = top_ + regionTop == 0 && reachesBottom;
    if (!whole) {
        out += "\x1b[";
        AppendNumber(out, top_ + regionTop + 1);
        out += ';';
        AppendNumber(out, top_ + regionBottom + 1);
        out += 'r';
        atColumn_ = atRow_ = -1;  // DECSTBM homes the cursor
    }
    if (abilities_.scrollByCount) {
        Motion motion;
        motion.Csi(count, shift > 0 ? 'S' : 'T');
        out.append(motion.bytes, size_t(motion.length));
    } else {
        // ESC D scrolls up just when the cursor is on the region's last row, and ESC M down just
        // on its first; elsewhere they would merely move the cursor. Hence the move beforehand.
        MoveTo(0, shift > 0 ? regionBottom : regionTop, out);
        for (int i = 0; i < count; ++i) out += shift > 0 ? "\x1b" "D" : "\x1b" "M";
    }
    if (!whole) {
        // The scroll region must be opened to the full screen again, or later line feeds would
        // stop or scroll at its edge. This homes the cursor too.
        out += "\x1b[r";
        atColumn_ = atRow_ = -1;
    }
}

// Rows that moved up or down together (an article's scroll step, a page)
// move on the terminal too: a few bytes instead of every cell.
bool TerminalPainter::Scroll(const TerminalPicture& picture, std::string& out) {
    // Finds the one shift that saves most, sends it and brings shown_ and known_ in line with it.
    // It also fills settled_, by which Paint skips rows that are right, so it runs before the
    // cells are compared.
    const int columns = picture.columns, rows = picture.rows;
    scrollShift_ = 0;
    // An old row with a cell the terminal may not show never matches.
    oldKnown_.resize(size_t(rows));
    newHashes_.resize(size_t(rows));
    oldHashes_.resize(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        auto first = known_.begin() + r * columns;
        oldKnown_[r] = std::find(first, first + columns, 0) == first + columns;
        newHashes_[r] = RowHash(picture.cells.data() + size_t(r) * columns, columns);
        oldHashes_[r] = RowHash(shown_.cells.data() + size_t(r) * columns, columns);
    }
    auto same = [&](int newRow, int oldRow) {
        if (!oldKnown_[oldRow] || newHashes_[newRow] != oldHashes_[oldRow]) return false;
        return SameCells(picture.cells.data() + size_t(newRow) * columns, shown_.cells.data() + size_t(oldRow) * columns,
                         columns);
    };
    unchanged_.resize(size_t(rows));
    for (int r = 0; r < rows; ++r) unchanged_[r] = same(r, r);
    settled_ = unchanged_;
    // The best run of rows: new rows a..b equal old rows a+shift..b+shift,
    // counting the rows it makes right less those it spoils (rows that
    // were right and are scrolled in blank).
    int bestGain = 0, bestShift = 0, bestFirst = 0, bestLast = 0;
    // Only shifts that some changed row would gain by are tried.
    candidates_.assign(size_t(2 * rows), 0);
    // Matches by hash mark the shifts worth trying, which spares comparing rows for the others.
    // Shifts can be negative, so slots are offset by the row count: with 25 rows, a shift of 1 is
    // slot 26.
    for (int r = 0; r < rows; ++r) {
        if (unchanged_[r]) continue;
        for (int o = 0; o < rows; ++o) {
            if (o != r && oldKnown_[o] && newHashes_[r] == oldHashes_[o]) candidates_[size_t(o - r + rows)] = 1;
        }
    }
    for (int shift = -(rows - 1); shift <= rows - 1; ++shift) {
        if (shift == 0 || !candidates_[size_t(shift + rows)]) continue;
        int runFirst = -1, made = 0;
        // Goes one past the last row, where nothing matches, so that a run reaching the bottom is
        // closed and weighed like the others.
        for (int r = 0; r <= rows; ++r) {
            int from = r + shift;
            bool match = r < rows && from >= 0 && from < rows && same(r, from);
            if (match) {
                if (runFirst < 0) runFirst = r, made = 0;
                if (!unchanged_[r]) ++made;
                continue;
            }
            if (runFirst >= 0 && made > 0) {
                const int last = r - 1, count = std::abs(shift);
                // The rows that come in lie below the run when it moves up and above it when it
                // moves down. If 25 rows move up by one, new rows 0 to 23 match, and row 24 comes
                // in. If all 25 had changed, 24 are made right and none spoilt, a gain of 24.
                const int enterFirst = shift > 0 ? last + 1 : runFirst - count;
                int spoilt = 0;
                for (int e = enterFirst; e < enterFirst + count; ++e) spoilt += unchanged_[e];
                const int gain = made - spoilt;
                // Between equal gains the shorter shift wins. A run that spoils as many rows as it
                // makes right is not taken.
                if (gain > bestGain || (gain == bestGain && gain > 0 && count < std::abs(bestShift))) {
                    bestGain = gain, bestShift = shift, bestFirst = runFirst, bestLast = last;
                }
            }
            runFirst = -1;
        }
    }
    if (bestShift == 0) return false;
    const int count = std::abs(bestShift);
    // The region holds the rows that move and those they leave or enter.
    const int regionTop = bestShift > 0 ? bestFirst : bestFirst + bestShift;
    const int regionBottom = bestShift > 0 ? bestLast + bestShift : bestLast;
    HideCursor(out);
    // A region that reaches the terminal's bottom may be scrolled by
    // deleting lines there: the rows below the picture move too, and are blank.
    SendScroll(regionTop, regionBottom, bestShift, out);
    scrollTop_ = regionTop, scrollBottom_ = regionBottom, scrollShift_ = bestShift;
    // What the terminal shows now: the rows moved within the region, those
    // that came in unknown.
    const int from = bestShift > 0 ? regionTop + count : regionTop, to = bestShift > 0 ? regionTop : regionTop + count;
    const int moving = regionBottom - regionTop + 1 - count;
    // Source and target overlap, so the copy runs forwards when rows move up and backwards when
    // they move down; otherwise rows would be overwritten before they were read. With region 0 to
    // 24 and a shift of 1, 24 rows go from row 1 to row 0.
    auto move = [&](auto& cells) {
        auto first = cells.begin() + from * columns, last = first + moving * columns;
        if (to < from) {
            std::copy(first, last, cells.begin() + to * columns);
        } else {
            std::copy_backward(first, last, cells.begin() + (to + moving) * columns);
        }
    };
    move(shown_.cells);
    move(known_);
    const int enter = bestShift > 0 ? regionBottom - count + 1 : regionTop;
    // Rows that came in count as unknown, not as blank, so Paint sends all their cells.
    std::fill_n(known_.begin() + enter * columns, count * columns, 0);
    // Within the region the moved run is now right, and the rows that came in are not, even if
    // they were before. Rows outside keep their earlier result.
    for (int r = regionTop; r <= regionBottom; ++r) settled_[r] = r >= bestFirst && r <= bestLast;
    return true;
}

void TerminalPainter::Paint(const TerminalPicture& picture, int left, int top, std::string& out) {
    const int columns = picture.columns, rows = picture.rows;
    const size_t count = size_t(columns) * rows;
    overlayAt_ = picture.overlayShown && picture.overlayColumn >= 0 && picture.overlayColumn < columns &&
                         picture.overlayRow >= 0 && picture.overlayRow < rows
                     ? picture.overlayRow * columns + picture.overlayColumn
                     : -1;
    int oldOverlay = -1;  // where the terminal shows the last picture's overlay now
    if (!valid_ || left != left_ || top != top_ || columns != shown_.columns || rows != shown_.rows) {
        // The pen is reset before the screen is cleared, since some terminals erase in the current
        // background. After this nothing is taken as known, so cells meant to be blank are sent
        // too.
        out += "\x1b[0m\x1b[2J";
        valid_ = true;
        left_ = left, top_ = top;
        shown_.columns = columns, shown_.rows = rows;
        shown_.cells.assign(count, TerminalCell{});
        known_.assign(count, 0);
        penForeground_ = penBackground_ = -1;
        atColumn_ = atRow_ = -1;
        cursorShape_ = -1;
        cursorVisible_ = true;  // not known: hide it again
        settled_.assign(size_t(rows), 0);
    } else {
        // Rows are matched without the overlay, which then goes where its row went.
        TerminalCell overlayShown;
        if (shownOverlay_ >= 0) {
            overlayShown = shown_.cells[size_t(shownOverlay_)];
            shown_.cells[size_t(shownOverlay_)] = shownUnder_;
        }
        Scroll(picture, out);
        if (shownOverlay_ >= 0) {
            // The terminal moved the pointer's cell along with its row, so shown_ must hold it at
            // the new place for the loop below to repaint it. If the row was scrolled out, nothing
            // is left to repaint.
            const int row = MovedRow(shownOverlay_ / columns);
            if (row >= 0) {
                oldOverlay = row * columns + shownOverlay_ % columns;
                shown_.cells[size_t(oldOverlay)] = overlayShown;
            }
        }
    }
    shownOverlay_ = -1;
    const int oldOverlayRow = oldOverlay >= 0 ? oldOverlay / columns : -1;
    const int overlayRow = overlayAt_ >= 0 ? overlayAt_ / columns : -1;
    for (int row = 0; row < rows; ++row) {
        // Most rows are as they were (Scroll compared them): one comparison each at most.
        const size_t start = size_t(row) * columns;
        // settled_ was worked out without the overlay, so the row the pointer left and the one it
        // is on are compared cell by cell.
        const bool overlaid = row == oldOverlayRow || row == overlayRow;
        if (!overlaid) {
            if (settled_[row]) continue;
            if (std::find(known_.begin() + start, known_.begin() + start + columns, 0) ==
                    known_.begin() + start + columns &&
                SameCells(picture.cells.data() + start, shown_.cells.data() + start, columns)) {
                continue;
            }
        }
        for (int column = 0; column < columns; ++column) {
            size_t i = start + column;
            const TerminalCell& cell = Wanted(picture, i);
            if (known_[i] && shown_.cells[i] == cell) continue;
            HideCursor(out);
            // EraseRest finishes the row, so the loop leaves it. Otherwise the gap is crossed by
            // resending or by a move, and the pen is set after that, since ResendUpTo counts on
            // the old one.
            if (EraseRest(picture, column, row, out)) break;
            if (!ResendUpTo(picture, column, row, out)) MoveTo(column, row, out);
            SetPen(cell, out);
            cp437::AppendUtf8(out, cell.character);
            shown_.cells[i] = cell;
            known_[i] = 1;
            // The last column leaves the cursor waiting to wrap: place it again.
            atColumn_ = column + 1 < columns ? column + 1 : -1;
            if (atColumn_ < 0) atRow_ = -1;
        }
    }
    // The cell under the pointer is remembered, so that the next call can put it back before
    // matching rows.
    if (overlayAt_ >= 0) shownOverlay_ = overlayAt_, shownUnder_ = picture.cells[size_t(overlayAt_)];
    if (picture.cursorShown) {
        int shape = picture.cursorShape == TerminalCursorShape::Block ? 1 : 3;  // blinking
        // Drawing leaves the cursor after the last cell sent, so it is taken back to its place
        // even when the picture's cursor has not moved.
        bool move = !cursorVisible_ || picture.cursorColumn != shown_.cursorColumn ||
                    picture.cursorRow != shown_.cursorRow || atColumn_ != picture.cursorColumn ||
                    atRow_ != picture.cursorRow;
        if (move) MoveTo(picture.cursorColumn, picture.cursorRow, out);
        if (shape != cursorShape_) {
            out += "\x1b[";
            AppendNumber(out, shape);
            out += " q";
            cursorShape_ = shape;
        }
        // Shown last, when place and shape are right, so that it is not seen running over the
        // screen while cells are drawn.
        if (!cursorVisible_) {
            out += "\x1b[?25h";
            cursorVisible_ = true;
        }
    } else {
        HideCursor(out);
    }
    shown_.cursorShown = picture.cursorShown;
    shown_.cursorColumn = picture.cursorColumn, shown_.cursorRow = picture.cursorRow;
}

// Builds the OSC 52 sequence that asks the terminal to set its clipboard; the text goes in base64.
// Three bytes make four digits, and a shorter last group is filled up with =: "Hi" is 48h 69h and
// becomes SGk=.
std::string ClipboardSequence(const std::string& utf8) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "\x1b]52;c;";
    for (size_t i = 0; i < utf8.size(); i += 3) {
        const size_t n = std::min<size_t>(3, utf8.size() - i);
        // The cast to uint8_t comes first, because a char may be signed, and a byte from 80h up
        // would otherwise set the bits above its own.
        uint32_t v = uint32_t(uint8_t(utf8[i])) << 16;
        if (n > 1) v |= uint32_t(uint8_t(utf8[i + 1])) << 8;
        if (n > 2) v |= uint8_t(utf8[i + 2]);
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += n > 1 ? kDigits[v >> 6 & 63] : '=';
        out += n > 2 ? kDigits[v & 63] : '=';
    }
    out += "\x1b\\";
    return out;
}

}  // namespace vpc
