#include "textreader/viewer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "archive/article.h"
#include "magazine/bookmark.h"
#include "magazine/catalogue.h"
#include "magazine/find_prompt.h"
#include "magazine/keys.h"
#include "platform/vpc.h"
#include "textreader/cell_rows.h"
#include "textreader/fonts.h"
#include "textreader/mouse.h"
#include "textreader/picture.h"
#include "textreader/program.h"
#include "textreader/screen.h"
#include "textreader/state.h"

namespace bm14b {

using archive::Article;

namespace {

// Row 1 holds the title, so the text fills rows 2 to 24.
constexpr int kFirstTextRow = 2, kTextRows = 23, kStatusRow = 25;
constexpr uint8_t kArrowUp = 24, kArrowDown = 25, kLeftGuillemet = 174, kRightGuillemet = 175;

// The status line's fields, by column.
bool InHeldUp(int column) { return column >= 4 && column <= 9; }
bool InHeldDown(int column) { return column >= 16 && column <= 21; }
bool InClickUp(int column) { return column >= 28 && column <= 29; }
bool InClickDown(int column) { return column >= 34 && column <= 35; }
bool InBack(int column) { return column >= 40 && column <= 45; }
bool InPicture(int column) { return column >= 50 && column <= 54; }

// The bottom of TopLine's range; with 22 lines or fewer it is 1 or less.
int16_t LastTop() { return int16_t(Article.lineCount - 22); }

int16_t Clamp(int topLine) {
    topLine = std::min<int>(topLine, LastTop());
    return int16_t(std::max(topLine, 1));
}


// Each code's cell (character, attribute, in screen byte order), made again
// whenever the attributes of codes 0..255 differ from those it was made from;
// each making has its own generation.
struct CellTable {
    uint8_t attributes[256] = {};
    uint16_t cell[256] = {};
    uint32_t generation = 0;  // 0: never made
};

const CellTable& CurrentCells() {
    static CellTable table;
    if (table.generation == 0 || std::memcmp(table.attributes, AttributeTable.data(), 256) != 0) {
        std::memcpy(table.attributes, AttributeTable.data(), 256);
        // The cell's bytes in memory: the character, then its attribute.
        // As one expression per cell, so that the loop vectorises.
        constexpr bool kLittle = std::endian::native == std::endian::little;
        for (unsigned c = 0; c < 256; ++c) {
            const unsigned attribute = table.attributes[c];
            table.cell[c] = uint16_t(kLittle ? c | attribute << 8 : c << 8 | attribute);
        }
        ++table.generation;
    }
    return table;
}

// The rows of the loaded article as screen cells, each line made when it is
// first shown under the current cells, so a redraw copies ready rows.
struct PageRows {
    const archive::TextLine* first = nullptr;
    int16_t lineCount = 0;
    std::vector<uint16_t> cells;       // 80 per line
    std::vector<uint32_t> generation;  // per line: the cells it was made with
    uint16_t blank[kColumns] = {};     // BlankLine
    uint32_t blankGeneration = 0;
    // Where cells are made from the codes' groups: each line's groups.
    std::vector<uint8_t> groups;            // 80 per line
    std::vector<uint32_t> groupGeneration;  // per line: the groups' generation
    uint8_t blankGroups[kColumns] = {};
    uint32_t blankGroupGeneration = 0;
};
PageRows Rows;

// Needed around each load: a new article could have the same address and line count as the old
// one, and RowCells could not tell them apart.
void ForgetRows() { Rows = PageRows{}; }

void MakeRow(const archive::TextLine& line, const CellTable& table, uint16_t* row) {
    const size_t length = std::min<size_t>(line.text.length, kColumns);
    const uint8_t* text = reinterpret_cast<const uint8_t*>(line.text.chars);
    const uint16_t* cell = table.cell;
    // Four cells to a store; the blank's cell in a local, since a store to
    // the row could be one to the table as far as the compiler knows.
    size_t column = 0;
    for (; column + 4 <= length; column += 4) {
        const uint16_t four[4] = {cell[text[column]], cell[text[column + 1]], cell[text[column + 2]],
                                  cell[text[column + 3]]};
        std::memcpy(row + column, four, sizeof four);
    }
    for (; column < length; ++column) row[column] = cell[text[column]];
    const uint16_t blank = cell[uint8_t(' ')];
    std::fill(row + length, row + kColumns, blank);
}

// Rows kept for the loaded article, made anew when another one is loaded.
void FollowArticle() {
    if (Rows.first == Article.first && Rows.lineCount == Article.lineCount) return;
    ForgetRows();
    Rows.first = Article.first;
    Rows.lineCount = Article.lineCount;
}

// The article's groups kept, before RowGroups.
void KeepGroups() {
    FollowArticle();
    if (Rows.groupGeneration.empty() && Rows.lineCount > 0) {
        Rows.groups.resize(size_t(Rows.lineCount) * kColumns);
        Rows.groupGeneration.resize(size_t(Rows.lineCount));
    }
}

// The groups of row n's cells (n as for RowCells, `line` its line).
const uint8_t* RowGroups(int n, const archive::TextLine& line, const CellGroups& groups) {
    const bool inArticle = n >= 1 && n <= Rows.lineCount;
    uint8_t* row = inArticle ? Rows.groups.data() + size_t(n - 1) * kColumns : Rows.blankGroups;
    uint32_t& generation = inArticle ? Rows.groupGeneration[size_t(n - 1)] : Rows.blankGroupGeneration;
    if (generation != groups.generation) {
        MakeGroupRow(line, groups, row);
        generation = groups.generation;
    }
    return row;
}

// Row n of the article (1..lineCount) or, for any other n, BlankLine's.
const uint16_t* RowCells(int n, const CellTable& table) {
    FollowArticle();
    if (Rows.generation.empty() && Rows.lineCount > 0) {
        Rows.cells.resize(size_t(Rows.lineCount) * kColumns);
        Rows.generation.resize(size_t(Rows.lineCount));
    }
    const bool inArticle = n >= 1 && n <= Rows.lineCount;
    uint16_t* row = inArticle ? Rows.cells.data() + size_t(n - 1) * kColumns : Rows.blank;
    uint32_t& generation = inArticle ? Rows.generation[size_t(n - 1)] : Rows.blankGeneration;
    if (generation != table.generation) {
        MakeRow(inArticle ? *archive::ArticleLine(n) : BlankLine, table, row);
        generation = table.generation;
    }
    return row;
}

struct Viewer {
    std::string_view picture;
    std::string_view title;
    uint8_t itemIndex = 0;
    bool printable = false;
    int16_t topLine = 1;
    magazine::FindState find;

