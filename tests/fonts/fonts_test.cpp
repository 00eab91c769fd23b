// The `font` member kind: glyph sheets compiled into 4096-byte font files,
// and the issue's six real fonts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/fontsheet/fontsheet.h"
#include "platform/machine.h"

namespace {

using Font = std::vector<uint8_t>;

// Multiplying by the odd number 7 gives the 256 codes different bytes in a given row, and steps of
// 13 keep a glyph's 16 rows apart, so a misplaced glyph or row shows up in a comparison. The sum
// wraps at 256: code 0x41, row 2 gives 455 + 26 = 481, stored as 0xE1.
uint8_t PatternRow(int code, int row) { return static_cast<uint8_t>(code * 7 + row * 13); }

// Bit 7 is written first, as the leftmost pixel, so 0xE1 becomes "###....#".
std::string RowText(uint8_t bits) {
    std::string row;
    for (int j = 0; j < 8; ++j) row += (bits & (0x80 >> j)) ? '#' : '.';
    return row;
}

// A valid sheet: one comment line, then glyph k's header on line 2 + 17k and
// its row r on line 3 + 17k + r.
std::string PatternSheet() {
    std::string text = "; test sheet\n";
    for (int code = 0; code < 256; ++code) {
        char header[32];
        std::snprintf(header, sizeof header, "glyph %02X\n", code);
        text += header;
        for (int row = 0; row < 16; ++row) text += RowText(PatternRow(code, row)) + "\n";
    }
    return text;
}

size_t HeaderLine(int code) { return 2 + 17 * static_cast<size_t>(code); }
size_t RowLine(int code, int row) { return HeaderLine(code) + 1 + static_cast<size_t>(row); }

// Replaces the whole text of 1-based line n.
std::string WithLine(std::string text, size_t n, const std::string& replacement) {
    // Skipping n - 1 newlines lands on the start of line n. The line's own newline stays, so the
    // numbers of later lines hold and edits can be chained. Line n must exist, because a failed
    // find plus 1 wraps to 0 and restarts at the top.
    size_t start = 0;
    for (size_t i = 1; i < n; ++i) start = text.find('\n', start) + 1;
    size_t end = text.find('\n', start);
    return text.replace(start, end - start, replacement);
}

// Removes count lines starting at 1-based line n together with their newlines, so every later line
// moves up by count. The expected positions in the rejection cases allow for that shift.
std::string WithoutLines(std::string text, size_t n, size_t count) {
    size_t start = 0;
    for (size_t i = 1; i < n; ++i) start = text.find('\n', start) + 1;
    size_t end = start;
    for (size_t i = 0; i < count; ++i) end = text.find('\n', end) + 1;
    return text.erase(start, end - start);
}

TEST(FontSheet, CompilesEveryRowIntoItsByte) {
    Font member;
    std::string error;
    ASSERT_TRUE(fontsheet::CompileText(PatternSheet(), "t.txt", member, error)) << error;
    ASSERT_EQ(member.size(), 4096u);
    // Glyphs lie in code order, 16 bytes each, top row first. The ASSERT stops at the first wrong
    // byte instead of reporting up to 4096 of them.
    for (int code = 0; code < 256; ++code)
        for (int row = 0; row < 16; ++row)
            ASSERT_EQ(member[16 * code + row], PatternRow(code, row)) << code << " " << row;
}

TEST(FontSheet, LeftmostPixelIsBit7AndLastGlyphEndsTheFile) {
    // Glyph FF starts at 16 * 255 = 4080, so its rows 0 and 15 are bytes 4080 and 4095, the last
    // of the file. One inked pixel at either end of a row fixes the bit order, which a symmetric
    // row would not.
    std::string text = WithLine(PatternSheet(), RowLine(0xFF, 0), "#.......");
    text = WithLine(text, RowLine(0xFF, 15), ".......#");
    Font member;
    std::string error;
    ASSERT_TRUE(fontsheet::CompileText(text, "t.txt", member, error)) << error;
    EXPECT_EQ(member[4080], 0x80);
    EXPECT_EQ(member[4095], 0x01);
}

TEST(FontSheet, AcceptsAnyOrderLabelsCommentsAndCarriageReturns) {
    // Glyphs written from FF down to 00, with labels, blank lines and CRLF ends.
    std::string text = "; reversed\r\n\r\n";
    for (int code = 255; code >= 0; --code) {
        char header[48];
        // The header puts a tab after the keyword and uses lower-case hex, a label with non-ASCII
        // bytes and a trailing comment. The rows below end in two spaces and CRLF, while the lines
        // between glyphs end in a bare LF, so both line ends occur in one sheet.
        std::snprintf(header, sizeof header, "glyph\t%02x   label \xC3\xA9 ; x\r\n", code);
        text += header;
        for (int row = 0; row < 16; ++row) text += RowText(PatternRow(code, row)) + "  \r\n";
        text += "\n; between glyphs\n";
    }
    Font member, expected;
    std::string error;
    // The ordinary sheet compiled from the same pattern is the reference: equality shows that a
    // glyph's place comes from its code and not from its position in the text.
    ASSERT_TRUE(fontsheet::CompileText(PatternSheet(), "a", expected, error)) << error;
    ASSERT_TRUE(fontsheet::CompileText(text, "b", member, error)) << error;
    EXPECT_EQ(member, expected);
}

TEST(FontSheet, RejectsBadSheetsNamingFileLineAndColumn) {
    const std::string good = PatternSheet();
    struct Case {
        const char* what;
        std::string text;
        std::string location;  // "line:column"
        std::string message;
    };
    auto at = [](size_t line, size_t column) {
        return std::to_string(line) + ":" + std::to_string(column);
    };
    // This is the last line of the unedited sheet, 4353. Cases that delete lines subtract the
    // number deleted.
    const size_t lastLine = RowLine(0xFF, 15);
    // Each case spoils a good sheet in one place. Errors found only at the end point at the last
    // line left: without glyph 41 that is 4353 - 17 = 4336. A short row is reported one past its
    // last pixel (column 8 for seven), a long one at its first extra pixel, and a bad code at
    // column 7, just after "glyph ". With a row of glyph 30 deleted, the header of glyph 31 moves
    // up one line and is where the shortage is noticed.
    const Case cases[] = {
        {"missing glyph", WithoutLines(good, HeaderLine(0x41), 17), at(lastLine - 17, 1),
         "glyph 41 missing"},
        {"short row", WithLine(good, RowLine(0x10, 3), "#######"), at(RowLine(0x10, 3), 8),
         "7 pixels, expected 8"},
        {"long row", WithLine(good, RowLine(0x10, 3), "#########"), at(RowLine(0x10, 3), 9),
         "9 pixels, expected 8"},
        {"bad character", WithLine(good, RowLine(0x20, 5), "..#x...."), at(RowLine(0x20, 5), 4),
         "unexpected 'x'"},
        {"space inside a row", WithLine(good, RowLine(0x20, 5), "... ...."),
         at(RowLine(0x20, 5), 4), "unexpected ' '"},
        {"duplicate code", WithLine(good, HeaderLine(0x42), "glyph 41"), at(HeaderLine(0x42), 7),
         "glyph 41 defined twice (first on line " + std::to_string(HeaderLine(0x41))},
        {"bad code", WithLine(good, HeaderLine(0x42), "glyph 4G"), at(HeaderLine(0x42), 7),
         "two hex digits"},
        {"three-digit code", WithLine(good, HeaderLine(0x42), "glyph 420"),
         at(HeaderLine(0x42), 7), "two hex digits"},
        {"too few rows", WithoutLines(good, RowLine(0x30, 15), 1), at(HeaderLine(0x31) - 1, 1),
         "glyph 30 (line " + std::to_string(HeaderLine(0x30)) + ") has 15 rows, expected 16"},
        {"too few rows at the end", WithoutLines(good, RowLine(0xFF, 15), 1), at(lastLine - 1, 1),
         "glyph FF"},
        {"too many rows", WithLine(good, HeaderLine(0x31), "........"), at(HeaderLine(0x31), 1),
         "glyph 30 has more than 16 rows"},
        {"row before any glyph", "........\n" + good, at(1, 1), "before the first"},
        {"empty file", "", at(1, 1), "glyph 00 missing (0 of 256"},
    };
    for (const Case& c : cases) {
        Font member;
        std::string error;
        EXPECT_FALSE(fontsheet::CompileText(c.text, "dir/BAD.txt", member, error)) << c.what;
        // Calling rfind from position 0 and expecting 0 is a starts-with test. The closing ": "
        // keeps column 1 from matching column 12.
        EXPECT_EQ(error.rfind("dir/BAD.txt:" + c.location + ": ", 0), 0u) << c.what << ": " << error;
        // The message only has to occur somewhere in the error, so the cases hold just the telling
        // part of the wording.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(FontSheet, CompileFontSheetReadsTheFileAndReportsAMissingOne) {
    const std::string path = std::string(BM14_BIN_DIR) + "/fonts_test_sheet.txt";
    std::ofstream(path, std::ios::binary) << WithLine(PatternSheet(), RowLine(7, 2), "..##..");
    Font member;
    std::string error;
    EXPECT_FALSE(CompileFontSheet(path, member, error));
    EXPECT_EQ(error.rfind(path + ":" + std::to_string(RowLine(7, 2)) + ":7: ", 0), 0u) << error;

    // The same path, member and error are used again, so a successful compile must also work after
    // a failed one.
    std::ofstream(path, std::ios::binary) << PatternSheet();
    EXPECT_TRUE(CompileFontSheet(path, member, error)) << error;
    EXPECT_EQ(member.size(), 4096u);
    // Removing the sheet cleans up and also sets up the last check, where the path no longer
    // exists and the error has to name it.
    std::remove(path.c_str());

    EXPECT_FALSE(CompileFontSheet(path, member, error));
    EXPECT_NE(error.find(path), std::string::npos);
}

// The issue's fonts.

Font LoadIssueFont(int n) {
    // A function that returns a value cannot use the ASSERT macros, so failures are recorded with
    // EXPECT and the code runs on.
    Font member;
    std::string error;
    std::string path = std::string(BM14_SOURCE_DIR) + "/issue/fonts/BMCHARS" + std::to_string(n) + ".txt";
    EXPECT_TRUE(CompileFontSheet(path, member, error)) << error;
    EXPECT_EQ(member.size(), 4096u);
    // After a failed load this pads the font with zeros, so that the callers' indexing up to byte
    // 4095 stays in range.
    member.resize(4096);
    return member;
}

std::array<uint8_t, 16> GlyphOf(const Font& font, int code) {
    std::array<uint8_t, 16> glyph{};
    for (int r = 0; r < 16; ++r) glyph[r] = font[16 * code + r];
    return glyph;
}

// Counts the set pixels of a glyph, from 0 for a blank one to 128 for a full cell.
int InkOf(const Font& font, int code) {
    int count = 0;
    for (int r = 0; r < 16; ++r) count += __builtin_popcount(font[16 * code + r]);
    return count;
}

// The parameter is the number n in the name BMCHARSn.txt, so each TEST_P below runs once for every
// font.
class IssueFont : public ::testing::TestWithParam<int> {};

TEST_P(IssueFont, EveryShownCodeHasAGlyph) {
    Font font = LoadIssueFont(GetParam());
    EXPECT_EQ(InkOf(font, 0x00), 0);
    EXPECT_EQ(InkOf(font, 0x20), 0);
    // The loop ends at FE, so code FF may be blank or not. Codes 00 and 20 were required to be
    // blank above.
    for (int code = 1; code < 0xFF; ++code)
        if (code != 0x20) {
            EXPECT_GT(InkOf(font, code), 0) << std::hex << code;
        }
}

TEST_P(IssueFont, HungarianLettersAreMarkedAndDistinct) {
    Font font = LoadIssueFont(GetParam());
    // accented letter, its base letter
    const int pairs[][2] = {{0xA0, 'a'}, {0x82, 'e'}, {0xA1, 'i'}, {0xA2, 'o'}, {0x94, 'o'},
                            {0x93, 'o'}, {0xA3, 'u'}, {0x81, 'u'}, {0x96, 'u'}, {0x90, 'E'},
                            {0x99, 'O'}, {0x9A, 'U'}};
    for (const auto& pair : pairs) {
        auto accented = GlyphOf(font, pair[0]), base = GlyphOf(font, pair[1]);
        EXPECT_NE(accented, base) << std::hex << pair[0];
        // The mark adds ink where the base letter has none (í's acute may take the dot's place).
        int added = 0, changed = 0;
        for (int r = 0; r < 16; ++r) {
            // Counts pixels set in the accented glyph but not in the base: rows 0x18 against 0x10
            // add one. The XOR below also counts pixels that were removed.
            added += __builtin_popcount(accented[r] & ~base[r] & 0xFF);
            changed += __builtin_popcount(accented[r] ^ base[r]);
        }
        // One added pixel is enough here, but two must differ overall. A dot moved by one pixel
        // meets both limits, with one pixel gained and one lost.
        EXPECT_GE(added, 1) << std::hex << pair[0];
        EXPECT_GE(changed, 2) << std::hex << pair[0];
    }
    // ó ö ô and ú ü û must tell apart from each other.
    for (const auto& group : {std::array{0xA2, 0x94, 0x93}, std::array{0xA3, 0x81, 0x96}}) {
        // Three comparisons cover all the pairs of a group, since two letters that both differ
        // from a third could still equal each other.
        EXPECT_NE(GlyphOf(font, group[0]), GlyphOf(font, group[1]));
        EXPECT_NE(GlyphOf(font, group[0]), GlyphOf(font, group[2]));
        EXPECT_NE(GlyphOf(font, group[1]), GlyphOf(font, group[2]));
    }
}

// Lines of the box-drawing characters B3h..DAh towards left, right, up, down:
// 0 none, 1 single, 2 double.
struct BoxLinks {
    int code, left, right, up, down;
};
// The link values index the reference arrays in BoxDrawingJoinsAcrossCells, so they must stay
// within 0 to 2. For example, B5 is {2, 0, 1, 1}: a double line to the left, nothing to the right,
// and a single line up and down.
constexpr BoxLinks kBoxLinks[] = {
    {0xB3, 0, 0, 1, 1}, {0xB4, 1, 0, 1, 1}, {0xB5, 2, 0, 1, 1}, {0xB6, 1, 0, 2, 2},
    {0xB7, 1, 0, 0, 2}, {0xB8, 2, 0, 0, 1}, {0xB9, 2, 0, 2, 2}, {0xBA, 0, 0, 2, 2},
    {0xBB, 2, 0, 0, 2}, {0xBC, 2, 0, 2, 0}, {0xBD, 1, 0, 2, 0}, {0xBE, 2, 0, 1, 0},
    {0xBF, 1, 0, 0, 1}, {0xC0, 0, 1, 1, 0}, {0xC1, 1, 1, 1, 0}, {0xC2, 1, 1, 0, 1},
    {0xC3, 0, 1, 1, 1}, {0xC4, 1, 1, 0, 0}, {0xC5, 1, 1, 1, 1}, {0xC6, 0, 2, 1, 1},
    {0xC7, 0, 1, 2, 2}, {0xC8, 0, 2, 2, 0}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 2, 2, 0},
    {0xCB, 2, 2, 0, 2}, {0xCC, 0, 2, 2, 2}, {0xCD, 2, 2, 0, 0}, {0xCE, 2, 2, 2, 2},
    {0xCF, 2, 2, 1, 0}, {0xD0, 1, 1, 2, 0}, {0xD1, 2, 2, 0, 1}, {0xD2, 1, 1, 0, 2},
    {0xD3, 0, 1, 2, 0}, {0xD4, 0, 2, 1, 0}, {0xD5, 0, 2, 0, 1}, {0xD6, 0, 1, 0, 2},
    {0xD7, 1, 1, 2, 2}, {0xD8, 2, 2, 1, 1}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// Rows inked in one column of a glyph, and columns inked in one row, as bit sets.
uint32_t ColumnInk(const Font& font, int code, int column) {
    // Row r becomes bit r, and column 0 is the leftmost pixel, mask 0x80. Ink in rows 7 and 8
    // gives 0x180.
    uint32_t rows = 0;
    for (int r = 0; r < 16; ++r)
        if (font[16 * code + r] & (0x80 >> column)) rows |= 1u << r;
    return rows;
}
uint32_t RowInk(const Font& font, int code, int row) { return font[16 * code + row]; }

TEST_P(IssueFont, BoxDrawingJoinsAcrossCells) {
    // Every edge meets its neighbour with the very rows / columns of ─ ═ │ ║. The text
    // mode's ninth column repeats the eighth for C0h..DFh, so a 9-dot right edge is the
    // same as the 8-dot one; B3h..BFh, which are not repeated, never link to the right.
    Font font = LoadIssueFont(GetParam());
    // The font's own straight lines serve as the reference, so each font may choose its thickness
    // and position. Index 0 stands for an edge without ink.
    const uint32_t horizontal[3] = {0, ColumnInk(font, 0xC4, 0), ColumnInk(font, 0xCD, 0)};
    const uint32_t vertical[3] = {0, RowInk(font, 0xB3, 0), RowInk(font, 0xBA, 0)};
    // Without these guards a font with blank lines, or with single and double lines drawn alike,
    // could pass the comparisons below.
    ASSERT_NE(horizontal[1], 0u);
    ASSERT_NE(horizontal[2], horizontal[1]);
    ASSERT_NE(vertical[1], 0u);
    ASSERT_NE(vertical[2], vertical[1]);
    for (const BoxLinks& box : kBoxLinks) {
        // For B5 the left column must equal that of CD, the right column must be blank, and rows 0
        // and 15 must both equal the top row of B3.
        EXPECT_EQ(ColumnInk(font, box.code, 0), horizontal[box.left]) << std::hex << box.code;
        EXPECT_EQ(ColumnInk(font, box.code, 7), horizontal[box.right]) << std::hex << box.code;
        EXPECT_EQ(RowInk(font, box.code, 0), vertical[box.up]) << std::hex << box.code;
        EXPECT_EQ(RowInk(font, box.code, 15), vertical[box.down]) << std::hex << box.code;
    }
}

TEST_P(IssueFont, BlocksFillTheirHalvesAndShadesDarken) {
    Font font = LoadIssueFont(GetParam());
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(font[16 * 0xDB + r], 0xFF);
        // An XOR of 0xFF means that every pixel of the row belongs to exactly one of the two
        // halves. DC and DF are held to the same rule below.
        EXPECT_EQ(font[16 * 0xDD + r] ^ font[16 * 0xDE + r], 0xFF) << r;
        EXPECT_EQ(font[16 * 0xDD + r] & font[16 * 0xDE + r], 0) << r;
        EXPECT_EQ(font[16 * 0xDC + r] ^ font[16 * 0xDF + r], 0xFF) << r;
    }
    // DC and DF together fill 128 pixels, so a minimum of 48 each, six full rows, also limits each
    // to 80. The split need not be exactly in the middle.
    EXPECT_GE(InkOf(font, 0xDC), 6 * 8);
    EXPECT_GE(InkOf(font, 0xDF), 6 * 8);
    EXPECT_LT(InkOf(font, 0xB0), InkOf(font, 0xB1));
    EXPECT_LT(InkOf(font, 0xB1), InkOf(font, 0xB2));
}

// The texts store ő and ű as ô and û, and Á Í Ó Ú as Å ì ò ù: every font of the
// issue draws the magazine's letters there, not the adapter's.
TEST_P(IssueFont, DrawsTheMagazinesLettersWhereTheTextsStoreThem) {
    Font font = LoadIssueFont(GetParam());
    for (int code : {0x93, 0x96, 0x8F, 0x8D, 0x95, 0x97}) {
        std::array<uint8_t, 16> adapter{};
        // The adapter's font has the same layout of 16 bytes a glyph, so the same index finds the
        // same code.
        for (int r = 0; r < 16; ++r) adapter[r] = vpc::kAdapterFont[16 * code + r];
        EXPECT_NE(GlyphOf(font, code), adapter) << std::hex << code;
    }
    // A capital with its acute: the base letter's foot, and the mark in the top rows.
    auto lowestRow = [](const std::array<uint8_t, 16>& glyph) {
        // A blank glyph yields -1, which the ASSERT on foot catches before foot is used as an
        // index.
        int row = -1;
        for (int r = 0; r < 16; ++r)
            if (glyph[r]) row = r;
        return row;
    };
    const int capitals[][2] = {{0x8F, 'A'}, {0x8D, 'I'}, {0x95, 'O'}, {0x97, 'U'}};
    for (const auto& pair : capitals) {
        auto capital = GlyphOf(font, pair[0]), base = GlyphOf(font, pair[1]);
        const int foot = lowestRow(base);
        ASSERT_GE(foot, 0);
        EXPECT_EQ(lowestRow(capital), foot) << std::hex << pair[0];
        EXPECT_EQ(capital[foot], base[foot]) << std::hex << pair[0];
        // The OR is nonzero when either of the top two rows has ink, so the acute may begin in row
        // 0 or row 1.
        EXPECT_NE(capital[0] | capital[1], 0) << std::hex << pair[0] << " has no acute above it";
    }
}

// Range leaves out its upper bound, so the fonts are 0 to 5, the same six that
// EachHasItsOwnLetters loads.
INSTANTIATE_TEST_SUITE_P(Fonts, IssueFont, ::testing::Range(0, 6));

TEST(IssueFonts, EachHasItsOwnLetters) {
    Font fonts[6];
    for (int n = 0; n < 6; ++n) fonts[n] = LoadIssueFont(n);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b) {
            // Each comparison adds 1 when the two glyphs differ in any pixel. Of the 52 letters 30
            // must differ, for each of the 15 pairs of fonts, so some shared shapes are allowed.
            int differing = 0;
            for (char c : letters)
                differing += GlyphOf(fonts[a], c) != GlyphOf(fonts[b], c);
            EXPECT_GE(differing, 30) << "fonts " << a << " and " << b;
        }
}

}  // namespace
