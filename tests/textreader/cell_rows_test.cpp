// The rows of cells the viewer draws: the plain loop's layout, and the
// vectorised path against it for every code, length and attribute.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
#include "textreader/screen.h"
#include "textreader/state.h"
#include "textreader/viewer.h"

namespace bm14b {
namespace {

TEST(CellRowsTest, CharacterThenAttributeAndBlanksPastTheLength) {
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

TEST(CellRowsTest, VectorisedPathMakesThePlainCells) {
    if (!CellRowsVectorised()) GTEST_SKIP() << "this processor takes the plain loop";
    // Every length 0..80; the 81 x 80 bytes, past the lengths too, run
    // through all 256 codes.
    std::vector<archive::TextLine> text(81);
    std::vector<const archive::TextLine*> lines;
    for (int length = 0; length <= 80; ++length) {
        archive::TextLine& line = text[size_t(length)];
        for (int i = 0; i < 80; ++i) line.text.chars[i] = char(uint8_t((length * 80 + i) * 7));
        line.text.length = uint8_t(length);
        lines.push_back(&line);
    }
    const int count = int(lines.size());
    // Every attribute on every code, one table per offset.
    for (int offset = 0; offset < 256; ++offset) {
        uint8_t attributes[256];
        for (int c = 0; c < 256; ++c) attributes[c] = uint8_t(c * 13 + offset);
        std::vector<uint8_t> plain(size_t(count) * 160, 0), fast(size_t(count) * 160, 1);
        MakeCellRowsPlain(lines.data(), count, attributes, plain.data());
        MakeCellRows(lines.data(), count, attributes, fast.data());
        ASSERT_EQ(fast, plain) << "offset " << offset;
    }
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
TEST(CellRowsTest, DrawnPageIsTheCachedRowsPage) {
    if (!CellRowsVectorised()) GTEST_SKIP() << "this processor takes the plain loop";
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
            case 1: for (int c = 'a'; c <= 'z'; ++c) AttributeTable[size_t(c)] = 0x1E; break;
            case 2: AttributeTable[size_t('e')] ^= 0x80; break;
            case 3: AttributeTable[0] = 0x47, AttributeTable[255] = 0x70, AttributeTable[' '] = 0x21; break;
            case 4: for (int c = 128; c < 256; ++c) AttributeTable[size_t(c)] = uint8_t(c); break;
            default: break;
        }
    };
    for (int step = 0; step <= 4; ++step) {
        changes(step);
        for (const int top : {-5, 0, 1, 2, 100, lines - 23, lines - 22, lines, lines + 3, 32767}) {
            AllowVectorisedCellRows(true);
            const std::vector<uint8_t> fast = PageAt(int16_t(top));
            AllowVectorisedCellRows(false);
            const std::vector<uint8_t> cached = PageAt(int16_t(top));
            AllowVectorisedCellRows(true);
            ASSERT_EQ(fast, cached) << "colours " << step << ", top " << top;
        }
    }
    archive::FreeArticleText();
    // No article: every row blank.
    const std::vector<uint8_t> fast = PageAt(1);
    AllowVectorisedCellRows(false);
    const std::vector<uint8_t> cached = PageAt(1);
    AllowVectorisedCellRows(true);
    EXPECT_EQ(fast, cached);
    dir.Leave();
}

}  // namespace
}  // namespace bm14b
