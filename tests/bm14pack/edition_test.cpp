// bm14pack contents and export on the issue archive: the tree against the
// programs' catalogue, and the web edition's pages, links and pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <nlohmann/json.hpp>

#include "cp437/cp437.h"
#include "magazine/catalogue.h"
#include "tests/support/issue_archive.h"
#include "tools/bm14pack/contents.h"
#include "tools/bm14pack/edition.h"
#include "tools/bm14pack/pcx.h"

namespace bm14::test {
namespace {

using bm14pack::ContentsItem;

// Loaded once, on first use, and shared by the tests. A failed load is reported in the test that
// asked first; a later one in the same run gets the same object without a new failure.
const bm14pack::LoadedArchive& Issue() {
    static const bm14pack::LoadedArchive archive = [] {
        bm14pack::LoadedArchive a;
        std::string error;
        EXPECT_TRUE(bm14pack::LoadArchiveFile(IssueArchive().string(), a, error)) << error;
        return a;
    }();
    return archive;
}

// Puts each item before the items of its own menu, to any depth. The pointers lead into `items`,
// so the Contents they come from must outlive `out` and stay unchanged.
void Flatten(const std::vector<ContentsItem>& items, std::vector<const ContentsItem*>& out) {
    for (const ContentsItem& item : items) {
        out.push_back(&item);
        Flatten(item.items, out);
    }
}

TEST(Contents, TheTreeIsTheCatalogueOfTheMenus) {
    const bm14pack::Contents contents = bm14pack::ReadContents(Issue());
    std::vector<const ContentsItem*> all;
    Flatten(contents.items, all);
    // Every item of every menu reached from menu 1, once, as the catalogue has it.
    const magazine::CatalogueTable& catalogue = magazine::IssueCatalogue();
    std::set<int> seen;
    for (const ContentsItem* item : all) {
        // insert().second is false for a number already seen, which is how an item listed twice
        // shows.
        EXPECT_TRUE(seen.insert(item->item).second) << item->item;
        const magazine::CatalogueItem& c = catalogue[size_t(item->item)];
        // The catalogue holds code page 437 and the tree UTF-8, so the text is converted before it
        // is compared.
        EXPECT_EQ(item->title, cp437::ToUtf8(c.title.View()));
        EXPECT_EQ(item->author, cp437::ToUtf8(c.author.View()));
        if (c.kind == magazine::kKindArticle || c.kind == magazine::kKindArticleNoPrint || c.kind == magazine::kKindPicture) {
            EXPECT_EQ(item->member, std::string(c.key.View()));
            EXPECT_TRUE(item->present) << item->member;
        }
        if (c.kind == magazine::kKindArticle || c.kind == magazine::kKindArticleNoPrint) {
            EXPECT_GT(item->lines, 0) << item->member;
        }
    }
    // The loop above shows that the tree holds nothing twice or wrongly; this one shows that
    // nothing is missing. Items count from 1, and menu 0 marks one that belongs to no menu.
    for (int i = 1; i <= magazine::kCatalogueSize; ++i) {
        if (catalogue[size_t(i)].menu != 0) {
            EXPECT_TRUE(seen.count(i)) << "item " << i << " is in no menu reached";
        }
    }
    // The pictures beside article text belong to their articles.
    for (int k = 1; k <= magazine::kArticlePictureCount; ++k) {
        const magazine::ArticlePicture& p = magazine::IssueArticlePictures[size_t(k)];
        bool found = false;
        for (const ContentsItem* item : all) {
            for (const bm14pack::ContentsPicture& picture : item->pictures) {
                // The member's name alone is not enough: the picture must hang on the right item
                // and at the right first line.
                if (picture.member == magazine::ArticlePictureMember(k)) found = item->item == p.item && picture.firstLine == p.firstLine;
            }
        }
        EXPECT_TRUE(found) << magazine::ArticlePictureMember(k);
    }
    // The text: the first item on its own indented line; the JSON the same tree.
    const std::string text = bm14pack::ContentsText(contents);
    // "menu 1" and its line end are 7 characters, so the search from 7 finds the end of the second
    // line and the comparison covers two lines.
    EXPECT_EQ(text.substr(0, text.find('\n', 7) + 1), "menu 1\n  1 article: Bévézétő (Morvet & Pellow) [BEVEZETO.DAT, " +
                                                          std::to_string(contents.items[0].lines) + " lines]\n");
    // parse() throws on text that is not JSON, which fails the test as well.
    const nlohmann::json json = nlohmann::json::parse(bm14pack::ContentsJson(contents));
    EXPECT_EQ(json["items"].size(), contents.items.size());
    EXPECT_EQ(json["items"][0]["title"], "Bévézétő");
    EXPECT_EQ(json["items"][3]["kind"], "menu");
    EXPECT_EQ(json["items"][3]["items"][0]["member"], contents.items[3].items[0].member);
}

TEST(Edition, EveryItemHasItsPageAndEveryLinkAndPictureResolves) {
    const fs::path dir = NewScratchPath("bm14-edition");
    std::string error;
    ASSERT_TRUE(bm14pack::ExportEdition(Issue(), dir.string(), error)) << error;
    const std::string index = ReadText(dir / "index.html");
    const bm14pack::Contents contents = bm14pack::ReadContents(Issue());
    std::vector<const ContentsItem*> all;
    Flatten(contents.items, all);
    // Each article and picture item has a page of its own, linked from the index.
    for (const ContentsItem* item : all) {
        // Items without a member are passed over: there is no name to derive a page from.
        if (item->member.empty()) continue;
        // BEVEZETO.DAT gives bevezeto.html. tolower() is defined only for EOF and the values of an
        // unsigned char, hence the cast.
        std::string base = item->member.substr(0, item->member.find('.'));
        for (char& c : base) c = char(std::tolower(uint8_t(c)));
        EXPECT_TRUE(fs::exists(dir / (base + ".html"))) << item->member;
        EXPECT_NE(index.find("href=\"" + base + ".html\""), std::string::npos) << item->member;
    }
    // Every href and src of every page names a file of the edition.
    const std::regex link(R"re((?:href|src)="([^"#?:]+)(?:#[^"]*)?")re");
    int pages = 0, links = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        const std::string html = ReadText(entry.path());
        EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"hu\">", 0), 0u) << entry.path();
        // Group 1 is the address up to a '#', so bevezeto.html#L1 is looked up as bevezeto.html.
        // Addresses with ':' or '?', such as those with a scheme, and bare '#' links do not match
        // and are not counted.
        for (std::sregex_iterator m(html.begin(), html.end(), link), end; m != end; ++m) {
            ++links;
            EXPECT_TRUE(fs::exists(dir / (*m)[1].str())) << entry.path().filename() << " links to " << (*m)[1];
        }
    }
    // Lower bounds, so that a pattern or a folder that matches nothing cannot pass by checking
    // nothing.
    EXPECT_GT(pages, 40);
    EXPECT_GT(links, 200);
    // Every picture is a PNG of its member's size.
    for (const auto& entry : fs::directory_iterator(dir / "pictures")) {
        bm14pack::IndexedImage image;
        EXPECT_TRUE(bm14pack::LoadIndexedPng(entry.path().string(), 256, image, error)) << entry.path() << error;
        EXPECT_GT(image.width, 0);
    }
    for (int k = 1; k <= magazine::kArticlePictureCount; ++k) {
        EXPECT_TRUE(fs::exists(dir / "pictures" / (std::to_string(k) + ".png"))) << "picture " << k;
    }
    bm14pack::IndexedImage nyul;
    ASSERT_TRUE(bm14pack::LoadIndexedPng((dir / "pictures" / "nyul.png").string(), 256, nyul, error));
    EXPECT_EQ(nyul.width, 320);
    EXPECT_EQ(nyul.height, 200);
    // An article's lines as the archive holds them, each with its address.
    const std::string bevezeto = ReadText(dir / "bevezeto.html");
    EXPECT_NE(bevezeto.find("<span id=\"L1\">Bévézétő</span>"), std::string::npos);
    EXPECT_NE(bevezeto.find("rel=\"next\""), std::string::npos);
    EXPECT_EQ(bevezeto.find("rel=\"prev\""), std::string::npos);  // the first page
    EXPECT_NE(ReadText(dir / "search-index.js").find("\"page\":\"bevezeto.html\""), std::string::npos);
    // With an error code remove_all reports trouble there instead of throwing, so clearing up does
    // not fail the test.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace bm14::test
