// The rows of cells the viewer draws: the plain loop's layout, and each
// vectorised path against it for every code, length and attribute, and the
// viewer's page drawn by each.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "archive/archive.h"
#include "archive/article.h"
#include "platform/machine.h"
#include "platform/vpc.h"
#include "tests/support/files.h"
#include "tests/support/issue_archive.h"
#include "tests/support/text_reader_setup.h"
#include "textreader/appearance.h"
#include "textreader/cell_rows.h"
#include "textreader/colours.h"
#include "textreader/screen.h"
#include "textreader/state.h"
#include "textreader/viewer.h"

namespace bm14b {
namespace {

// Every path as the processor allows it again after each test.
class CellRowsTest : public ::testing::Test {
protected:
    void TearDown() override { CapCellPath(CellPath::Lookup); }
};

TEST_F(CellRowsTest, CharacterThenAttributeAndBlanksPastTheLength) {
    archive::TextLine line;
    line.text = "Ab";
    line.text.chars[2] = 'x';  // past the length: not shown
    uint8_t attributes[256];
    for (int c = 0; c < 256; ++c) attributes[c] = uint8_t(255 - c);
    const archive::TextLine* lines[] = {&line};
    std::vector<uint8_t> cells(160, 0);
    MakeCellRowsPlain(lines, 1, attributes, cells.data());
    EXPECT_EQ(cells[0], 'A');
    EXPECT_EQ(cells[1], 255 - 'A');
    EXPECT_EQ(cells[2], 'b');
    EXPECT_EQ(cells[3], 255 - 'b');
    for (int column = 2; column < 80; ++column) {
        EXPECT_EQ(cells[size_t(2 * column)], ' ') << column;
        EXPECT_EQ(cells[size_t(2 * column + 1)], 255 - ' ') << column;
    }
}

// Every length 0..80; the 81 x 80 bytes, past the lengths too, run through
// all 256 codes.
struct AllCodes {
    std::vector<archive::TextLine> text = std::vector<archive::TextLine>(81);
    std::vector<const archive::TextLine*> lines;
    AllCodes() {
        for (int length = 0; length <= 80; ++length) {
            archive::TextLine& line = text[size_t(length)];
            for (int i = 0; i < 80; ++i) line.text.chars[i] = char(uint8_t((length * 80 + i) * 7));
            line.text.length = uint8_t(length);
            lines.push_back(&line);
        }
    }
    int Count() const { return int(lines.size()); }
    std::vector<uint8_t> Plain(const uint8_t* attributes) const {
        std::vector<uint8_t> cells(size_t(Count()) * 160, 0);
        MakeCellRowsPlain(lines.data(), Count(), attributes, cells.data());
        return cells;
    }
};

TEST_F(CellRowsTest, LookupMakesThePlainCells) {
    if (BestCellPath() < CellPath::Lookup) GTEST_SKIP() << "this processor has no byte lookups of 128 entries";
    const AllCodes all;
    // Every attribute on every code, one table per offset.
    for (int offset = 0; offset < 256; ++offset) {
        uint8_t attributes[256];
        for (int c = 0; c < 256; ++c) attributes[c] = uint8_t(c * 13 + offset);
        std::vector<uint8_t> fast(size_t(all.Count()) * 160, 1);
        MakeCellRows(all.lines.data(), all.Count(), attributes, fast.data());
        ASSERT_EQ(fast, all.Plain(attributes)) << "offset " << offset;
    }
}

TEST_F(CellRowsTest, GroupsMakeThePlainCells) {
    if (BestCellPath() < CellPath::Groups) GTEST_SKIP() << "this processor has no 32-byte shuffles";
    CapCellPath(CellPath::Groups);
    const AllCodes all;
    // Every attribute on every class, and up to seven codes coloured apart
    // (a few of them alike), the table changed from one to the next.
    for (int offset = 0; offset < 256; ++offset) {
        uint8_t attributes[256];
        for (int c = 0; c < 256; ++c) attributes[c] = uint8_t(int(ClassOf(uint8_t(c))) * 37 + offset);
        for (int k = 0; k < offset % 8; ++k) attributes[(offset * 7 + k * 41) & 255] = uint8_t(offset ^ (k % 3) * 85);
        const CellGroups& groups = CurrentCellGroups(attributes);
        ASSERT_TRUE(groups.usable) << "offset " << offset;
        std::vector<uint8_t> rowGroups(size_t(all.Count()) * 80);
        std::vector<const uint8_t*> rows;
        for (int i = 0; i < all.Count(); ++i) {
            MakeGroupRow(*all.lines[size_t(i)], groups, &rowGroups[size_t(i) * 80]);
            rows.push_back(&rowGroups[size_t(i) * 80]);
        }
        std::vector<uint8_t> fast(size_t(all.Count()) * 160, 1);
        std::vector<uint8_t*> outs;
        for (int i = 0; i < all.Count(); ++i) outs.push_back(&fast[size_t(i) * 160]);
        MakeGroupedCellRows(all.lines.data(), rows.data(), all.Count(), groups, outs.data());
        ASSERT_EQ(fast, all.Plain(attributes)) << "offset " << offset;
    }
    // Every code its own attribute: too many for the groups.
    uint8_t attributes[256];
    for (int c = 0; c < 256; ++c) attributes[c] = uint8_t(c);
    EXPECT_FALSE(CurrentCellGroups(attributes).usable);
}

// Rows 2..24 of the text screen after DrawTextPage(top).
std::vector<uint8_t> PageAt(int16_t top) {
    DrawTextPage(top);
    const uint8_t* first = Cell(1, 2);
    return std::vector<uint8_t>(first, first + 23 * 160);
}

// The page drawn both ways, over the longest article, from before its first
// line to past its last, in the default colours and after changes such as
// the colour settings make (a class, one character, the blank codes).
TEST_F(CellRowsTest, DrawnPageIsTheCachedRowsPage) {
    if (BestCellPath() == CellPath::Plain) GTEST_SKIP() << "this processor takes the plain loop";
    const std::filesystem::path archive = bm14::test::IssueArchive();
    ASSERT_TRUE(std::filesystem::exists(archive));
    bm14::test::ScratchDirectory dir;
    ASSERT_TRUE(dir.Enter("bm14b-cells"));
    std::filesystem::copy_file(archive, "BM14.DAT");
    bm14::test::ResetTextModeReader();
    vpc::ResetMachine();
    archive::LoadDirectory();
    MonoMode = 0;
    SetDefaultAppearance();
    vpc::SetVideoMode(vpc::kModeText);
    archive::LoadArticleText("PLANES.DAT", archive::TextReaderLoading);
    const int lines = archive::Article.lineCount;
    ASSERT_GT(lines, 23);

    auto changes = [](int step) {
        switch (step) {
            case 1:
                for (int c = 1; c < 256; ++c) {
                    if (ClassOf(uint8_t(c)) == CharacterClass::Upper) AttributeTable[size_t(c)] = 0x1C;
                }
                break;
            case 2: for (int c = 'a'; c <= 'z'; ++c) AttributeTable[size_t(c)] = 0x1E; break;
            case 3: AttributeTable[size_t('e')] ^= 0x80; break;
            case 4: AttributeTable[0] = 0x47, AttributeTable[255] = 0x70, AttributeTable[' '] = 0x21; break;
            case 5: AttributeTable[255] = AttributeTable[1]; break;
            case 6: for (int c = 128; c < 256; ++c) AttributeTable[size_t(c)] = uint8_t(c); break;
            default: break;
        }
    };
    for (int step = 0; step <= 6; ++step) {
        changes(step);
        for (const int top : {-5, 0, 1, 2, 100, lines - 23, lines - 22, lines, lines + 3, 32767}) {
            CapCellPath(CellPath::Plain);
            const std::vector<uint8_t> cached = PageAt(int16_t(top));
            for (const CellPath path : {CellPath::Groups, CellPath::Lookup}) {
                CapCellPath(path);
                ASSERT_EQ(PageAt(int16_t(top)), cached) << "colours " << step << ", top " << top << ", path "
                                                        << int(BestCellPath());
            }
        }
    }
    archive::FreeArticleText();
    // No article: every row blank.
    CapCellPath(CellPath::Plain);
    const std::vector<uint8_t> cached = PageAt(1);
    for (const CellPath path : {CellPath::Groups, CellPath::Lookup}) {
        CapCellPath(path);
        EXPECT_EQ(PageAt(1), cached) << int(path);
    }
    dir.Leave();
}

}  // namespace
}  // namespace bm14b