    bool HasPicture() const { return !picture.empty(); }

    void DrawMoved() {
        DrawTextPage(topLine);
        DrawPositionFields(topLine);
    }

    void DrawAll() {
        DrawViewerTitle(title);
        DrawStatusLine(HasPicture());
        DrawMoved();
    }

    void ShowPicture() {
        if (!HasPicture() || VgaMode != 1) return;
        if (MousePresent) MouseHide();
        // The second argument is the reverse of MonoMode: 1 for the colour scheme, 0 for the
        // monochrome one.
        ShowPictureVga(picture, uint8_t(1 - MonoMode));
        // Text mode is set anew after the picture, so the chosen font, the hidden cursor and the
        // whole screen with its title have to follow it.
        vpc::SetVideoMode(vpc::kModeText);
        if (VgaMode == 1 && FontNumber != 0) InstallTextFont();
        if (MousePresent) MouseShow();
        HideCursor();
        DrawAll();
    }

    void Print() {
        if (!printable) {
            // The bell, written at the top left corner, the cursor put back.
            vpc::ConsoleGotoXY(1, 1);
            vpc::ConsoleWrite("\a");
            vpc::ConsoleGotoXY(1, 1);
            return;
        }
        vpc::PrinterWriteLine("");
        vpc::PrinterWriteLine(PrintHeader(title));
        vpc::PrinterWriteLine("");
        vpc::PrinterWriteLine("");
        for (const archive::TextLine* line = Article.first; line; line = line->next) {
            if (!vpc::PrinterWriteLine(line->text.View())) break;
        }
        vpc::PrinterEndJob();
    }

