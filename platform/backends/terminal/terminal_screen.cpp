// The machine's screen as terminal cells, and the bytes that draw them.
#include "platform/backends/terminal/terminal_screen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "cp437/cp437.h"
#include "platform/machine.h"
#include "platform/render.h"

namespace vpc {

namespace {

constexpr int kColumns = 80, kRows = 25;
constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
// DOS colour numbers to ANSI's (which swap blue and red).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Distance(uint32_t a, uint32_t b) {
    int dr = int(a >> 16 & 255) - int(b >> 16 & 255);
    int dg = int(a >> 8 & 255) - int(b >> 8 & 255);
    int db = int(a & 255) - int(b & 255);
    return dr * dr + dg * dg + db * db;
}

int NearestCubeLevel(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
    }
    return best;
}

// Cells are three plain 32-bit fields: equal cells are equal bytes.
static_assert(sizeof(TerminalCell) == 12);
bool SameCells(const TerminalCell* a, const TerminalCell* b, int count) {
    return count == 0 || std::memcmp(a, b, sizeof(TerminalCell) * size_t(count)) == 0;
}

void AppendNumber(std::string& out, int value) {
    char text[12];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

}  // namespace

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

int NearestColour256(uint32_t rgb) {
    int r = NearestCubeLevel(int(rgb >> 16 & 255)), g = NearestCubeLevel(int(rgb >> 8 & 255)),
        b = NearestCubeLevel(int(rgb & 255));
    int cube = 16 + 36 * r + 6 * g + b;
    int average = (int(rgb >> 16 & 255) + int(rgb >> 8 & 255) + int(rgb & 255)) / 3;
    int grey = 232 + std::clamp((average - 3) / 10, 0, 23);
    return Distance(Colour256(grey), rgb) < Distance(Colour256(cube), rgb) ? grey : cube;
}

uint32_t Colour16(int index) {
    uint32_t level = (index & 8) ? 0x55 : 0;
    uint32_t r = level + ((index & 4) ? 0xAA : 0), g = level + ((index & 2) ? 0xAA : 0),
             b = level + ((index & 1) ? 0xAA : 0);
    if (index == 6) g = 0x55;  // brown
    return r << 16 | g << 8 | b;
}

int NearestColour16(uint32_t rgb) {
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        if (Distance(Colour16(i), rgb) < Distance(Colour16(best), rgb)) best = i;
    }
    return best;
}

TerminalColours DetectTerminalColours(const char* colorterm, const char* term) {
    if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return TerminalColours::Direct;
    }
    if (term && std::strstr(term, "256")) return TerminalColours::Palette256;
    return TerminalColours::Palette16;
}

void BuildTextPicture(TerminalPicture& out) {
    const Machine& m = TheMachine();
    const VideoState& v = m.video;
    out.columns = kColumns, out.rows = kRows;
    out.cells.resize(size_t(kColumns) * kRows);
    uint32_t colours[16];
    BuildTextColours(colours);
    for (uint32_t& c : colours) c &= 0xFFFFFF;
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
        bool shown = !(attribute & 0x80) || blinkOn;
        c.character = shown ? kReading[v.textColour[i * 2]] : U' ';
        c.foreground = colours[attribute & 0x0F];
        c.background = colours[(attribute >> 4) & 0x07];
    };
    for (int i = 0; i < kColumns * kRows; ++i) build(i, v.textColour[i * 2 + 1]);
    // The driver's text pointer: screen mask 77FFh, cursor mask 7700h.
    if (pointerRow >= 0) {
        const int i = pointerRow * kColumns + pointerColumn;
        build(i, uint8_t((v.textColour[i * 2 + 1] & 0x77) ^ 0x77));
    }
    int first = 0, last = 0;
    out.cursorShown = TextCursorShown(out.cursorColumn, out.cursorRow, first, last);
    // A cursor in the lower half of the cell is an underline, anything taller a block.
    out.cursorShape = first >= 8 ? TerminalCursorShape::Underline : TerminalCursorShape::Block;
}

void TerminalPointerPixel(int column, int row, bool text, const TerminalArea& area, int width,
                          int height, int& x, int& y) {
    if (text) {
        int c = std::clamp(column - 1 - area.left, 0, kColumns - 1);
        int r = std::clamp(row - 1 - area.top, 0, kRows - 1);
        x = c * 8, y = r * 16;
    } else {
        int columns = std::max(area.columns, 1), rows = std::max(area.rows, 1);
        double cx = (column - 1 - area.left) + 0.5, cy = (row - 1 - area.top) + 0.5;
        x = int(cx * width / columns), y = int(cy * height / rows);
    }
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
}

// ---------------------------------------------------------------- painter

void TerminalPainter::MoveTo(int column, int row, std::string& out) {
    if (column == atColumn_ && row == atRow_) return;
    out += "\x1b[";
    AppendNumber(out, top_ + row + 1);
    out += ';';
    AppendNumber(out, left_ + column + 1);
    out += 'H';
    atColumn_ = column, atRow_ = row;
}

