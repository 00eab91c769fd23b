// bm14's find and copy in the viewer, and the text it tells the platform of
// its menu and article screens (what the web page's live region reads).
#include "cp437/cp437.h"
#include "magazine/catalogue.h"
#include "tests/gfxreader/bm14_run.h"

namespace bm14::test {
namespace {

const std::string kArticle = "BEVEZETO.DAT";  // item 1, row 1 of menu 1
// Row 1 is lit when the menu appears, so Enter opens kArticle.
const std::string kOpen = kToMenu + "key Enter\nwait 10\n";

// 100 lines "k. sor"; line 30 holds "ŐZIKE", line 70 "a bozót".
std::string FindArticle() {
    std::string text;
    for (int k = 1; k <= 100; ++k) {
        text += std::to_string(k) + ". sor" + (k == 30 ? " ŐZIKE" : k == 70 ? " a bozót" : "") + "\n";
    }
    return text;
}

// The lines of a screen text listing with this role ("line", "status", ...).
std::vector<std::string> Told(const std::string& listing, const std::string& role) {
    std::vector<std::string> out;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        // The tab belongs to the prefix, so a role does not match a longer one that begins with
        // it.
        if (line.rfind(role + "\t", 0) == 0) out.push_back(line.substr(role.size() + 1));
    }
    return out;
}

class FindTest : public Bm14Run {
protected:
    // Builds BM14.DAT in the test's directory with the given texts, keyed by member name, before
    // the run that reads them.
    void UseArticles(const std::map<std::string, std::string>& texts) {
        ASSERT_TRUE(BuildArchiveWithArticles(dir_ / "issue", dir_ / "BM14.DAT", texts));
    }
    // Returns the last status line told, or an empty string when there is none.
    std::string Status(const std::string& name) {
        const std::vector<std::string> status = Told(ReadText(File(name)), "status");
        return status.empty() ? "" : status.back();
    }
};

TEST_F(FindTest, TheMenuAndThePageAreToldAsText) {
    UseArticles({{kArticle, FindArticle()}});
    // Up goes back to row 1 before Enter, so that kArticle is the article opened.
    RunPlain(kToMenu + "screentext menu1.txt\nkey Down\nwait 3\nscreentext menu2.txt\nkey Up Enter\nwait 10\n" +
             "key PgDn\nwait 3\nscreentext page.txt\n");
    // The expected titles come from the catalogue built in the test's own process and are
    // converted from code page 437, so a changed title needs no change here.
    magazine::BuildCatalogue();
    uint8_t items[magazine::kCatalogueSize];
    const int n = magazine::MenuItems(magazine::Catalogue, 1, items);
    for (int sel : {1, 2}) {
        std::string expected;
        // Rows count from 1 and `items` from 0; `sel` is both the lit row and the number in the
        // file name.
        for (int r = 1; r <= n; ++r) {
            expected += std::string(r == sel ? "current" : "item") + "\t" +
                        cp437::ToUtf8(magazine::Catalogue[items[r - 1]].title.View()) + "\n";
        }
        EXPECT_EQ(ReadText(File("menu" + std::to_string(sel) + ".txt")), expected);
    }
    const std::string page = ReadText(File("page.txt"));
    EXPECT_EQ(Told(page, "heading"), (std::vector<std::string>{cp437::ToUtf8(magazine::Catalogue[1].shortTitle.View()),
                                                                cp437::ToUtf8(magazine::Catalogue[1].author.View())}));
    std::vector<std::string> lines;
    // The code page writes Ő as Ö.
    for (int k = 16; k <= 31; ++k) lines.push_back(std::to_string(k) + ". sor" + (k == 30 ? " ÖZIKE" : ""));
    EXPECT_EQ(Told(page, "line"), lines);
    EXPECT_EQ(Told(page, "status"), std::vector<std::string>{"Sor :    31 /  100  ( 31%)"});
}

TEST_F(FindTest, FindsAccentInsensitivelyWrapsAndSaysNotFound) {
    UseArticles({{kArticle, FindArticle()}});
    RunPlain(kOpen + "dump open.dmp\nkey /\ntext \"öz\"\nwait 2\ndump prompt.dmp\nscreentext prompt.txt\n" +
             "key Enter\nwait 3\nscreentext first.txt\nkey F3\nwait 3\nscreentext again.txt\n" +
             "key Ctrl+F\nwait 1\nkey Enter\nwait 3\nscreentext wrapped.txt\ndump wrapped.dmp\n" +
             "key /\ntext \"qqq\"\nkey Enter\nwait 2\nscreentext missing.txt\nshot missing.png\nkey Esc\nwait 3\n" +
             "dump left.dmp\nkey /\nkey Esc\nwait 3\ndump left2.dmp\n");
    EXPECT_EQ(Status("prompt.txt"), "Keresés: öz_");
    // The prompt stands in the right title area; nothing else changed.
    const Dump open = LoadDump("open.dmp"), prompt = LoadDump("prompt.dmp");
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (x >= 320 && y >= 45 && y <= 70) continue;
            ASSERT_EQ(prompt.Pixel(x, y), open.Pixel(x, y)) << x << "," << y;
        }
    }
    // Without this the loop above would also pass if no prompt had been drawn.
    EXPECT_NE(prompt, open);
    // The status names the bottom line: 30 + 15 = 45.
    EXPECT_EQ(Status("first.txt"), "Sor :    45 /  100  ( 45%)");    // line 30 on top
    EXPECT_EQ(Status("again.txt"), "Sor :    85 /  100  ( 85%)");    // line 70
    EXPECT_EQ(Status("wrapped.txt"), "Sor :    45 /  100  ( 45%)");  // round to line 30
    EXPECT_EQ(Status("missing.txt"), "Nincs meg: qqq");
    EXPECT_EQ(LoadDump("left.dmp"), LoadDump("wrapped.dmp"));  // Esc: where it was
    EXPECT_EQ(LoadDump("left2.dmp"), LoadDump("wrapped.dmp"));
}

TEST_F(FindTest, CopyTakesTheArticleAndElsewhereTheMenu) {
    UseArticles({{kArticle, "Első sor: ő és ű\nMásodik sor\n"}});
    // The same key is pressed in both places; the screen showing decides what is copied.
    RunPlain(kToMenu + "key Ctrl+Shift+C\nwait 1\nclipboard menu.txt\nkey Enter\nwait 10\ndump before.dmp\n" +
             "key Ctrl+Shift+C\nwait 1\nclipboard article.txt\ndump after.dmp\n");
    // The copy keeps ő and ű as written, although the told page text has Ö for Ő.
    EXPECT_EQ(ReadText(File("article.txt")), "Első sor: ő és ű\nMásodik sor\n");
    EXPECT_EQ(LoadDump("after.dmp"), LoadDump("before.dmp"));
    const std::string menu = ReadText(File("menu.txt"));
    // Only the first row is compared; without a newline, substr would take the whole text.
    EXPECT_EQ(menu.substr(0, menu.find('\n')), "Bévézétő");
}

}  // namespace
}  // namespace bm14::test