    // One extended key: move, clamp, store a bookmark, redraw.
    void ExtendedKey(uint8_t scan) {
        int top = topLine;
        switch (scan) {
            case magazine::kScanHome: top = 1; break;
            case magazine::kScanUp: top -= 1; break;
            case magazine::kScanPgUp: top -= 20; break;
            case magazine::kScanEnd: top = LastTop(); break;
            case magazine::kScanDown: top += 1; break;
            case magazine::kScanPgDn: top += 20; break;
            default: break;
        }
        topLine = Clamp(top);
        if (const int slot = magazine::BookmarkSetSlot(scan)) Bookmarks[size_t(slot)] = {itemIndex, topLine};
        DrawMoved();
    }

    // The find prompt on the status line, in its colours.
    void DrawFindPrompt(std::string_view label, const std::string& answer, bool typing) {
        std::string row = " " + std::string(label) + answer + (typing ? "_" : "");
        row.resize(kColumns, ' ');
        ScreenWrite write;
        WriteWithAttribute(1, kStatusRow, row, AttributeTable[kEntryHeader]);
    }

    void CloseFindPrompt() {
        DrawStatusLine(HasPicture());
        DrawPositionFields(topLine);
    }

    // The next line holding `needle` brought into view; false when none does.
    bool FindNext(const std::string& needle) {
        const int hit = archive::FindArticleLine(needle, magazine::FindStart(find, topLine, kTextRows));
        if (hit == 0) return false;
        find.last = needle;
        find.hit = hit;
        topLine = Clamp(hit);
        return true;
    }

    // The prompt, until a find succeeds or Esc leaves it (the article stays
    // where it was). notFound: the answer was just looked for in vain.
    void Find(std::string answer, bool notFound) {
        for (;;) {
            DrawFindPrompt(notFound ? magazine::kFindNotFound : magazine::kFindPrompt, answer, !notFound);
            uint8_t key = vpc::ReadKey();
            if (key == magazine::kKeyExtended) {
                if (vpc::ReadKey() != magazine::kScanF3) continue;
                key = magazine::kKeyEnter;
            }
            notFound = false;
            const magazine::FindStep step = magazine::EditFindAnswer(answer, key);
            if (step == magazine::FindStep::Typing) continue;
            const std::string needle = answer.empty() ? find.last : answer;
            if (step == magazine::FindStep::Cancel || needle.empty()) {
                CloseFindPrompt();
                return;
            }
            if (FindNext(needle)) {
                CloseFindPrompt();
                DrawMoved();
                return;
            }
            answer = needle;
            notFound = true;
        }
    }

    void FindAgain() {
        if (find.last.empty()) {
            Find("", false);
        } else if (FindNext(find.last)) {
            DrawMoved();
        } else {
            Find(find.last, true);
        }
    }

    // One pass of the mouse; false when the reader leaves.
    bool Mouse() {
        if (MouseLeftDown() && MouseRow() == kStatusRow) {
            const int column = MouseColumn();
            if (InHeldUp(column) || InClickUp(column) || InHeldDown(column) || InClickDown(column)) {
                const bool up = InHeldUp(column) || InClickUp(column);
                topLine = Clamp(topLine + (up ? -1 : 1));
                DrawMoved();
                if (InClickUp(column) || InClickDown(column)) {
                    WaitLeftReleased();
                } else {
                    // Held, the six arrows move a line a frame: a rate a
                    // reader can follow and stop at on any machine.
                    vpc::WaitVerticalRetrace();
                }
            } else if (InBack(column)) {
                return false;
            } else if (InPicture(column) && HasPicture()) {
                // At the release: shown while held, the picture would end on
                // the held button at once and come again on every pass.
                WaitLeftReleased();
                ShowPicture();
            }
        }
        if (MouseRightDown()) {
            if (MouseRow() < kStatusRow) {
                WaitRightReleased();
                return false;
            }
            const int column = MouseColumn();
            if (InHeldUp(column) || InClickUp(column) || InHeldDown(column) || InClickDown(column)) {
                const bool up = InHeldUp(column) || InClickUp(column);
                topLine = up ? 1 : Clamp(LastTop());
                DrawMoved();
                WaitRightReleased();
            }
        }
        return true;
    }

