/*
 * Holds the magazine's table of contents as fixed rows and turns it into the tables that the two
 * readers' menus run on. The rows are converted to code page 437 once, on first use, into constant
 * master tables; the Build functions copy a master into the live globals and set the menu
 * navigation, and must run before the live tables are read. Menu lookups scan whichever table the
 * caller passes. The list of member files is derived from the masters and not from the live
 * tables, so it gives the same result whether or not a Build function has run.
 */
#include "magazine/catalogue.h"

#include <cstdlib>
#include <string>

#include "cp437/cp437.h"
#include "magazine/font_file.h"

namespace magazine {

CatalogueTable Catalogue;
CatalogueTable TextCatalogue;
// Indexed by menu number and shared by both catalogues: BuildCatalogue and BuildTextCatalogue each
// overwrite this table and LastPosition, so the one called last decides their contents.
MenuTable ParentMenu;
MenuTable LastPosition;
ArticlePictureTable ArticlePictures;

namespace {

// The table is written in UTF-8 with the magazine's spelling (ô for ő, û for
// ű; ì, ù and Å are the code page's own letters) and stored as code page 437.
struct Row {
    // The item number is the row's index in the catalogue table, not its place in the array, so it
    // must be unique and within the table. The menu is the one that lists the item. The kind
    // decides how the key is read: a member name in some rows, a number in others.
    uint8_t item, menu, kind;
    const char* key;
    const char* title;
    const char* author;
    const char* shortTitle;  // empty: filled from the title for articles
};

// Item numbers have gaps, which is harmless because unfilled entries stay at their defaults. In
// rows of kind 8 the key is a menu number written as text: item 4 has key "2", and items 11 to 22
// are the ones listed in menu 2. Renumbering a menu therefore means changing both its rows and the
// keys that lead to it.
constexpr Row kIssueRows[] = {
    {1, 1, 1, "BEVEZETO.DAT", "Bévézétô", "Morvet & Pellow", ""},
    {2, 1, 1, "KREDICC.DAT", "Impresszárió, avagy magunkrul", "Morvet & co.", ""},
    {3, 1, 1, "XAVO.DAT", "Betûkészleteink", "Morvet & húg", ""},
    {4, 1, 8, "2", "No vellák'n'Roses", "", ""},
    {5, 1, 6, "NYUL.PCX", "Zsófi-féle egyéves húsvéti nyuszi", "", ""},
    {6, 1, 8, "4", "Mások mit alkottak?", "", ""},
    {7, 1, 8, "5", "ìgy játszunk mi's back!", "", ""},
    {8, 1, 8, "6", "Ådéésdécskova-rovatocskova", "", ""},
    {9, 1, 8, "12", "Meg még ami kimaradt", "", ""},
    {11, 2, 12, "BOK1F.DAT", "Aurelius : Kieran történetei", "Aurelius", "Kieran történetei"},
    {12, 2, 12, "BOK2F.DAT", "Aurelius : Részlet: Artaeumról Taurce il-Anselma keze által", "Aurelius",
     "Artaeumról Taurce il-Anselma keze által"},
    {13, 2, 12, "CSILL.DAT", "Aurelius : Apokalipszis", "Aurelius", "Apokalipszis"},
    {14, 2, 12, "HOLTE.DAT", "Holte : Acélos akarat", "Holte", "Acélos akarat"},
    {15, 2, 12, "HOLTE2.DAT", "Holte : Csupáncsak játék", "Holte", "Csupáncsak játék"},
    {16, 2, 12, "LEGENDA.DAT", "Garmond : Legenda satöbbirôl", "Garmond", "Legenda satöbbirôl"},
    {17, 2, 12, "MARSHAL.DAT", "Garmond : Egy királyi család történeteibôl", "Garmond",
     "Egy királyi család történeteibôl"},
    {18, 2, 12, "NOVEL.DAT", "Vörös : Egy perc húsz másodpercesek", "Vörös Kobold", "Egy perc húsz másodpercesek"},
    {19, 2, 12, "SNKALAND.DAT", "Szilánk : A titokzatos kocsma", "Szilánk", "A titokzatos kocsma"},
    {20, 2, 12, "VEREJTEK.DAT", "Bagoly, a Bölcs : Verejték", "Bagoly", "Verejték"},
    {22, 2, 8, "1", "Vissza", "", ""},
    {23, 4, 1, "BOOK.DAT", "A jólismert könyvajánlás by sokak", "Morvet & Pellow", "Könyvismertetôk"},
    {24, 4, 1, "ISMERT.DAT", "Egy érdekes könyv a sámánokról", "Aurelius", ""},
    {25, 4, 1, "CONVERS.DAT", "RIFTS 1. konverziós könyv (Aurelius)", "Aurelius", "RIFTS 1. konverziós könyv"},
    {26, 4, 1, "RUNA.DAT", "Rúna, '97/1. szám (az új)", "Pellow", "Az új Rúnáról"},
    {27, 4, 1, "TRUBADUR.DAT", "Trubadúr, ez is az új", "Pellow", ""},
    {28, 4, 1, "SNCURSE.DAT", "Curse of the Azure Bonds", "Szilánk", ""},
    {29, 4, 1, "TULELES.DAT", "B. Thornwick - A túlélés kézikönyve (Morvet)", "Morvet",
     "B. Thornwick - A túlélés kézikönyve"},
    {30, 4, 1, "W40K.DAT", "Warhammer 40k ismertetô", "Inkvizítor", ""},
    {33, 4, 8, "1", "Vissza", "", ""},
    {34, 5, 1, "IJM.DAT", "Vörös : M.A.G.U.S.", "Vörös Kobold", "ìgy játszunk mi - M.A.G.U.S."},
    {35, 5, 1, "IJM1.DAT", "Garmond : AD&D elôször", "Garmond", "ìgy játszunk mi - AD&D elôször"},
    {36, 5, 1, "IJM2.DAT", "Garmond : AD&D másodszor", "Garmond", "ìgy játszunk mi - AD&D másodszor"},
    {37, 5, 1, "IJM3.DAT", "Dagonfi : Call of Cthulhu", "Dagonfi", "ìgy játszunk mi - Call of Cthulhu"},
    {38, 5, 1, "POENS.DAT", "M.A.G.U.S.-lista: poénok", "MAGUS levlista", "Poénok és beszólások"},
    {41, 5, 8, "1", "Vissza", "", ""},
    {42, 6, 1, "PLANES.DAT", "Planescape világleírás by Kapuôr", "Kapuôr", "Planescape világleírás"},
    {43, 6, 1, "ROMAI.DAT", "Róma dicsôsége-ismertetô Pellow által", "Pellow", "Róma dicsôsége-ismertetô"},
    {44, 6, 1, "THIEF.DAT", "Tolvajok lábikönyve", "Morvet", "The Complete Thief's Legbook"},
    {45, 6, 1, "HURKA.DAT", "ùj AD&D osztály : a Hurka (Holte)", "Holte", "ùj AD&D osztály : a Hurka"},
    {46, 6, 1, "SNTANACS.DAT", "Ötletek játékosoknak Szilánktól", "Szilánk", "Ötletek játékosoknak"},
    {49, 6, 8, "1", "Vissza", "", ""},
    // Á is stored as Å, the magazine's stand-in for the capital the code page lacks.
    {50, 12, 1, "INTERJU.DAT", "Interjú Fenyvesi Ádámmal és Rigó Katával!", "Brindlemoor", "Interjú"},
    {51, 12, 1, "GONDOLK.DAT", "Pellow elgondolkodott", "Pellow", "Elgondolkodtam"},
    {52, 12, 1, "UJSAGIRO.DAT", "Hogyan szokott készülni a BM?", "Morvet & Pellow", ""},
    {53, 12, 1, "KONYV1.DAT", "Az Orkok házi kosztja és egyéb nyalánkságok", "Morvet", "Ork szakácskönyv"},
    {54, 12, 1, "SARKANY.DAT", "Maren Holloway : Sárkánykönnyek", "Garmond (ford.)", ""},
    {55, 12, 1, "TELAPO.DAT", "Vajon van-é Télapó?", "Ismeretlen", ""},
    {56, 12, 1, "VH.DAT", "A vöröshigany", "Aurelius", ""},
    {59, 12, 8, "1", "Vissza", "", ""},
    {100, 1, 2, "", "Kívézétô", "", ""},
};

// The text-mode reader's settings entry and menus.
constexpr Row kTextModeRows[] = {
    {10, 1, 8, "10", "Szettup", "", ""},
    {81, 10, 8, "17", "Szövegigazítás", "", ""},
    {82, 10, 3, "", "Színbeállítás", "", ""},
    {83, 10, 8, "18", "Háttér", "", ""},
    {84, 10, 8, "19", "Karakterkészlet", "", ""},
    {85, 10, 5, "", "Beállítások elmentése", "", ""},
    {86, 10, 4, "", "Beállítások betöltése", "", ""},
    {87, 10, 11, "", "Alapbeállítások", "", ""},
    {88, 10, 8, "1", "Vissza", "", ""},
    {89, 17, 9, "1", "Középre igazítás", "", ""},
    {90, 17, 9, "2", "Balra igazítás", "", ""},
    {91, 18, 10, "1", "Felirat", "", ""},
    {92, 18, 10, "2", "Minta", "", ""},
    {93, 19, 14, "0", "Az eredeti karakterek", "", ""},
    {94, 19, 14, "1", "Pellow-féle charset", "", ""},
    {95, 19, 14, "2", "Középkori ihletésû", "", ""},
    {96, 19, 14, "3", "Wing Commander stílusú", "", ""},
    {97, 19, 14, "4", "A CWI.COM betûkészlete", "", ""},
    {98, 19, 14, "5", "Vardrel advanced", "", ""},
    {99, 19, 8, "10", "Vissza", "", ""},
};

// Ends the program on text the code page cannot hold, so a letter without an equivalent must be
// replaced in the row itself, as ô stands in for ő.
std::string Cp437(const char* utf8) {
    std::string bytes;
    if (!cp437::FromUtf8(utf8, bytes)) std::abort();  // the tables above are fixed; a test reads them all
    return bytes;
}

// Without the header fields, author and short title stay as the caller's table.fill left them,
// that is, at their defaults.
void Fill(CatalogueItem& item, const Row& row, bool withHeaderFields) {
    item.title = Cp437(row.title);
    item.kind = row.kind;
    item.key = Cp437(row.key);
    item.menu = row.menu;
    if (withHeaderFields) {
        item.author = Cp437(row.author);
        item.shortTitle = Cp437(row.shortTitle);
    }
}

void FillCatalogue(CatalogueTable& table) {
    table.fill(CatalogueItem{});
    for (const Row& row : kIssueRows) Fill(table[row.item], row, true);
    for (int i = 1; i <= kCatalogueSize; ++i) {
        CatalogueItem& item = table[i];
        // Runs after all rows are in, so a short title given in a row wins: item 11 keeps "Kieran
        // történetei" and not its longer title. Items of other kinds keep an empty short title.
        if (item.shortTitle.Empty() && (item.kind == kKindArticle || item.kind == kKindArticleNoPrint)) {
            item.shortTitle = item.title.View();  // keeps the first 39 characters
        }
    }
}

void FillTextCatalogue(CatalogueTable& table) {
    table.fill(CatalogueItem{});
    for (const Row& row : kIssueRows) Fill(table[row.item], row, false);
    // The text-mode rows use item numbers that the issue rows leave free (10 and 81 to 99). A
    // number used in both would silently replace the issue's item, as this loop runs second.
    for (const Row& row : kTextModeRows) Fill(table[row.item], row, false);
}

}  // namespace

// Picture 7 gives "7.PCX", and its large version "7NAGY.PCX".
std::string ArticlePictureMember(int k) { return std::to_string(k) + ".PCX"; }
std::string LargeArticlePictureMember(int k) { return std::to_string(k) + "NAGY.PCX"; }

// Built on the first call and returned by constant reference afterwards, so changes made to the
// live Catalogue never reach it.
const CatalogueTable& IssueCatalogue() {
    static const CatalogueTable table = [] {
        CatalogueTable t;
        FillCatalogue(t);
        return t;
    }();
    return table;
}

const CatalogueTable& IssueTextCatalogue() {
    static const CatalogueTable table = [] {
        CatalogueTable t;
        FillTextCatalogue(t);
        return t;
    }();
    return table;
}

// Puts the live tables back to their starting state, discarding any changes. TextCatalogue is left
// alone.
void BuildCatalogue() {
    Catalogue = IssueCatalogue();
    // Each menu leads back to menu 1 unless set otherwise below; menu 1 itself gets 0, which ends
    // the chain.
    ParentMenu.fill(1);
    ParentMenu[0] = 0;
    ParentMenu[1] = 0;
    // Positions count from 1, as in ItemAtPosition, so each menu starts on its first item.
    LastPosition.fill(1);
    LastPosition[0] = 0;
    ArticlePictures = IssueArticlePictures;
}

void BuildTextCatalogue() {
    TextCatalogue = IssueTextCatalogue();
    ParentMenu.fill(1);
    ParentMenu[0] = 0;
    ParentMenu[1] = 0;
    // These three menus are opened from menu 10 and not from menu 1, so the way back from 18 is
    // 10, then 1, then 0.
    ParentMenu[17] = ParentMenu[18] = ParentMenu[19] = 10;
    LastPosition.fill(1);
    LastPosition[0] = 0;
}

// Clears the live tables only; the master tables survive, so a later Build call restores
// everything. ParentMenu and LastPosition become 0 throughout here, unlike the 1 that a Build call
// puts in most entries.
void ResetCatalogue() {
    Catalogue.fill(CatalogueItem{});
    TextCatalogue.fill(CatalogueItem{});
    ParentMenu.fill(0);
    LastPosition.fill(0);
    ArticlePictures.fill(ArticlePicture{});
}

// Writes the menu's items in ascending item number, which is thus the display order, and returns
// how many there are. The caller's array needs kCatalogueSize places, since each entry can be
// written once at most. Menu 0 has no items by definition and leaves the array untouched.
int MenuItems(const CatalogueTable& table, uint8_t menu, uint8_t items[kCatalogueSize]) {
    int count = 0;
    if (menu == 0) return 0;
    for (int i = 1; i <= kCatalogueSize; ++i) {
        if (table[i].menu == menu) items[count++] = uint8_t(i);
    }
    return count;
}

uint8_t ItemAtPosition(const CatalogueTable& table, uint8_t menu, int position) {
    uint8_t items[kCatalogueSize];
    int count = MenuItems(table, menu, items);
    // Positions outside the menu give 0, which is no item. In the issue's menu 2, holding items 11
    // to 20 and 22, position 11 gives item 22 and position 12 gives 0.
    return position >= 1 && position <= count ? items[position - 1] : 0;
}

// The key must match exactly, including case; an empty view means that no picture is assigned to
// it.
std::string_view TextModePictureOf(std::string_view fileKey) {
    for (const TextModePicture& row : TextModePictures) {
        if (row.fileKey == fileKey) return row.picture;
    }
    return {};
}

// Collects every member name the tables refer to, each once, in order of first mention.
std::vector<IssueMember> IssueMembers() {
    std::vector<IssueMember> members;
    // The first mention of a name fixes its use and picture number; later ones are dropped, even
    // with a different use. The order of the calls below therefore matters as well as their
    // content.
    auto add = [&](std::string name, MemberUse use, int picture = 0) {
        for (const IssueMember& m : members) {
            if (m.name == name) return;
        }
        members.push_back({std::move(name), use, picture});
    };

    // Both masters contain the issue's rows, so the second pass repeats those names and add drops
    // them.
    for (const CatalogueTable* table : {&IssueCatalogue(), &IssueTextCatalogue()}) {
        for (int i = 1; i <= kCatalogueSize; ++i) {
            const CatalogueItem& item = (*table)[i];
            std::string key(item.key.View());
            switch (item.kind) {
                case kKindArticle:
                case kKindArticleNoPrint: add(key, MemberUse::Article); break;
                // The member's name is the key with "1" appended, so the bare key is not listed
                // from here.
                case kKindBookmarkArticle: add(key + "1", MemberUse::Article); break;
                case kKindPicture: add(key, MemberUse::Picture); break;
                case kKindPictureSequence:
                    add(key, MemberUse::Picture);
                    for (std::string_view scroll : kScrollPictures) add(std::string(scroll), MemberUse::Picture);
                    break;
                // Menus, settings and other kinds name no member file; their keys may be numbers
                // or empty.
                default: break;
            }
        }
    }
    for (std::string_view name : kTitlePictures) add(std::string(name), MemberUse::Picture);
    for (std::string_view name : kScrollPictures) add(std::string(name), MemberUse::Picture);
    add(std::string(kFarewellPicture), MemberUse::Picture);
    for (std::string_view name : kTextModeTitlePictures) add(std::string(name), MemberUse::SmallPicture);
    for (int k = 1; k <= kArticlePictureCount; ++k) {
        // Only these entries carry a picture number, counted from 1; the rest keep 0.
        add(ArticlePictureMember(k), MemberUse::InlinePicture, k);
        if (IssueArticlePictures[k].hasLargeVersion) add(LargeArticlePictureMember(k), MemberUse::Picture);
    }
    for (const TextModePicture& row : TextModePictures) add(std::string(row.picture), MemberUse::InlinePicture);
    for (int n = 0; n < kFontCount; ++n) add(FontMemberName(n), MemberUse::Font);
    add(std::string(kArtworkMember), MemberUse::Artwork);
    return members;
}

}  // namespace magazine
