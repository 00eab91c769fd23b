/*
 * Checks the menu tables of both readers against the issue's expected contents: which items each
 * menu lists, their titles, kinds and keys, how menus nest, and which member files the archive
 * must name. Most tests call BuildCatalogue or BuildTextCatalogue first, which fill global tables
 * that the assertions then read, so the fixture resets that state around each test. The last test
 * needs no build, as it reads the tables that IssueCatalogue, IssueTextCatalogue and IssueMembers
 * return.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "magazine/catalogue.h"
#include "cp437/cp437.h"

using namespace magazine;

namespace {

// Turns a UTF-8 literal into code page 437 bytes, so that expected texts can be written readably.
// A character that does not convert fails the test but does not stop it.
std::string Cp(const char* utf8) {
    std::string out;
    EXPECT_TRUE(cp437::FromUtf8(utf8, out)) << utf8;
    return out;
}

// The buffer has room for the whole catalogue, so no menu can overrun it. The bytes are widened to
// int, which makes a failed comparison print numbers instead of characters.
std::vector<int> Menu(const CatalogueTable& table, uint8_t menu) {
    uint8_t items[kCatalogueSize];
    int n = MenuItems(table, menu, items);
    return std::vector<int>(items, items + n);
}

class CatalogueTest : public ::testing::Test {
protected:
    // The tables are globals: without a reset on both sides, one test's build would show through
    // in the next.
    void SetUp() override { ResetCatalogue(); }
    void TearDown() override { ResetCatalogue(); }
};

TEST_F(CatalogueTest, GraphicalReaderMenus) {
    BuildCatalogue();
    EXPECT_EQ(Menu(Catalogue, 1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 100}));
    EXPECT_EQ(Menu(Catalogue, 2), (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22}));
    EXPECT_EQ(Menu(Catalogue, 12), (std::vector<int>{50, 51, 52, 53, 54, 55, 56, 59}));
    for (int m : {3, 7, 8, 9, 10, 11, 13, 17, 50, 100}) EXPECT_TRUE(Menu(Catalogue, uint8_t(m)).empty()) << m;
    // Eleven is the length of menu 2 above, the longest one allowed.
    for (int m = 1; m <= kMenuCount; ++m) EXPECT_LE(Menu(Catalogue, uint8_t(m)).size(), 11u);

    const CatalogueItem& back = Catalogue[22];
    EXPECT_EQ(back.title, "Vissza");
    EXPECT_EQ(back.kind, kKindSubmenu);
    EXPECT_EQ(back.key, "1");
    // Menu 1 is the root, hence parent 0. Item 100 has a parent too although it is no submenu.
    EXPECT_EQ(ParentMenu[1], 0);
    EXPECT_EQ(ParentMenu[2], 1);
    EXPECT_EQ(ParentMenu[100], 1);
    EXPECT_EQ(LastPosition[12], 1);
    // Positions count from 1: menu 1 lists ten items, so position 10 is item 100 and position 11
    // gives 0, meaning none.
    EXPECT_EQ(ItemAtPosition(Catalogue, 1, 10), 100);
    EXPECT_EQ(ItemAtPosition(Catalogue, 1, 11), 0);
    EXPECT_EQ(Catalogue[100].kind, kKindQuit);
    EXPECT_TRUE(Catalogue[100].shortTitle.Empty());
}

TEST_F(CatalogueTest, TextsAreCodePageBytesWithTheirCapacities) {
    BuildCatalogue();
    EXPECT_EQ(Catalogue[1].title, Cp("Bévézétô"));
    EXPECT_EQ(Catalogue[1].shortTitle, Cp("Bévézétô")) << "filled from the title";
    EXPECT_EQ(Catalogue[14].shortTitle, Cp("Acélos akarat")) << "the stored value";
    // Compared with a char literal, because a plain 0x8F would be the int 143 and never equal a
    // negative char where char is signed.
    EXPECT_EQ(Catalogue[8].title.View()[0], '\x8F') << "Å";
    EXPECT_EQ(Catalogue[7].title.View()[0], '\x8D') << "ì";
    EXPECT_EQ(Catalogue[45].title.View()[0], '\x97') << "ù";
    EXPECT_EQ(Catalogue[5].title, Cp("Zsófi-féle egyéves húsvéti nyuszi"));
    EXPECT_EQ(Catalogue[54].author, Cp("Garmond (ford.)"));
    EXPECT_EQ(Catalogue[54].shortTitle, Catalogue[54].title);
    // The longest title of the issue, 59 characters, fits its 60.
    EXPECT_EQ(Catalogue[12].title, Cp("Aurelius : Részlet: Artaeumról Taurce il-Anselma keze által"));
    EXPECT_EQ(Catalogue[12].shortTitle.length, 39);
    for (int i = 1; i <= kCatalogueSize; ++i) {
        const CatalogueItem& item = Catalogue[i];
        if (item.kind == kKindArticle || item.kind == kKindArticleNoPrint) {
            EXPECT_FALSE(item.shortTitle.Empty()) << i;
            EXPECT_FALSE(item.author.Empty()) << i;
        }
    }

    // Assigning a longer text keeps the first 39 characters rather than failing.
    archive::FixedString<39> cut;
    cut = std::string(50, 'a');
    EXPECT_EQ(cut.length, 39);
}

// The reader's copy is the constant table; the records themselves are
// checked against the articles and pictures by the content tests.
TEST_F(CatalogueTest, ArticlePicturesAreCopiedFromTheIssuesTable) {
    BuildCatalogue();
    // The bound is inclusive: entry 0 is compared as well, and the pictures start at entry 1.
    for (int k = 0; k <= kArticlePictureCount; ++k) {
        const ArticlePicture &copy = ArticlePictures[k], &table = IssueArticlePictures[k];
        EXPECT_TRUE(copy.item == table.item && copy.lines == table.lines && copy.firstLine == table.firstLine &&
                    copy.x == table.x && copy.hasLargeVersion == table.hasLargeVersion)
            << k;
    }
    // Two empty tables would pass the loop above. This also shows that the 0 after the reset is a
    // real change.
    EXPECT_NE(ArticlePictures[1].item, 0);
    ResetCatalogue();
    EXPECT_EQ(ArticlePictures[1].item, 0);
}

TEST_F(CatalogueTest, TextModeReaderCatalogue) {
    BuildTextCatalogue();
    EXPECT_EQ(Menu(TextCatalogue, 1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100}));
    EXPECT_EQ(Menu(TextCatalogue, 10), (std::vector<int>{81, 82, 83, 84, 85, 86, 87, 88}));
    EXPECT_EQ(Menu(TextCatalogue, 17), (std::vector<int>{89, 90}));
    EXPECT_EQ(Menu(TextCatalogue, 19), (std::vector<int>{93, 94, 95, 96, 97, 98, 99}));
    EXPECT_EQ(TextCatalogue[99].key, "10");
    EXPECT_EQ(TextCatalogue[95].title, Cp("Középkori ihletésû"));
    EXPECT_EQ(ParentMenu[1], 0);
    for (int m : {17, 18, 19}) EXPECT_EQ(ParentMenu[m], 10);
    EXPECT_EQ(ParentMenu[10], 1);
    const CatalogueTable& graphical = IssueCatalogue();
    for (int i = 1; i <= kCatalogueSize; ++i) {
        EXPECT_TRUE(TextCatalogue[i].author.Empty() && TextCatalogue[i].shortTitle.Empty());
        // An item with menu 0 is not in the graphical reader, so there is nothing to compare.
        // Items 81 to 88, for instance, are listed in menu 10 here, while that menu is empty in
        // the graphical table.
        if (graphical[i].menu == 0) continue;
        EXPECT_EQ(TextCatalogue[i].title, graphical[i].title) << i;
        EXPECT_EQ(TextCatalogue[i].kind, graphical[i].kind) << i;
        EXPECT_EQ(TextCatalogue[i].key, graphical[i].key) << i;
        EXPECT_EQ(TextCatalogue[i].menu, graphical[i].menu) << i;
    }
    EXPECT_EQ(TextModePictureOf("ROMAI.DAT"), "2.PCX");
    // The lookup is case-sensitive, and a name without a picture gives an empty string.
    EXPECT_EQ(TextModePictureOf("romai.dat"), "");
    EXPECT_EQ(TextModePictureOf("BOOK.DAT"), "");
}

TEST_F(CatalogueTest, IssueMembersNameEverythingTheReadersOpen) {
    std::set<std::string> names;
    // A repeated name makes insert report false. With no repeats, the set's size below is also the
    // number of members.
    for (const IssueMember& m : IssueMembers()) EXPECT_TRUE(names.insert(m.name).second) << m.name << " twice";
    const CatalogueTable& graphical = IssueCatalogue();
    const CatalogueTable& text = IssueTextCatalogue();
    for (const CatalogueTable* table : {&graphical, &text}) {
        for (int i = 1; i <= kCatalogueSize; ++i) {
            uint8_t kind = (*table)[i].kind;
            // Only for these kinds must the key be a member's name; a submenu's key can be
            // something else, such as "1" for item 22.
            if (kind == kKindArticle || kind == kKindArticleNoPrint || kind == kKindPicture) {
                EXPECT_TRUE(names.count(std::string((*table)[i].key.View()))) << i;
            }
        }
    }
    for (const char* name : {"SCROLL2.PCX", "SCROLL3.PCX", "WINSUX4.PCX", "CIMLAP.PCX", "BM14LG13.PCX", "DRAKIBIG.PCX",
                             "KISCIMLP.PCX", "SMALLLG3.PCX", "DRAKI33.PCX", "1.PCX", "9.PCX", "BMCHARS0.DAT",
                             "BMCHARS5.DAT", "BMTHINGS.DAT"}) {
        EXPECT_TRUE(names.count(name)) << name;
    }
    // 38 articles, 1 menu picture, 9 other full-screen ones, 9 beside the text, 6 fonts, the artwork.
    EXPECT_EQ(names.size(), 38u + 1 + 9 + 9 + 6 + 1);
}

}  // namespace
