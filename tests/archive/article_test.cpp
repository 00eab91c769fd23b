/*
 * Checks how an article member of the archive becomes the linked list of text lines held in the
 * global Article. The loading tests write a small archive into a scratch folder, call
 * LoadDirectory so that the member can be found, load it and read the list back through
 * LoadedLines. LoadEverywhere repeats this with several block sizes and both kinds of node
 * allocation, so the line-splitting tests do not depend on one reader's settings. The remaining
 * tests limit the heap, ask for an absent name or exceed the line capacity, and check how the
 * program ends or what is kept.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "archive/allocate.h"
#include "archive/archive.h"
#include "archive/article.h"
#include "cp437/cp437.h"
#include "tests/archive/test_support.h"

using namespace archive;
using testsupport::ExitCodeOf;
using testsupport::Scrambled;

namespace {

const std::string CR = "\r", LF = "\n";

// Copies the lines out of the list, so the result stays valid after FreeArticleText. On the way it
// checks that ArticleLine counts from 1, agrees with the list node by node, and gives nullptr just
// outside both ends.
std::vector<std::string> LoadedLines() {
    std::vector<std::string> lines;
    int nodes = 0;
    for (TextLine* line = Article.first; line; line = line->next, ++nodes) {
        lines.emplace_back(line->text.View());
        if (ArticleLine(nodes + 1) != line) ADD_FAILURE() << "line " << nodes + 1 << " is not the list's node";
    }
    EXPECT_EQ(nodes, Article.lineCount);
    EXPECT_EQ(ArticleLine(0), nullptr);
    EXPECT_EQ(ArticleLine(nodes + 1), nullptr);
    return lines;
}

class ArticleTest : public ::testing::Test {
protected:
    testsupport::ScratchFolder folder;

    // Article is global and some tests leave a list loaded, so it is released here. After
    // LoadEverywhere this runs on a list that is already freed.
    void TearDown() override { FreeArticleText(); }

    // Loads `member` with every block size that could split it differently
    // and with both readers' settings; all must agree. Returns the lines.
    std::vector<std::string> LoadEverywhere(const std::string& member) {
        testsupport::WriteArchive({{"CIKK.DAT", testsupport::Bytes(member)}});
        LoadDirectory();
        std::vector<std::string> reference;
        bool first = true;
        // Block size 1 ends a block after every byte, which parts each CR from its LF; 2, 3 and 7
        // move the boundaries to other places.
        for (ArticleLoading loading : {GraphicalReaderLoading, TextReaderLoading, ArticleLoading{1, NodeAllocation::Heap},
                                       ArticleLoading{2, NodeAllocation::Guarded}, ArticleLoading{3, NodeAllocation::Heap},
                                       ArticleLoading{7, NodeAllocation::Guarded}}) {
            uint32_t heapBefore = vpc::MaxAvail();
            LoadArticleText("CIKK.DAT", loading);
            std::vector<std::string> lines = LoadedLines();
            FreeArticleText();
            EXPECT_EQ(vpc::MaxAvail(), heapBefore) << "every node released";
            // The first pass supplies the reference and so compares equal to itself; the later
            // passes are held against it.
            if (first) reference = lines;
            EXPECT_EQ(lines, reference) << "block size " << loading.chunkSize;
            first = false;
        }
        return reference;
    }
};

TEST_F(ArticleTest, LineEnds) {
    const std::string a = Scrambled("Elso sor"), b = Scrambled("Masodik");
    struct Case {
        const char* what;
        std::string member;
        std::vector<std::string> lines;
    };
    // The cases fix one rule: a CR ends a line, the LF bytes straight after it are skipped, and
    // bytes left at the end without a CR still make a line. In the case with a leading LF, that
    // byte is stored first and so comes out last, because stored text is read back to front.
    const Case cases[] = {
        {"CR LF after each line", a + CR + LF + b + CR + LF, {"Elso sor", "Masodik"}},
        {"CR CR is an empty line", a + CR + CR + b, {"Elso sor", "", "Masodik"}},
        {"CR LF LF LF is one line end", a + CR + LF + LF + LF + b + CR, {"Elso sor", "Masodik"}},
        {"no final CR", a + CR + LF + b, {"Elso sor", "Masodik"}},
        {"LF not after a CR is a line byte", LF + a + CR + LF, {"Elso sor\n"}},
        {"lone CR LF is one empty line", CR + LF, {""}},
        {"empty lines at the end", a + CR + LF + CR + LF + CR + LF, {"Elso sor", "", ""}},
        {"member of size 0", "", {}},
        {"only LF bytes after a CR", CR + LF + LF, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadEverywhere(c.member), c.lines) << c.what;
}

TEST_F(ArticleTest, LongLines) {
    std::string plain100, plain300;
    for (int i = 0; i < 100; ++i) plain100 += char('A' + i % 26);
    // The pattern repeats only after 90 characters, so a window that is off by a few characters
    // cannot compare equal.
    for (int i = 0; i < 300; ++i) plain300 += char(' ' + i % 90);
    // 100 characters show as their first 80.
    EXPECT_EQ(LoadEverywhere(Scrambled(plain100) + CR), std::vector<std::string>{plain100.substr(0, 80)});
    // Only the first 255 stored bytes of a line count: those hold plain
    // characters 46..300, of which Descramble keeps 46..125.
    EXPECT_EQ(LoadEverywhere(Scrambled(plain300) + CR + LF + Scrambled("next")),
              (std::vector<std::string>{plain300.substr(45, 80), "next"}));
}

// Lines of 'x' ended by CR LF, exactly n bytes (n >= 2).
std::string Filler(size_t n) {
    // Each pass adds 255 + 2 = 257 bytes and runs only while more than 258 are missing, so at
    // least 2 remain for the last CR LF and the subtraction below cannot wrap. For n = 4094, 15
    // passes give 3855 bytes and the last line has 237 characters.
    std::string out;
    while (n - out.size() > 258) out += Scrambled(std::string(255, 'x')) + CR + LF;
    out += Scrambled(std::string(n - out.size() - 2, 'x')) + CR + LF;
    return out;
}

std::string LastLines(const std::vector<std::string>& lines, size_t n) {
    std::string out;
    // With fewer than n lines it starts at 0, which also keeps the unsigned subtraction from
    // wrapping.
    for (size_t i = lines.size() >= n ? lines.size() - n : 0; i < lines.size(); ++i) out += "[" + lines[i] + "]";
    return out;
}

TEST_F(ArticleTest, BlockBoundariesOfTheGraphicalReader) {
    // CR is byte 4095 (the last of the first block), its LF byte 4096.
    std::string split = Filler(4094) + Scrambled("y") + CR + LF + Scrambled("after");
    // The filler takes bytes 0 to 4093 and the y is byte 4094; this confirms the layout before the
    // result is judged.
    ASSERT_EQ(split.substr(4095, 2), CR + LF);
    EXPECT_EQ(LastLines(LoadEverywhere(split), 2), "[y][after]");

    // A line whose first stored byte is the last byte of the block.
    std::string starts = Filler(4095) + Scrambled("zw") + CR;
    // Stored text is reversed, so byte 4095 holds the w and the next block begins with the z.
    EXPECT_EQ(LastLines(LoadEverywhere(starts), 1), "[zw]");

    // Exactly one block, and one block and one byte.
    std::string exact = Filler(4096);
    ASSERT_EQ(exact.size(), 4096u);
    std::vector<std::string> lines = LoadEverywhere(exact);
    // Every filler line ends in CR, so a member that ends together with its block must not gain an
    // extra empty line.
    EXPECT_EQ(lines.size(), size_t(std::count(exact.begin(), exact.end(), '\r')));
    EXPECT_EQ(LastLines(LoadEverywhere(exact + Scrambled("q")), 1), "[q]");
}

TEST_F(ArticleTest, OutOfMemoryInTheGraphicalReader) {
    testsupport::WriteArchive({{"CIKK.DAT", testsupport::Bytes(Scrambled("a") + CR + Scrambled("b") + CR +
                                                                Scrambled("c") + CR)}});
    LoadDirectory();
    vpc::TheMachine().runtime.heapBudget = 2 * sizeof(TextLine);  // room for two of the four nodes
    vpc::SetVideoMode(vpc::kMode320x200);
    // Running out of memory counts as an orderly end: the exit code is 0, and the message is on
    // the text screen.
    EXPECT_EQ(ExitCodeOf([] { LoadArticleText("CIKK.DAT"); }), 0);
    EXPECT_EQ(vpc::BiosVideoMode(), vpc::kModeText);
    std::string message;
    ASSERT_TRUE(cp437::FromUtf8("Nincs elég memória a BM biztonságos futtatásához.", message));
    EXPECT_EQ(std::string(kOutOfMemoryMessage), message);
    // A CP437 string has one byte per character, so size() is also the number of columns used and
    // the rest of the row is blank.
    EXPECT_EQ(testsupport::TextRow(0), message + std::string(80 - message.size(), ' '));
}

TEST_F(ArticleTest, OutOfHeapInTheTextModeReaderEndsWithTheMessage) {
    testsupport::WriteArchive({{"CIKK.DAT", testsupport::Bytes(Scrambled("a") + CR + Scrambled("b") + CR)}});
    LoadDirectory();
    vpc::TheMachine().runtime.heapBudget = sizeof(TextLine);
    EXPECT_EQ(ExitCodeOf([] { LoadArticleText("CIKK.DAT", TextReaderLoading); }), 0);
    EXPECT_EQ(vpc::BiosVideoMode(), vpc::kModeText);
    EXPECT_EQ(testsupport::TextRow(0), std::string(kOutOfMemoryMessage) +
                                           std::string(80 - std::string(kOutOfMemoryMessage).size(), ' '));
}

TEST_F(ArticleTest, AllocateOrQuitGivesTheBlockWhenItFits) {
    vpc::TheMachine().runtime.heapBudget = 100;
    void* block = AllocateOrQuit(100);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(vpc::MaxAvail(), 0u);
    vpc::HeapFree(block, 100);
    // The freed block makes all 100 bytes available again, so 101 fails by a single byte.
    EXPECT_EQ(ExitCodeOf([] { AllocateOrQuit(101); }), 0);
}

TEST_F(ArticleTest, MissingMember) {
    testsupport::WriteArchive({{"CIKK.DAT", {}}});
    LoadDirectory();
    vpc::SetVideoMode(vpc::kMode320x200);
    // This reader goes first because it keeps the graphics mode, which lets the second load show
    // its own switch to text mode.
    EXPECT_EQ(ExitCodeOf([] { LoadArticleText("NINCS.DAT", TextReaderLoading); }), 0);
    EXPECT_EQ(vpc::BiosVideoMode(), vpc::kMode320x200) << "the text-mode reader leaves the screen alone";
    EXPECT_EQ(ExitCodeOf([] { LoadArticleText("NINCS.DAT", GraphicalReaderLoading); }), 0);
    EXPECT_EQ(vpc::BiosVideoMode(), vpc::kModeText);
}

TEST_F(ArticleTest, LinesBeyondTheCountCapacityAreDropped) {
    std::string member;
    // Each bare CR is an empty line, so the member has five lines more than the capacity.
    for (int i = 0; i < kMaxArticleLines + 5; ++i) member += CR;
    testsupport::WriteArchive({{"CIKK.DAT", testsupport::Bytes(member)}});
    LoadDirectory();
    LoadArticleText("CIKK.DAT", TextReaderLoading);
    EXPECT_EQ(Article.lineCount, kMaxArticleLines);
    // LoadedLines also compares the node count with lineCount, so the dropped lines may not linger
    // in the list.
    EXPECT_EQ(int(LoadedLines().size()), int(kMaxArticleLines));
}

}  // namespace
