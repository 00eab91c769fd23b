// bm14b's find and copy in the viewer, and the screen's text it gives the
// platform: the prompt on the status line, accent-insensitive hits, wrapping,
// "not found", Esc, and Ctrl+Shift+C.
#include "tests/textreader/bm14b_run.h"

namespace bm14::test {
namespace {

const std::string kArticle = "BEVEZETO.DAT";
const std::string kOpen = kAnswerFont + "key Enter\nwait 3\n";

// 100 lines "k. sor"; line 30 holds "ŐZIKE", line 70 "a bozót".
std::string FindArticle() {
    std::string text;
    for (int k = 1; k <= 100; ++k) {
        text += std::to_string(k) + ". sor" + (k == 30 ? " ŐZIKE" : k == 70 ? " a bozót" : "") + "\n";
    }
    return text;
}

using FindTest = Bm14bRun;

TEST_F(FindTest, SlashFindsAccentInsensitivelyAndWraps) {
    UseArticles({{kArticle, FindArticle()}});
    Run(kOpen + "dump open.dmp\nkey /\ntext \"öz\"\nwait 2\ndump prompt.dmp\nkey Enter\nwait 2\ndump first.dmp\n" +
        "key F3\nwait 2\ndump again.dmp\nkey Ctrl+F\nwait 1\nkey Enter\nwait 2\ndump wrapped.dmp\n" +
        "key /\ntext \"qqq\"\nkey Enter\nwait 2\ndump missing.dmp\nkey Esc\nwait 2\ndump left.dmp\n");
    const ScreenDump prompt = Dump("prompt.dmp");
    EXPECT_EQ(prompt.Chars(25), Cp(" Keresés: öz_") + std::string(67, ' '));
    EXPECT_EQ(prompt.Attribute(2, 25), 11);  // the status line's colours
    const ScreenDump first = Dump("first.dmp");
    EXPECT_EQ(first.Chars(2).substr(0, 12), Cp("30. sor ŐZIK"));
    EXPECT_EQ(first.Chars(25, 64, 67), "  30");
    EXPECT_EQ(first.Chars(25, 40, 45), "Vissza");  // the prompt has gone
    EXPECT_EQ(Dump("again.dmp").Chars(25, 64, 67), "  70");
    EXPECT_EQ(Dump("wrapped.dmp").Chars(25, 64, 67), "  30");
    EXPECT_EQ(Dump("missing.dmp").Chars(25), " Nincs meg: qqq" + std::string(65, ' '));
    const ScreenDump left = Dump("left.dmp");
    EXPECT_EQ(left, Dump("wrapped.dmp"));  // Esc: the article where it was
    EXPECT_NE(left, Dump("open.dmp"));
}

TEST_F(FindTest, TheLastTextIsFoundAgainAndEscLeavesTheArticle) {
    UseArticles({{kArticle, FindArticle()}});
    // F3 before any find opens the prompt; Esc leaves it without a move.
    // Backspace takes a letter back; a hit near the end stops at the last page.
    Run(kOpen + "dump open.dmp\nkey F3\nwait 1\ndump f3.dmp\nkey Esc\nwait 1\ndump esc.dmp\n" +
        "key /\ntext \"bozx\"\nkey Backspace Enter\nwait 2\ndump hit.dmp\nkey End\nwait 1\nkey F3\nwait 2\n" +
        "dump wrap.dmp\n");
    EXPECT_EQ(Dump("f3.dmp").Chars(25).substr(0, 11), Cp(" Keresés: _"));
    EXPECT_EQ(Dump("esc.dmp"), Dump("open.dmp"));
    EXPECT_EQ(Dump("hit.dmp").Chars(25, 64, 67), "  70");
    // From the last page (top line 78) the next "boz" is line 70 again, by wrapping.
    EXPECT_EQ(Dump("wrap.dmp").Chars(25, 64, 67), "  70");
}

TEST_F(FindTest, CopyTakesTheArticleAndElsewhereTheScreen) {
    UseArticles({{kArticle, "Első sor: ő és ű\nMásodik sor\n"}});
    Run(kAnswerFont + "key Ctrl+Shift+C\nwait 1\nclipboard menu.txt\nscreentext menutext.txt\nkey Enter\nwait 3\n" +
        "dump before.dmp\nkey Ctrl+Shift+C\nwait 1\nclipboard article.txt\nscreentext page.txt\ndump after.dmp\n");
    EXPECT_EQ(ReadText(File("article.txt")), "Első sor: ő és ű\nMásodik sor\n");
    EXPECT_EQ(Dump("after.dmp"), Dump("before.dmp"));  // the copy leaves the screen alone
    // The text screen's 25 rows, as text.
    const std::string page = ReadText(File("page.txt"));
    EXPECT_EQ(page.substr(0, page.find('\n', page.find('\n') + 1) + 1),
              "line\t Brindlemoor XIV." + std::string(54, ' ') + "Bévézétő\nline\tElső sor: ő és ű\n");
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 25);
    // In the menu: the screen's rows, without the empty ones at the end.
    const std::string menu = ReadText(File("menu.txt"));
    EXPECT_NE(menu.find("Bévézétő"), std::string::npos);
    EXPECT_NE(menu, "");
    EXPECT_NE(ReadText(File("menutext.txt")).find(menu.substr(0, menu.find('\n'))), std::string::npos);
}

}  // namespace
}  // namespace bm14::test
