/*
 * Writes the issue as a folder of static web pages with pictures, a style sheet and a script
 * search. ExportEdition reads the contents tree, flattens it into a list of pages with their file
 * names, and then writes the pages one by one, decoding pictures to PNG and gathering article
 * lines for the search index on the way. The home page, the search page, the style and the scripts
 * come last. Pages and the file map point into the contents tree, which must stay alive and
 * unchanged until the end. Texts stay plain UTF-8 until they are put into HTML, where Escaped is
 * applied.
 */
#include "tools/bm14pack/edition.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "cp437/cp437.h"
#include "magazine/catalogue.h"
#include "magazine/pcx_format.h"
#include "tools/bm14pack/contents.h"
#include "tools/bm14pack/pcx.h"

namespace bm14pack {

namespace {

namespace fs = std::filesystem;

// Fits element text and attributes in double quotes; a single quote passes unchanged, so
// attributes built here must use double quotes. Characters are handled once, so the ampersand of
// an added entity is not escaped again. Bytes of multi-byte UTF-8 characters match none of the
// cases and pass through whole.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
    return out;
}

// An RGB picture as PNG.
bool WritePng(const fs::path& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before setjmp, so that a jump back from libpng does not pass over its construction and
    // it is still destroyed normally.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    bool ok = png && info;
    // libpng reports an error by jumping back here with a non-zero value, which leads to the else
    // branch. Both ways then meet at the same clean-up.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Rows lie end to end: at width 320, row 2 starts at byte 1920.
        for (int y = 0; y < height; ++y) rows[size_t(y)] = const_cast<png_bytep>(rgb.data() + size_t(y) * width * 3);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // fclose writes out what is still buffered, so a full disk may show up only here. It is called
    // first, so the file is closed even when ok is false.
    return std::fclose(file) == 0 && ok;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// A full-screen picture: rows of Xmax + 1 made even, the 768 palette bytes at the end.
bool FullScreenPicture(const std::vector<uint8_t>& member, Picture& out) {
    PcxPicture pcx;
    // The size test keeps the palette pointer below, counted back from the end, inside the member
    // and behind the header.
    if (!ReadPcxHeader(member, pcx) || member.size() < size_t(magazine::kPcxHeaderBytes + magazine::kPcxPaletteBytes)) return false;
    // No reader shows more; an archive from elsewhere may claim anything.
    if (pcx.width > kPictureMaxWidth || pcx.height > kPictureMaxHeight) return false;
    // A stored row can be longer than the picture is wide, so decoding goes by rowLength and the
    // output by width.
    const int rowLength = int(magazine::PcxRowLength(uint16_t(pcx.width - 1)));
    if (!DecodePcx(member, rowLength, pcx)) return false;
    const uint8_t* palette = member.data() + member.size() - magazine::kPcxPaletteBytes;
    out.width = pcx.width, out.height = pcx.height;
    out.rgb.assign(size_t(out.width) * out.height * 3, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // With rows of 320 and a width of 319, pixel x 5 of row 2 is read at 645 and written
            // as pixel 643, which drops the padding. Pixels beyond the decoded data take entry 0.
            const size_t at = size_t(y) * rowLength + x;
            const uint8_t v = at < pcx.pixels.size() ? pcx.pixels[at] : 0;
            std::memcpy(&out.rgb[(size_t(y) * out.width + x) * 3], palette + 3 * v, 3);
        }
    }
    return true;
}

// A picture beside article text: rows of BytesPerLine, a marker, then the
// colours 0..70.
bool ArticlePicture(const std::vector<uint8_t>& member, Picture& out) {
    PcxPicture pcx;
    if (!ReadPcxHeader(member, pcx) || pcx.bytesPerLine <= 0) return false;
    // pcx.width needs no limit of its own, because the output width is cut to bytesPerLine below.
    if (pcx.bytesPerLine > kInlineMaxWidth || pcx.height > kInlineMaxHeight) return false;
    if (!DecodePcx(member, pcx.bytesPerLine, pcx)) return false;
    uint8_t palette[3 * magazine::kArticlePictureColours] = {};
    for (size_t i = 0; i < sizeof palette; ++i) {
        // The colours are found from where the pixel data ended, so this must follow DecodePcx.
        // The 1 steps over the marker byte, whose value is not tested. Colours cut off by the
        // member's end become 0.
        const size_t at = pcx.pixelEnd + 1 + i;
        palette[i] = at < member.size() ? member[at] : 0;
    }
    // A width beyond bytesPerLine would read on into the next row: width 120 with rows of 100
    // gives a picture 100 wide.
    out.width = std::min(pcx.width, pcx.bytesPerLine), out.height = pcx.height;
    out.rgb.assign(size_t(out.width) * out.height * 3, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const size_t at = size_t(y) * pcx.bytesPerLine + x;
            uint8_t v = at < pcx.pixels.size() ? pcx.pixels[at] : 0;
            // The palette table has room for kArticlePictureColours entries, so a higher index
            // would read past it; such a pixel takes entry 0.
            if (v >= magazine::kArticlePictureColours) v = 0;
            std::memcpy(&out.rgb[(size_t(y) * out.width + x) * 3], palette + 3 * v, 3);
        }
    }
    return true;
}

