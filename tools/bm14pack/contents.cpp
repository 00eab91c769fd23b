/*
 * Builds a tree of the issue's menus from the catalogue, marks which members the archive really
 * holds, and writes that tree as indented text or as JSON. ReadContents starts at menu 1;
 * Reader::Menu and Reader::Item then call one another, going down a level at each submenu. The two
 * writers work from the finished tree alone and follow the same nesting. The kind strings steer
 * them, so a submenu's items are visited for "menu" and not for "back".
 */
#include "tools/bm14pack/contents.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "cp437/cp437.h"
#include "magazine/catalogue.h"

namespace bm14pack {

namespace {

// These words are compared elsewhere, by the writers below and by the web export, so a changed
// word must change there too. An unlisted value 9 becomes "kind 9", which gets no member and no
// child items.
std::string KindName(uint8_t kind) {
    switch (kind) {
        case magazine::kKindArticle: return "article";
        case magazine::kKindArticleNoPrint: return "article-no-print";
        case magazine::kKindPicture: return "picture";
        case magazine::kKindSubmenu: return "menu";
        case magazine::kKindQuit: return "quit";
        default: return "kind " + std::to_string(kind);
    }
}

// Keeps a reference to the archive, which must therefore outlive the Reader.
struct Reader {
    const LoadedArchive& archive;
    const magazine::CatalogueTable& catalogue = magazine::IssueCatalogue();

    uint16_t Find(const std::string& name) const { return archive::FindMember(archive.directory, name); }

    // path holds the menus open between menu 1 and this one. The push comes before the items are
    // read, so that an item leading back here is recognised; the pop lets another branch show the
    // same menu again.
    std::vector<ContentsItem> Menu(uint8_t menu, std::vector<uint8_t>& path) const {
        path.push_back(menu);
        std::vector<ContentsItem> out;
        uint8_t numbers[magazine::kCatalogueSize];
        const int n = magazine::MenuItems(catalogue, menu, numbers);
        for (int i = 0; i < n; ++i) out.push_back(Item(numbers[i], path));
        path.pop_back();
        return out;
    }