    void Run(int32_t startLine) {
        topLine = int16_t(uint16_t(uint32_t(startLine) & 0xFFFF));
        if (topLine > Article.lineCount) topLine = Article.lineCount;
        DrawStatusLine(HasPicture());
        DrawMoved();
        for (;;) {
            if (vpc::KeyPressed()) {
                const uint8_t code = vpc::ReadKey();
                if (code == magazine::kKeyExtended) {
                    const uint8_t scan = vpc::ReadKey();
                    if (scan == magazine::kScanF3) {
                        FindAgain();
                    } else {
                        ExtendedKey(scan);
                    }
                } else if (code == magazine::kKeyFind || code == magazine::kKeyCtrlF) {
                    Find("", false);
                } else if (code == 'P' || code == 'p') {
                    Print();
                } else if (code == 'K' || code == 'k') {
                    ShowPicture();
                } else if (code == magazine::kKeyEscape) {
                    return;
                }
            }
            if (MousePresent && !Mouse()) return;
        }
    }
};

}  // namespace

namespace {

// A number right-aligned in `width` columns, keeping its rightmost characters.
void RightAlignedNumber(long value, char* out, int width) {
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic gives the smallest long a magnitude too.
    unsigned long magnitude = value < 0 ? 0ul - (unsigned long)value : (unsigned long)value;
    do {
        digits[sizeof digits - 1 - n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[sizeof digits - 1 - n++] = '-';
    const char* text = digits + sizeof digits - n;
    for (int i = 0; i < width; ++i) {
        // 12345 in four columns has n = 5, so from starts at 1 and 2345 remains. 42 starts at -2
        // and gets two spaces in front.
        const int from = n - width + i;
        out[i] = from >= 0 ? text[from] : ' ';
    }
}

long Percentage(int16_t topLine, int16_t lineCount) {
    if (topLine >= lineCount - 22) return 100;
    // Only a start line of 0 in an article of 23 lines gets here with nothing
    // to divide by; its page holds the whole article.
    if (lineCount == 23) return 100;
    return std::lround(double(topLine - 1) * 100.0 / double(lineCount - 23));
}

}  // namespace

std::string LineNumberField(int16_t topLine) {
    char field[4];
    RightAlignedNumber(topLine, field, 4);
    return std::string(field, 4);
}

std::string PercentageField(int16_t topLine, int16_t lineCount) {
    char field[3];
    RightAlignedNumber(Percentage(topLine, lineCount), field, 3);
    return std::string(field, 3);
}

std::string PrintHeader(std::string_view title) {
    // 79 characters, 16 of them text. A title of 20 cuts the banner to 60; one above 64 also cuts
    // into its words, and from 80 on the title stands alone.
    std::string banner = "Brindlemoor XIV." + std::string(63, ' ');
    if (title.size() < 80) banner.resize(std::min(banner.size(), 80 - title.size()));
    else banner.clear();
    return banner + std::string(title);
}

void DrawViewerTitle(std::string_view title) {
    ScreenWrite write;
    const uint8_t header = AttributeTable[kEntryHeader];
    std::string row = " Brindlemoor XIV.";
    row.resize(80, ' ');
    WriteWithAttribute(1, 1, row, header);
    // The title ends in column 79: ten characters start in column 70. From 79 characters on it
    // starts in column 1, and the writer cuts it after column 80.
    if (!title.empty()) WriteWithAttribute(int(80 - std::min<size_t>(title.size(), 79)), 1, title, header);
}

void DrawStatusLine(bool withPicture) {
    std::string row(80, ' ');
    // Replaces as many characters as it puts in, so the row stays 80 long. The columns used below
    // must agree with the In tests at the top, which turn a mouse column back into a field.
    auto put = [&row](int column, std::string_view text) { row.replace(size_t(column - 1), text.size(), text); };
    put(4, std::string(6, char(kArrowUp)));
    put(16, std::string(6, char(kArrowDown)));
    put(28, std::string(2, char(kArrowUp)));
    put(34, std::string(2, char(kArrowDown)));
    put(40, "Vissza");
    // Five characters, columns 50 to 54. Without a picture they stay blank and Mouse ignores a
    // click there.
    if (withPicture) put(50, std::string{char(kLeftGuillemet), 'K', char(0x82), 'p', char(kRightGuillemet)});
    put(59, "Sor:");
    put(78, "%");
    ScreenWrite write;
    WriteWithAttribute(1, kStatusRow, row, AttributeTable[kEntryHeader]);
}

void DrawPositionFields(int16_t topLine) {
    char line[4], percent[3];
    RightAlignedNumber(topLine, line, 4);
    RightAlignedNumber(Percentage(topLine, Article.lineCount), percent, 3);
    ScreenWrite write;
    const uint8_t header = AttributeTable[kEntryHeader];
    WriteWithAttribute(64, kStatusRow, std::string_view(line, 4), header);
    WriteWithAttribute(74, kStatusRow, std::string_view(percent, 3), header);
}

void DrawTextPage(int16_t topLine) {
    // The first line stepped on topLine - 1 times, staying on the last; then
    // the lines that follow, and BlankLine below the last.
    const int first = Article.first ? std::clamp<int>(topLine, 1, Article.lineCount) : 0;
    const CellPath path = BestCellPath();
    if (path != CellPath::Plain) {
        const archive::TextLine* lines[kTextRows];
        archive::ArticleLines(first, kTextRows, lines);
        for (const archive::TextLine*& line : lines) {
            if (!line) line = &BlankLine;
        }
        if (path == CellPath::Lookup) {
            // Made straight into the screen: as quick as copying ready rows.
            ScreenWrite write;
            MakeCellRows(lines, kTextRows, AttributeTable.data(), Cell(1, kFirstTextRow));
            return;
        }
        const CellGroups& groups = CurrentCellGroups(AttributeTable.data());
        if (groups.usable) {
            // The rows' groups stay as the colours change; the cells are made
            // from them straight into the screen.
            KeepGroups();
            const uint8_t* rowGroups[kTextRows];
            for (int row = 0; row < kTextRows; ++row) {
                rowGroups[row] = RowGroups(first == 0 ? 0 : first + row, *lines[row], groups);
            }
            ScreenWrite write;
            uint8_t* const page = Cell(1, kFirstTextRow);
            uint8_t* outs[kTextRows];
            for (int row = 0; row < kTextRows; ++row) outs[row] = page + 2 * kColumns * row;
            MakeGroupedCellRows(lines, rowGroups, kTextRows, groups, outs);
            return;
        }
    }
    const CellTable& table = CurrentCells();
    ScreenWrite write;
    uint8_t* out = Cell(1, kFirstTextRow);
    for (int row = 0; row < kTextRows; ++row, out += 2 * kColumns) {
        std::memcpy(out, RowCells(first == 0 ? 0 : first + row, table), 2 * kColumns);
    }
}

void ShowArticle(std::string_view fileKey, uint8_t itemIndex, bool printable, int32_t startLine) {
    Viewer viewer;
    viewer.picture = magazine::TextModePictureOf(fileKey);
    viewer.itemIndex = itemIndex;
    viewer.printable = printable;
    viewer.title = magazine::TextCatalogue[itemIndex <= magazine::kCatalogueSize ? itemIndex : 0].title.View();
    archive::LoadArticleText(fileKey, archive::TextReaderLoading);
    vpc::SetCopyText(archive::ArticleAsText());
    ForgetRows();
    {
        ScreenWrite write;
        vpc::ConsoleClear();
    }
    DrawViewerTitle(viewer.title);
    try {
        viewer.Run(startLine);
    } catch (...) {
        vpc::SetCopyText({});
        archive::FreeArticleText();
        ForgetRows();
        throw;
    }
    vpc::SetCopyText({});
    archive::FreeArticleText();
    ForgetRows();
}

}  // namespace bm14b