// One page of the edition in reading order.
struct Page {
    const ContentsItem* item = nullptr;  // nullptr: a title picture
    std::string member;                  // the article's or picture's member
    std::string file;                    // "bevezeto.html"
    std::string title;
};

// "8.PCX" gives "8"; a name without a dot is kept whole. The cast to uint8_t is needed because
// tolower is undefined for negative values, which a plain char above 127 may have.
std::string BaseName(const std::string& member) {
    std::string name = member.substr(0, member.find('.'));
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    return name;
}

// Goes through the menus depth first, so a submenu's pages stand where the submenu stood. A menu
// has no page of its own, and items without a member, or whose member is missing, get none either.
void CollectPages(const std::vector<ContentsItem>& items, std::vector<Page>& pages, std::map<std::string, int>& used) {
    for (const ContentsItem& item : items) {
        if (item.kind == "menu") {
            CollectPages(item.items, pages, used);
            continue;
        }
        if (item.member.empty() || !item.present) continue;
        std::string base = BaseName(item.member);
        // used counts base names over the whole recursion. If two items both come to "x" and the
        // second is item 12, they get x.html and x-12.html.
        if (used[base]++ > 0) base += "-" + std::to_string(item.item);
        pages.push_back({&item, item.member, base + ".html", item.shortTitle.empty() ? item.title : item.shortTitle});
    }
}

// Serves both as the file looked for in the edition folder and as the address in the style sheet,
// which lies in that same folder.
const char kWebFont[] = "bm14font.woff2";

// The class names and the results id are those written by the page code below and by the search
// script, so they must change together.
const char kStyle[] = R"(:root { color-scheme: dark; }
body { margin: 0 auto; max-width: 52em; padding: 0.5em 1em 2em; background: #14001e; color: #e8e0d0;
       font: 1rem/1.5 sans-serif; }
