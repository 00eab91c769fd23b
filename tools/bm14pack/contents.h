// The table of contents read out of the programs' catalogue and the
// archive: `bm14pack contents` prints it, `bm14pack export` builds the web
// edition from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bm14pack/pack.h"

namespace bm14pack {

struct ContentsPicture {
    std::string member;       // "8.PCX"
    std::string largeMember;  // "8NAGY.PCX", or empty
    int firstLine = 0, lines = 0;  // the article lines it stands beside
    bool present = false;
};

// One catalogue item as the graphical reader's menus show it (UTF-8 texts).
struct ContentsItem {
    int item = 0;
    std::string kind;  // article, article-no-print, picture, menu, back, quit
    std::string title, author, shortTitle;
    std::string member;   // an article's or a picture's member; empty otherwise
    bool present = false;  // the member is in the archive
    int lines = 0;         // an article's lines
    int menu = 0;          // kind "menu" and "back": the menu it leads to
    std::vector<ContentsPicture> pictures;  // beside an article's text
    std::vector<ContentsItem> items;        // kind "menu": that menu's items
};

struct Contents {
    std::vector<ContentsItem> items;  // menu 1's
    std::vector<std::string> titlePictures;  // the start-up pictures found in the archive
};

Contents ReadContents(const LoadedArchive& archive);
// An indented tree, one item a line, its pictures below it.
std::string ContentsText(const Contents& contents);
std::string ContentsJson(const Contents& contents);

}  // namespace bm14pack
