// The issue's table of contents, built into both readers: the catalogue
// items, the menu tables, the pictures beside article text, the fixed member
// names, and the list of every archive member the readers name. Texts are
// code page 437 bytes.
//
// The tables themselves are constants (IssueCatalogue and the rest); each
// reader copies them into its globals at start-up, so a reader of the tables
// (bm14pack check, the content tests) needs no reader state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/fixed_string.h"

namespace magazine {

inline constexpr int kCatalogueSize = 100;
inline constexpr int kMenuCount = 100;
inline constexpr int kArticlePictureCount = 9;

// What choosing an item does (the graphical reader's kinds; the text-mode
// reader adds its settings kinds 3, 4, 5, 9, 10, 11 and 14).
enum ItemKind : uint8_t {
    kKindArticle = 1,
    kKindQuit = 2,
    kKindPicture = 6,
    kKindBookmarkArticle = 7,
    kKindSubmenu = 8,
    kKindSettingsMenu = 9,
    kKindArticleNoPrint = 12,
    kKindPictureSequence = 13,
};

struct CatalogueItem {
    archive::FixedString<60> title;
    uint8_t kind = 0;
    archive::FixedString<20> key;  // member name, or a menu number in decimal
    uint8_t menu = 0;     // 0: an empty slot
    archive::FixedString<15> author;
    archive::FixedString<39> shortTitle;
};

struct ArticlePicture {
    uint8_t item = 0;        // the catalogue item whose article shows it
    uint8_t lines = 0;       // height in 16-pixel text lines
    uint16_t firstLine = 0;  // article line of the picture's top
    uint16_t x = 0;          // left screen column
    uint8_t hasLargeVersion = 0;
};

// 1-based tables; index 0 is never used.
using CatalogueTable = std::array<CatalogueItem, kCatalogueSize + 1>;
using MenuTable = std::array<uint8_t, kMenuCount + 1>;
using ArticlePictureTable = std::array<ArticlePicture, kArticlePictureCount + 1>;

// The pictures beside article text: record k is the member k + ".PCX"
// (ArticlePictureMember), with a full-screen version k + "NAGY.PCX" when
// hasLargeVersion is set.
inline constexpr ArticlePictureTable IssueArticlePictures = {{
    {},
    {23, 13, 211, 488, 0},
    {43, 13, 1, 478, 0},
    {23, 13, 63, 510, 0},
    {23, 13, 135, 512, 0},
    {26, 13, 1, 490, 0},
    {27, 13, 1, 488, 0},
    {23, 13, 3, 512, 0},
    {3, 13, 1, 487, 0},
    {50, 13, 1, 472, 0},
}};
std::string ArticlePictureMember(int k);       // "1.PCX" .. "9.PCX"
std::string LargeArticlePictureMember(int k);  // "1NAGY.PCX" ..

// The constant catalogues, built on first use: bm14's with author and short
// title (short titles of articles filled from the title), bm14b's with its
// settings menus and only title, kind, key and menu.
const CatalogueTable& IssueCatalogue();
const CatalogueTable& IssueTextCatalogue();

// The readers' copies. Only LastPosition changes after start-up.
extern CatalogueTable Catalogue;           // bm14
extern CatalogueTable TextCatalogue;       // bm14b
extern MenuTable ParentMenu;               // the menu that Esc leads to; 0 quits
extern MenuTable LastPosition;             // the row highlighted when a menu is shown
extern ArticlePictureTable ArticlePictures;

// bm14: fills Catalogue, ParentMenu (every menu 1, menu 1 itself 0),
// LastPosition (all 1) and ArticlePictures.
void BuildCatalogue();
// bm14b: fills TextCatalogue (the same items plus the settings menus),
// ParentMenu (menus 17, 18 and 19 lead to 10) and LastPosition.
void BuildTextCatalogue();
// Every table empty, as before a build.
void ResetCatalogue();

// The items of a menu in index order: their count, and their numbers in items[0..count-1].
int MenuItems(const CatalogueTable& table, uint8_t menu, uint8_t items[kCatalogueSize]);
// The item at 1-based position `position` of a menu, or 0.
uint8_t ItemAtPosition(const CatalogueTable& table, uint8_t menu, int position);

// The text-mode reader's pictures of articles, by the article's member name.
struct TextModePicture {
    std::string_view fileKey;
    std::string_view picture;
};
inline constexpr std::array<TextModePicture, 5> TextModePictures = {{
    {"ROMAI.DAT", "2.PCX"},
    {"RUNA.DAT", "5.PCX"},
    {"TRUBADUR.DAT", "6.PCX"},
    {"XAVO.DAT", "8.PCX"},
    {"INTERJU.DAT", "9.PCX"},
}};
// The picture member of an article key, or empty.
std::string_view TextModePictureOf(std::string_view fileKey);

// The fixed member names the readers use besides the catalogue's keys.
inline constexpr std::string_view kArtworkMember = "BMTHINGS.DAT";
inline constexpr std::string_view kScrollPictures[2] = {"SCROLL2.PCX", "SCROLL3.PCX"};
inline constexpr std::string_view kFarewellPicture = "WINSUX4.PCX";
inline constexpr std::string_view kTitlePictures[3] = {"CIMLAP.PCX", "BM14LG13.PCX", "DRAKIBIG.PCX"};
inline constexpr std::string_view kTextModeTitlePictures[3] = {"KISCIMLP.PCX", "SMALLLG3.PCX", "DRAKI33.PCX"};

// How a reader uses a member.
enum class MemberUse {
    Article,        // scrambled text lines
    Picture,        // full-screen PCX, shown by bm14 up to 640x480
    SmallPicture,   // full-screen PCX of bm14b's start-up, 320x200
    InlinePicture,  // picture beside article text (IssueArticlePictures record `picture`)
    Font,           // 4096-byte font
    Artwork,        // BMTHINGS.DAT
};

struct IssueMember {
    std::string name;
    MemberUse use;
    int picture = 0;  // InlinePicture: the record number 1..9
};

// Every member that either reader names, each once, in a fixed order.
std::vector<IssueMember> IssueMembers();

}  // namespace magazine