a { color: #ffd27a; }
header, footer, nav { margin: 0.5em 0; }
nav.pages { display: flex; flex-wrap: wrap; gap: 0.5em 1.5em; }
h1 { font-size: 1.5em; margin: 0.5em 0 0.2em; color: #fff3c0; }
.author { margin: 0 0 1em; color: #d0c0a0; }
/* The magazine's lines: 80 columns of a fixed-width face, narrowed on a phone. */
.article { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace;
           font-size: min(16px, calc((100vw - 2.5rem) / 48.5)); line-height: 1.25; }
.article pre { margin: 0; white-space: pre; font: inherit; overflow-x: auto; }
.beside { display: flex; align-items: flex-start; gap: 0.5em; }
.beside pre { flex: 0 0 auto; }
.beside img { min-width: 0; max-width: 30%; height: auto; }
img.picture { max-width: 100%; height: auto; image-rendering: pixelated; }
ul.contents ul { margin: 0.2em 0; }
.kind { color: #a898c0; font-size: 0.85em; }
#results li { margin-bottom: 0.5em; }
#results .line { font-family: monospace; white-space: pre-wrap; }
label { display: block; margin: 0.5em 0; }
input[type=search] { font-size: 1rem; width: 100%; max-width: 30em; padding: 0.3em; }
)";

// Runs as soon as it is loaded and needs the index and the q, results and summary elements to
// exist by then. fold splits letters from their accents and drops the accents, so "Őr" and "or"
// compare equal; article lines are folded once at the start. The list stops at 500 hits. Found
// text is set as textContent, so the index carries it unescaped.
const char kSearchScript[] = R"(// The edition's search: every article's lines are in search-index.js;
// letters compare without case and accents (o finds ó, ö, ő).
(function () {
  'use strict';
  function fold(text) {
    return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
  }
  var articles = window.EDITION_INDEX || [];
  var folded = articles.map(function (a) { return a.lines.map(fold); });
  var input = document.getElementById('q');
  var results = document.getElementById('results');
  var summary = document.getElementById('summary');
  function search() {
    var needle = fold(input.value.trim());
    results.textContent = '';
    if (!needle) { summary.textContent = ''; return; }
    var hits = 0;
    articles.forEach(function (article, a) {
      folded[a].forEach(function (line, n) {
        if (line.indexOf(needle) < 0 || hits >= 500) return;
        ++hits;
        var item = document.createElement('li');
        var link = document.createElement('a');
        link.href = article.page + '#L' + (n + 1);
        link.textContent = article.title + ', ' + (n + 1) + '. sor';
        var text = document.createElement('div');
        text.className = 'line';
        text.textContent = article.lines[n];
        item.appendChild(link);
        item.appendChild(text);
        results.appendChild(item);
      });
    });
    summary.textContent = hits === 0 ? 'Nincs találat.' : hits + ' találat' + (hits >= 500 ? ' (az első 500)' : '') + '.';
  }
  input.addEventListener('input', search);
  var q = new URLSearchParams(location.search).get('q');
  if (q) { input.value = q; }
  search();
})();
)";

// Takes the title unescaped and leaves body open; the caller adds the closing tags. The empty data
// icon keeps browsers from asking for a favicon.
std::string Head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           Escaped(title) + " – Brindlemoor 14</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n"
           "<link rel=\"icon\" href=\"data:,\">\n</head>\n<body>\n";
}

// The links between pages; `label` names the navigation (each of a page's two its own).
std::string Navigation(const std::vector<Page>& pages, size_t i, const std::string& label) {
    // label goes in as it is, so it must already be fit for an attribute; the page titles are
    // escaped here.
    std::string out = "<nav class=\"pages\" aria-label=\"" + label + "\">\n<a href=\"index.html\">Tartalom</a>\n";
    if (i > 0) out += "<a href=\"" + pages[i - 1].file + "\" rel=\"prev\">Előző: " + Escaped(pages[i - 1].title) + "</a>\n";
    // Written as i + 1 rather than size() - 1, which would wrap round for an empty list.
    if (i + 1 < pages.size()) {
        out += "<a href=\"" + pages[i + 1].file + "\" rel=\"next\">Következő: " + Escaped(pages[i + 1].title) + "</a>\n";
    }
    out += "<a href=\"search.html\">Keresés</a>\n</nav>\n";
    return out;
}

// files is keyed by the address of an item, so this must be given the very tree the pages were
// collected from; a copy would come out without links.
void AppendContents(const std::vector<ContentsItem>& items, const std::map<const ContentsItem*, std::string>& files,
                    std::string& out) {
    out += "<ul class=\"contents\">\n";
    for (const ContentsItem& item : items) {
        // Going back and quitting mean nothing on a web page, where the links do that work.
        if (item.kind == "back" || item.kind == "quit") continue;
        out += "<li>";
        const auto file = files.find(&item);
        if (file != files.end()) {
            out += "<a href=\"" + file->second + "\">" + Escaped(item.title) + "</a>";
        } else {
            out += Escaped(item.title);
        }
        if (!item.author.empty()) out += " <span class=\"kind\">– " + Escaped(item.author) + "</span>";
        if (item.kind == "picture") out += " <span class=\"kind\">(kép)</span>";
        // The nested list goes inside the submenu's own list item, which is closed after it.
        if (item.kind == "menu") {
            out += "\n";
            AppendContents(item.items, files, out);
        }
        out += "</li>\n";
    }
    out += "</ul>\n";
}

bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test brings out errors in the last buffered bytes. A failed open also
    // leaves the stream failed, so the one test covers opening, writing and closing.
    out.close();
    if (!out) error = "cannot write " + path.string();
    return bool(out);
}

}  // namespace