void TerminalPainter::SetPen(const TerminalCell& cell, std::string& out) {
    int foreground, background;
    switch (colours_) {
    case TerminalColours::Direct:
        foreground = int(cell.foreground & 0xFFFFFF), background = int(cell.background & 0xFFFFFF);
        break;
    case TerminalColours::Palette256:
        foreground = NearestColour256(cell.foreground), background = NearestColour256(cell.background);
        break;
    default:
        foreground = NearestColour16(cell.foreground), background = NearestColour16(cell.background);
        break;
    }
    if (foreground == penForeground_ && background == penBackground_) return;
    out += "\x1b[";
    bool first = true;
    auto part = [&](bool ground, int value) {
        if (!first) out += ';';
        first = false;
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

// Rows that moved up or down together (an article's scroll step) move on the
// terminal too, by scrolling a region: a few bytes instead of every cell.
bool TerminalPainter::Scroll(const TerminalPicture& picture, std::string& out) {
    const int columns = picture.columns, rows = picture.rows;
    // An old row with a cell the terminal may not show never matches.
    oldKnown_.resize(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        auto first = known_.begin() + r * columns;
        oldKnown_[r] = std::find(first, first + columns, 0) == first + columns;
    }
    auto same = [&](int newRow, int oldRow) {
        if (!oldKnown_[oldRow]) return false;
        return SameCells(picture.cells.data() + size_t(newRow) * columns, shown_.cells.data() + size_t(oldRow) * columns,
                         columns);
    };
    unchanged_.resize(size_t(rows));
    for (int r = 0; r < rows; ++r) unchanged_[r] = same(r, r);
    // The best run of rows: new rows a..b equal old rows a+shift..b+shift.
    int bestGain = 1, bestShift = 0, bestFirst = 0, bestLast = 0;
    for (int shift = -4; shift <= 4; ++shift) {
        if (shift == 0) continue;
        int runFirst = -1, gain = 0;
        for (int r = 0; r <= rows; ++r) {
            int from = r + shift;
            bool match = r < rows && from >= 0 && from < rows && same(r, from);
            if (match) {
                if (runFirst < 0) runFirst = r, gain = 0;
                if (!unchanged_[r]) ++gain;
                continue;
            }
            if (runFirst >= 0 && gain > bestGain) {
                bestGain = gain, bestShift = shift, bestFirst = runFirst, bestLast = r - 1;
            }
            runFirst = -1;
        }
    }
    settled_ = unchanged_;
    if (bestShift == 0) return false;
    int count = std::abs(bestShift);
    // The region holds the rows that move and those they leave or enter.
    int regionTop = bestShift > 0 ? bestFirst : bestFirst + bestShift;
    int regionBottom = bestShift > 0 ? bestLast + bestShift : bestLast;
    HideCursor(out);
    out += "\x1b[0m";  // the rows that come in are blank in the default colours
    penForeground_ = penBackground_ = -1;
    out += "\x1b[";
    AppendNumber(out, top_ + regionTop + 1);
    out += ';';
    AppendNumber(out, top_ + regionBottom + 1);
    out += 'r';
    atColumn_ = atRow_ = -1;  // DECSTBM homes the cursor
    MoveTo(0, bestShift > 0 ? regionBottom : regionTop, out);
    for (int i = 0; i < count; ++i) out += bestShift > 0 ? "\x1b" "D" : "\x1b" "M";
    out += "\x1b[r";
    atColumn_ = atRow_ = -1;
    // What the terminal shows now: the rows moved within the region, those
    // that came in unknown.
    const int from = bestShift > 0 ? regionTop + count : regionTop, to = bestShift > 0 ? regionTop : regionTop + count;
    const int moving = regionBottom - regionTop + 1 - count;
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
    std::fill_n(known_.begin() + enter * columns, count * columns, 0);
    for (int r = regionTop; r <= regionBottom; ++r) settled_[r] = r >= bestFirst && r <= bestLast;
    return true;
}

void TerminalPainter::Paint(const TerminalPicture& picture, int left, int top, std::string& out) {
    const int columns = picture.columns, rows = picture.rows;
    const size_t count = size_t(columns) * rows;
    if (!valid_ || left != left_ || top != top_ || columns != shown_.columns || rows != shown_.rows) {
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
        Scroll(picture, out);
    }
    for (int row = 0; row < rows; ++row) {
        // Most rows are as they were (Scroll compared them): one comparison each at most.
        const size_t start = size_t(row) * columns;
        if (settled_[row]) continue;
        if (std::find(known_.begin() + start, known_.begin() + start + columns, 0) == known_.begin() + start + columns &&
            SameCells(picture.cells.data() + start, shown_.cells.data() + start, columns)) {
            continue;
        }
        for (int column = 0; column < columns; ++column) {
            size_t i = start + column;
            const TerminalCell& cell = picture.cells[i];
            if (known_[i] && shown_.cells[i] == cell) continue;
            HideCursor(out);
            MoveTo(column, row, out);
            SetPen(cell, out);
            cp437::AppendUtf8(out, cell.character);
            shown_.cells[i] = cell;
            known_[i] = 1;
            // The last column leaves the cursor waiting to wrap: place it again.
            atColumn_ = column + 1 < columns ? column + 1 : -1;
            if (atColumn_ < 0) atRow_ = -1;
        }
    }
    if (picture.cursorShown) {
        int shape = picture.cursorShape == TerminalCursorShape::Block ? 1 : 3;  // blinking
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

std::string ClipboardSequence(const std::string& utf8) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "\x1b]52;c;";
    for (size_t i = 0; i < utf8.size(); i += 3) {
        const size_t n = std::min<size_t>(3, utf8.size() - i);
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