    ContentsItem Item(uint8_t number, std::vector<uint8_t>& path) const {
        const magazine::CatalogueItem& c = catalogue[number];
        ContentsItem item;
        item.item = number;
        item.kind = KindName(c.kind);
        item.title = cp437::ToUtf8(c.title.View());
        item.author = cp437::ToUtf8(c.author.View());
        item.shortTitle = cp437::ToUtf8(c.shortTitle.View());
        const std::string key(c.key.View());
        if (c.kind == magazine::kKindSubmenu) {
            // A submenu's key is the target menu's number in digits. atoi gives 0 for text without
            // a number, and the range test below turns that into "back".
            item.menu = std::atoi(key.c_str());
            bool back = false;
            // With path {1, 3}, an item whose key is "1" leads back to an open menu and is not
            // entered. Without this test two menus naming each other would recurse without end.
            for (uint8_t m : path) back = back || m == item.menu;
            if (back || item.menu < 1 || item.menu > magazine::kMenuCount) {
                item.kind = "back";
            } else {
                // The range test has passed, so the number can be narrowed for the call.
                item.items = Menu(uint8_t(item.menu), path);
            }
        } else if (c.kind == magazine::kKindArticle || c.kind == magazine::kKindArticleNoPrint ||
                   c.kind == magazine::kKindPicture) {
            item.member = key;
            const uint16_t index = Find(key);
            // Index 0 stands for a member that was not found. The line count then stays 0, and the
            // writers leave it out.
            item.present = index != 0;
            if (index != 0 && c.kind != magazine::kKindPicture) item.lines = int(ArticleLines(archive.Member(index)).size());
            // The picture table is numbered from 1, and k also gives the member names, so it must
            // stay the table index.
            for (int k = 1; k <= magazine::kArticlePictureCount; ++k) {
                const magazine::ArticlePicture& p = magazine::IssueArticlePictures[k];
                if (p.item != number) continue;
                ContentsPicture picture;
                picture.member = magazine::ArticlePictureMember(k);
                if (p.hasLargeVersion) picture.largeMember = magazine::LargeArticlePictureMember(k);
                picture.firstLine = p.firstLine;
                picture.lines = p.lines;
                picture.present = Find(picture.member) != 0;
                item.pictures.push_back(picture);
            }
            // Table order need not follow the text, so the pictures are put in the order in which
            // a reader meets them.
            std::sort(item.pictures.begin(), item.pictures.end(),
                      [](const ContentsPicture& a, const ContentsPicture& b) { return a.firstLine < b.firstLine; });
        }
        return item;
    }
};

// One depth step is two spaces. An item at depth 1 starts at column 2, its "menu" heading at
// column 4 and its children, at depth 3, at column 6.
void AppendText(const ContentsItem& item, int depth, std::string& out) {
    const std::string indent(size_t(2 * depth), ' ');
    out += indent + std::to_string(item.item) + " " + item.kind + ": " + item.title;
    if (!item.author.empty()) out += " (" + item.author + ")";
    if (!item.member.empty()) {
        out += " [" + item.member + (item.present ? "" : ", missing");
        if (item.lines > 0) out += ", " + std::to_string(item.lines) + " lines";
        out += "]";
    }
    if (item.kind == "back") out += " -> menu " + std::to_string(item.menu);
    out += "\n";
    for (const ContentsPicture& p : item.pictures) {
        out += indent + "    picture " + p.member + " at line " + std::to_string(p.firstLine) + ", " +
               std::to_string(p.lines) + " lines" + (p.largeMember.empty() ? "" : ", large " + p.largeMember) +
               (p.present ? "" : ", missing") + "\n";
    }
    if (item.kind == "menu") {
        out += indent + "  menu " + std::to_string(item.menu) + "\n";
        for (const ContentsItem& child : item.items) AppendText(child, depth + 2, out);
    }
}

// Keys keep the order in which they are set here. Empty texts and zero line counts are left out,
// while "present" accompanies a member whether true or false.
nlohmann::ordered_json ItemJson(const ContentsItem& item) {
    nlohmann::ordered_json j;
    j["item"] = item.item;
    j["kind"] = item.kind;
    j["title"] = item.title;
    if (!item.author.empty()) j["author"] = item.author;
    if (!item.shortTitle.empty()) j["shortTitle"] = item.shortTitle;
    if (!item.member.empty()) {
        j["member"] = item.member;
        j["present"] = item.present;
    }
    if (item.lines > 0) j["lines"] = item.lines;
    if (item.kind == "menu" || item.kind == "back") j["menu"] = item.menu;
    if (!item.pictures.empty()) {
        j["pictures"] = nlohmann::ordered_json::array();
        for (const ContentsPicture& p : item.pictures) {
            nlohmann::ordered_json pj;
            pj["member"] = p.member;
            pj["present"] = p.present;
            pj["firstLine"] = p.firstLine;
            pj["lines"] = p.lines;
            if (!p.largeMember.empty()) pj["large"] = p.largeMember;
            j["pictures"].push_back(pj);
        }
    }
    if (item.kind == "menu") {
        // Set before the loop, so a menu without items still has an "items" array.
        j["items"] = nlohmann::ordered_json::array();
        for (const ContentsItem& child : item.items) j["items"].push_back(ItemJson(child));
    }
    return j;
}

}  // namespace

Contents ReadContents(const LoadedArchive& archive) {
    Reader reader{archive};
    Contents contents;
    std::vector<uint8_t> path;
    contents.items = reader.Menu(1, path);
    // The start-up pictures are not reached through the menus, so they are looked up by name and
    // kept in table order.
    for (std::string_view name : magazine::kTitlePictures) {
        if (reader.Find(std::string(name)) != 0) contents.titlePictures.emplace_back(name);
    }
    return contents;
}

std::string ContentsText(const Contents& contents) {
    std::string out = "menu 1\n";
    for (const ContentsItem& item : contents.items) AppendText(item, 1, out);
    if (!contents.titlePictures.empty()) {
        out += "title pictures:";
        for (const std::string& name : contents.titlePictures) out += " " + name;
        out += "\n";
    }
    return out;
}

std::string ContentsJson(const Contents& contents) {
    nlohmann::ordered_json j;
    j["menu"] = 1;
    j["items"] = nlohmann::ordered_json::array();
    for (const ContentsItem& item : contents.items) j["items"].push_back(ItemJson(item));
    j["titlePictures"] = contents.titlePictures;
    // Code page 437 text read as Hungarian is always valid UTF-8; a byte that
    // is not comes out replaced rather than ending the dump.
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace bm14pack