// Stops at the first folder or file that cannot be written and says which in error; files written
// before that stay in the folder.
bool ExportEdition(const LoadedArchive& archive, const std::string& folder, std::string& error) {
    const fs::path dir(folder);
    std::error_code ec;
    // Makes the edition folder as well as the one inside it. Folders that already exist are no
    // error.
    fs::create_directories(dir / "pictures", ec);
    if (ec) return error = "cannot make " + (dir / "pictures").string() + " (" + ec.message() + ")", false;
    const Contents contents = ReadContents(archive);
    std::vector<Page> pages;
    std::map<std::string, int> used;
    CollectPages(contents.items, pages, used);
    for (const std::string& name : contents.titlePictures) {
        std::string base = BaseName(name);
        // Title pictures share the name count with the menu pages, so one whose base name is
        // already taken gets "-cim" added.
        if (used[base]++ > 0) base += "-cim";
        pages.push_back({nullptr, name, base + ".html", "Címlap: " + name});
    }
    std::map<const ContentsItem*, std::string> files;
    for (const Page& page : pages) {
        // Title pictures have no catalogue item and so stay out of this map; the home page lists
        // them separately.
        if (page.item) files[page.item] = page.file;
    }

    nlohmann::ordered_json index = nlohmann::ordered_json::array();
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        const std::vector<uint8_t> member = archive.Member(archive::FindMember(archive.directory, page.member));
        std::string html = Head(page.title) + "<header>" + Navigation(pages, i, "Lapozás") + "</header>\n<main>\n";
        // Pages come from items with a member, which are articles or pictures, so what is not a
        // picture here is text. A title picture has no item and takes the picture branch.
        const bool article = page.item && page.item->kind != "picture";
        if (article) {
            const ContentsItem& item = *page.item;
            html += "<h1>" + Escaped(page.title) + "</h1>\n";
            if (!item.author.empty()) html += "<p class=\"author\">" + Escaped(item.author) + "</p>\n";
            std::vector<std::string> lines;
            // Converted once, so that the page and the search index hold the same lines under the
            // same numbers.
            for (const std::string& line : ArticleLines(member)) lines.push_back(cp437::ToUtf8(line));
            // The pictures that stand beside the text, by their first line.
            std::map<int, std::pair<std::string, const ContentsPicture*>> beside;
            for (const ContentsPicture& p : item.pictures) {
                Picture picture;
                const uint16_t at = archive::FindMember(archive.directory, p.member);
                // A picture that is missing or cannot be decoded is passed over, and its lines
                // then run on as ordinary text.
                if (at == 0 || !ArticlePicture(archive.Member(at), picture)) continue;
                const std::string png = "pictures/" + BaseName(p.member) + ".png";
                if (!WritePng(dir / png, picture.width, picture.height, picture.rgb)) {
                    return error = "cannot write " + (dir / png).string(), false;
                }
                beside[p.firstLine] = {png, &p};
            }
            html += "<div class=\"article\">\n";
            auto lineSpan = [&](int n) {
                return "<span id=\"L" + std::to_string(n) + "\">" + Escaped(lines[size_t(n - 1)]) + "</span>\n";
            };
            std::string pre;
            int n = 1;
            const int count = int(lines.size());
            while (n <= count) {
                const auto picture = beside.find(n);
                if (picture == beside.end()) {
                    pre += lineSpan(n++);
                    continue;
                }
                // The collected lines must go out before the picture's block, or the text would
                // change order.
                if (!pre.empty()) html += "<pre>" + pre + "</pre>\n", pre.clear();
                const int last = std::min(count, n + picture->second.second->lines - 1);
                std::string side;
                for (; n <= last; ++n) side += lineSpan(n);
                html += "<div class=\"beside\"><pre>" + side + "</pre><img src=\"" + picture->second.first +
                        "\" alt=\"Kép a cikkhez: " + Escaped(page.title) + "\"></div>\n";
            }
            // Writes the lines after the last picture, or the whole article if it has none.
            if (!pre.empty()) html += "<pre>" + pre + "</pre>\n";
            html += "</div>\n";
            // The field names are those the search script reads. The lines go in unescaped, and a
            // line's place in the array plus 1 is its number on the page.
            nlohmann::ordered_json entry;
            entry["page"] = page.file;
            entry["title"] = page.title;
            entry["lines"] = lines;
            index.push_back(entry);
        } else {
            Picture picture;
            if (!FullScreenPicture(member, picture)) continue;
            const std::string png = "pictures/" + BaseName(page.member) + ".png";
            if (!WritePng(dir / png, picture.width, picture.height, picture.rgb)) {
                return error = "cannot write " + (dir / png).string(), false;
            }
            html += "<h1>" + Escaped(page.title) + "</h1>\n<p><img class=\"picture\" src=\"" + png + "\" width=\"" +
                    std::to_string(picture.width) + "\" height=\"" + std::to_string(picture.height) + "\" alt=\"" +
                    Escaped(page.title) + "\"></p>\n";
        }
        html += "</main>\n<footer>" + Navigation(pages, i, "Lapozás a lap alján") + "</footer>\n</body>\n</html>\n";
        if (!WriteText(dir / page.file, html, error)) return false;
    }

    std::string home = Head("Tartalom") + "<main>\n<h1>Brindlemoor 14</h1>\n"
                       "<p>A Brindlemoor lemezújság 14. száma, weblapként. <a href=\"search.html\">Keresés a cikkekben</a></p>\n";
    AppendContents(contents.items, files, home);
    std::string titles;
    for (const Page& page : pages) {
        if (!page.item) titles += "<li><a href=\"" + page.file + "\">" + Escaped(page.title) + "</a></li>\n";
    }
    // The heading is left out when the archive holds no title picture.
    if (!titles.empty()) home += "<h2>Címlapok</h2>\n<ul>\n" + titles + "</ul>\n";
    home += "</main>\n</body>\n</html>\n";

    // The order at the end matters: the form and result elements come first, then the index, then
    // the script that reads them all at once. Returning false on submit keeps the Enter key from
    // reloading the page.
    const std::string search = Head("Keresés") +
                               "<header><nav class=\"pages\" aria-label=\"Lapozás\"><a href=\"index.html\">Tartalom</a></nav></header>\n"
                               "<main>\n<h1>Keresés a cikkekben</h1>\n"
                               "<form role=\"search\" onsubmit=\"return false\">\n"
                               "<label for=\"q\">Keresett szöveg (kis- és nagybetű, ékezet nem számít)</label>\n"
                               "<input type=\"search\" id=\"q\" name=\"q\" autocomplete=\"off\">\n</form>\n"
                               "<p id=\"summary\" role=\"status\"></p>\n<ol id=\"results\"></ol>\n</main>\n"
                               "<script src=\"search-index.js\"></script>\n<script src=\"search.js\"></script>\n"
                               "</body>\n</html>\n";
    // The issue's own font, when tools/webfont made it into the folder first:
    // 8 x 16 cells, so 80 columns are 40 em.
    std::string style = kStyle;
    // The folder is looked at during this export, so a font added later needs another export to be
    // used.
    if (fs::exists(dir / kWebFont)) {
        // The added article rule has the same specificity as the one in kStyle and wins by coming
        // later, so it must stay behind it.
        style = std::string("@font-face { font-family: \"Brindlemoor 14\"; src: url(\"") + kWebFont +
                "\") format(\"woff2\"); }\n" + style +
                ".article { font-family: \"Brindlemoor 14\", monospace; line-height: 1;\n"
                "           font-size: min(16px, calc((100vw - 2.5rem) / 40.5)); }\n";
    }
    // The files are written in this order, and the first failure ends the chain with its message
    // in error.
    return WriteText(dir / "index.html", home, error) && WriteText(dir / "search.html", search, error) &&
           WriteText(dir / "style.css", style, error) && WriteText(dir / "search.js", kSearchScript, error) &&
           WriteText(dir / "search-index.js", "window.EDITION_INDEX = " + index.dump() + ";\n", error);
}

}  // namespace bm14pack
