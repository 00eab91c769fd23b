// The issue's articles as sources: each catalogue article (kind 1 or 12) is
// listed in issue/manifest.txt, exists under issue/articles, is not empty,
// uses only characters of code page 437, keeps to 80 columns, and leaves room
// for the pictures that stand beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "magazine/catalogue.h"
#include "cp437/cp437.h"

namespace {

const std::string kIssueDir = std::string(BM14_SOURCE_DIR) + "/issue/";

// The item number is kept beside the name because the pictures refer to their article by number,
// while the files and the manifest go by name.
struct Article {
    int item;
    std::string member;  // e.g. "BOOK.DAT"
};

std::vector<Article> CatalogueArticles() {
    const magazine::CatalogueTable& table = magazine::IssueCatalogue();
    std::vector<Article> articles;
    // Catalogue items count from 1, so the loop includes kCatalogueSize, and i is stored unchanged
    // as the number LineLimit compares with picture.item.
    for (int i = 1; i <= magazine::kCatalogueSize; ++i) {
        const magazine::CatalogueItem& item = table[i];
        if (item.kind == magazine::kKindArticle || item.kind == magazine::kKindArticleNoPrint) {
            articles.push_back({i, std::string(item.key.View())});
        }
    }
    return articles;
}

// BOOK.DAT -> articles/book.txt
std::string SourcePathOf(const std::string& member) {
    // With no dot in the name, find returns npos and substr keeps the whole name as the stem.
    std::string stem = member.substr(0, member.find('.'));
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return "articles/" + stem + ".txt";
}

// Returns false only when the file can't be opened. An empty file gives true and an empty string,
// so callers test for that themselves.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// The manifest's "NAME kind path" line for a member, if any.
bool ManifestEntry(const std::string& member, std::string& kind, std::string& path) {
    std::ifstream in(kIssueDir + "manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        // The first line with this exact name decides. If its kind or path is absent the result is
        // false, the same as for an unlisted member; blank lines match nothing.
        if (fields >> name && name == member) return bool(fields >> kind >> path);
    }
    return false;
}

// The widest line beside the pictures of an item, by article line; 80 elsewhere.
int LineLimit(int item, int lineNumber) {
    int limit = 80;
    for (int k = 1; k <= magazine::kArticlePictureCount; ++k) {
        const magazine::ArticlePicture& picture = magazine::IssueArticlePictures[k];
        if (picture.item == item && lineNumber >= picture.firstLine &&
            lineNumber < picture.firstLine + picture.lines) {
            // Division rounds down, so a column the picture partly covers is not counted: x = 484
            // leaves 60. Where pictures share a line, the smallest limit wins.
            limit = std::min(limit, picture.x / 8);  // 8 pixels per character
        }
    }
    return limit;
}

// GoogleTest finds this by argument-dependent lookup and prints the member name as the parameter's
// value.
void PrintTo(const Article& article, std::ostream* out) { *out << article.member; }

class ArticleSource : public testing::TestWithParam<Article> {};

TEST_P(ArticleSource, IsListedPresentAndShowable) {
    const Article& article = GetParam();
    const std::string expectedPath = SourcePathOf(article.member);

    std::string kind, path;
    if (ManifestEntry(article.member, kind, path)) {
        EXPECT_EQ(kind, "text") << article.member;
        EXPECT_EQ(path, expectedPath) << article.member;
    } else {
        ADD_FAILURE() << article.member << " is not in issue/manifest.txt";
    }
    // The checks go on with the expected path even if the manifest gave another one or none, so
    // one run reports both kinds of fault.
    path = expectedPath;

    std::string source;
    ASSERT_TRUE(ReadFile(kIssueDir + path, source)) << "issue/" << path << " is missing";
    ASSERT_FALSE(source.empty()) << "issue/" << path << " is empty";

    std::istringstream lines(source);
    std::string line;
    int lineNumber = 0;
    int faults = 0;
    // Stops a badly broken article from flooding the log. One line can add two faults, so the
    // count may end at 11.
    while (std::getline(lines, line) && faults < 10) {
        ++lineNumber;
        // ReadFile reads in binary and getline removes only the '\n', so a CRLF file's '\r' would
        // otherwise count as a control character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string bytes;
        size_t badOffset = 0;
        // Width is measured on the converted bytes, one per character, since an accented letter
        // takes two bytes in UTF-8. A line that fails to convert has no width to check.
        if (!cp437::FromUtf8(line, bytes, &badOffset)) {
            ADD_FAILURE() << path << ":" << lineNumber << ": a character code page 437 lacks at byte "
                          << badOffset << ": " << line;
            ++faults;
            continue;
        }
        // As a signed char, any byte from 0x80 up would be negative and pass for a control
        // character.
        if (std::any_of(bytes.begin(), bytes.end(), [](unsigned char c) { return c < 0x20; })) {
            ADD_FAILURE() << path << ":" << lineNumber << ": a control character (tab?): " << line;
            ++faults;
        }
        const int limit = LineLimit(article.item, lineNumber);
        if (int(bytes.size()) > limit) {
            ADD_FAILURE() << path << ":" << lineNumber << ": " << bytes.size() << " characters, at most "
                          << limit << (limit < 80 ? " beside a picture" : "") << ": " << line;
            ++faults;
        }
    }
    EXPECT_GT(lineNumber, 0) << path;
}

INSTANTIATE_TEST_SUITE_P(Issue, ArticleSource, testing::ValuesIn(CatalogueArticles()),
                         [](const testing::TestParamInfo<Article>& info) {
                             std::string name = info.param.member;
                             // A dot is not allowed in a GoogleTest parameter name, so BOOK.DAT
                             // becomes BOOK_DAT.
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Pictures stand beside articles that exist and run past them.
TEST(ArticlePictures, StandBesideTextThatReachesThem) {
    const magazine::CatalogueTable& table = magazine::IssueCatalogue();
    for (int k = 1; k <= magazine::kArticlePictureCount; ++k) {
        const magazine::ArticlePicture& picture = magazine::IssueArticlePictures[k];
        const std::string member(table[picture.item].key.View());
        std::string source;
        if (!ReadFile(kIssueDir + SourcePathOf(member), source)) continue;  // reported above
        // A last line without a newline still counts: "a\nb" and "a\nb\n" both give 2.
        const int lineCount = int(std::count(source.begin(), source.end(), '\n')) +
                              (!source.empty() && source.back() != '\n' ? 1 : 0);
        // The -1 gives the last line beside the picture: firstLine 10 with 13 lines needs at least
        // 22.
        EXPECT_GE(lineCount, picture.firstLine + picture.lines - 1)
            << member << " ends before its picture " << k << " does";
    }
}

}  // namespace
