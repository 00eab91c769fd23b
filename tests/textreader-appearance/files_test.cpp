// BM14B.CFG and BM14.KJL: what is read from files of every length, what is
// written, and that a save replaces the file whole.
#include <cstring>
#include <filesystem>

#include "tests/support/child.h"
#include "tests/textreader-appearance/fixture.h"
#include "textreader/appearance.h"
#include "textreader/bookmarks_file.h"
#include "textreader/colours.h"
#include "magazine/bookmark.h"
#include "textreader/settings_file.h"

namespace bm14b::test {
namespace {

namespace fs = std::filesystem;

// Encodes the settings now in memory into the file's own layout, so a test can compare them byte
// for byte with a file or with an expected image.
Bytes CurrentAppearance() {
    Bytes bytes(kAppearanceFileSize);
    EncodeAppearance(bytes.data());
    return bytes;
}

// A file whose byte i is 0x80 + i (mod 256), distinct from the settings'
// 0x11 before a load.
Bytes PatternFile(size_t size) {
    // The cast wraps the sum at 256: byte 0 is 0x80, byte 127 is 0xFF and byte 128 is 0x00.
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(0x80 + i);
    return bytes;
}

// Goes through the decoder, so one call fills the settings from an image of the file in which
// every byte is the same.
void SetAllSettingsTo(uint8_t value) {
    const Bytes all(kAppearanceFileSize, value);
    DecodeAppearance(all.data());
}

using SettingsFileTest = TextReaderTest;

TEST_F(SettingsFileTest, ASavedFileLoadsBackToTheSame268Bytes) {
    // Because 7 is odd, the values repeat only after 256 entries, so neighbouring entries differ
    // and a shifted table would show. Entry 36 gets 253 and entry 37 wraps to 4.
    for (int i = 0; i < kAttributeCount; ++i) AttributeTable[size_t(i)] = uint8_t(i * 7 + 1);
    MonoMode = 1, MenuHighlight = 4, MenuAlignment = 2, BackgroundMode = 2, VgaMode = 1, FontNumber = 3;
    const Bytes saved = CurrentAppearance();
    ASSERT_TRUE(SaveAppearance());
    EXPECT_EQ(ReadFile(kAppearanceFileName), saved);

    // The settings in memory are reset first; otherwise the comparison below would hold even if
    // the load did nothing.
    ResetTextReader();
    EXPECT_TRUE(LoadAppearance());
    EXPECT_FALSE(NeedDefaults);
    EXPECT_EQ(CurrentAppearance(), saved);
    EXPECT_EQ(FontNumber, 3);
    // Nothing but the file itself is left in the directory.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(".")) files += entry.path().filename() != "BM14B.CFG";
    EXPECT_EQ(files, 0);
}

TEST_F(SettingsFileTest, EachLengthOfFileGivesItsBytesAndKeepsTheRest) {
    struct Case {
        size_t size;
        bool loaded, needDefaults;
    };
    for (const Case c : {Case{0, false, true}, Case{100, false, true}, Case{265, false, true},
                         Case{266, false, false}, Case{267, false, false}, Case{268, true, false},
                         Case{300, true, false}}) {
        SCOPED_TRACE(c.size);
        WriteFile(kAppearanceFileName, PatternFile(c.size));
        SetAllSettingsTo(0x11);
        NeedDefaults = false;
        EXPECT_EQ(LoadAppearance(), c.loaded);
        EXPECT_EQ(NeedDefaults, c.needDefaults);
        Bytes expected(kAppearanceFileSize, 0x11);
        const Bytes file = PatternFile(c.size);
        std::copy(file.begin(), file.begin() + std::min<size_t>(c.size, kAppearanceFileSize), expected.begin());
        if (c.size >= kAppearanceFileSize) expected[267] = 0;  // no font has the number 0x8B
        EXPECT_EQ(CurrentAppearance(), expected);
    }
}

TEST_F(SettingsFileTest, AFontByteThatNamesNoFontLoadsAsTheAdaptersFont) {
    for (int font = 0; font < 256; ++font) {
        Bytes file(kAppearanceFileSize, 0x22);
        file[267] = uint8_t(font);
        WriteFile(kAppearanceFileName, file);
        ASSERT_TRUE(LoadAppearance());
        EXPECT_EQ(FontNumber, font <= 5 ? font : 0) << font;
    }
}

TEST_F(SettingsFileTest, AMissingFileAsksForTheDefaultsAndChangesNothing) {
    SetAllSettingsTo(0x11);
    EXPECT_FALSE(LoadAppearance());
    EXPECT_TRUE(NeedDefaults);
    EXPECT_EQ(CurrentAppearance(), Bytes(kAppearanceFileSize, 0x11));
}

TEST_F(SettingsFileTest, ASaveThatCannotTakeTheNameReportsFalse) {
    // A directory where the file goes: the new file cannot be renamed over it.
    fs::create_directory(kAppearanceFileName);
    EXPECT_FALSE(SaveAppearance());
    EXPECT_TRUE(fs::is_directory(kAppearanceFileName));
}

// The built-in appearance of both schemes, group by group.
// Another reader saved since this one loaded: a save writes only the
// settings changed here since the last load or save, the rest as the file
// holds them.
TEST_F(SettingsFileTest, ASaveKeepsWhatAnotherReaderSavedMeanwhile) {
    SetAllSettingsTo(1);
    ASSERT_TRUE(SaveAppearance());
    ASSERT_TRUE(LoadAppearance());
    Bytes theirs = ReadFile(kAppearanceFileName);
    theirs[65] = 9, theirs[263] = 3;  // the other reader: 'A' and the highlight
    WriteFile(kAppearanceFileName, theirs);
    AttributeTable[66] = 12, MenuAlignment = 2, MenuHighlight = 6;  // this one: 'B', alignment, highlight
    ASSERT_TRUE(SaveAppearance());
    Bytes expected = theirs;
    expected[66] = 12, expected[264] = 2, expected[263] = 6;  // both changed the highlight: the later save wins
    EXPECT_EQ(ReadFile(kAppearanceFileName), expected);

    // What this save wrote is this reader's now: the next save keeps the
    // other's 'A' as the file has it again.
    theirs = expected;
    theirs[65] = 10;
    WriteFile(kAppearanceFileName, theirs);
    BackgroundMode = 2;
    ASSERT_TRUE(SaveAppearance());
    expected = theirs;
    expected[265] = 2;
    EXPECT_EQ(ReadFile(kAppearanceFileName), expected);
    EXPECT_EQ(AttributeTable[65], 1) << "the screen keeps this reader's settings";
}

// The built-in appearance of both schemes, group by group.
TEST_F(SettingsFileTest, DefaultsColourEveryGroupByTheScheme) {
    struct Group {
        std::vector<std::pair<int, int>> codes;
        uint8_t colour, mono;
    };
    const std::vector<Group> groups = {
        {{{33, 47}, {58, 64}, {91, 96}, {123, 127}, {155, 159}, {166, 166}, {168, 175}}, 3, 7},
        {{{48, 57}, {176, 178}, {219, 223}}, 6, 7},
        {{{65, 90}, {128, 128}, {141, 144}, {146, 146}, {149, 149}, {151, 154}, {165, 165}, {167, 167}}, 10, 15},
        {{{97, 122}, {129, 140}, {145, 145}, {147, 148}, {150, 150}, {160, 164}}, 2, 7},
        {{{179, 218}}, 14, 15},
        {{{224, 240}}, 12, 7},
        {{{1, 32}, {241, 255}}, 13, 7},
        {{{256, 256}}, 3, 15},
        {{{257, 257}}, 11, 7},
        {{{258, 258}}, 10, 15},
        {{{259, 259}}, 11, 7},
        {{{260, 260}}, 11, 15},
        {{{261, 261}}, 9, 7},
    };
    for (uint8_t mono : {0, 1}) {
        SCOPED_TRACE(int(mono));
        // A value that no default uses, so a setting the defaults leave alone can be recognised
        // afterwards, as VgaMode and FontNumber are below. The scheme is set after this fill so
        // that the fill cannot overwrite it.
        SetAllSettingsTo(0x77);
        MonoMode = mono;
        SetDefaultAppearance();
        std::array<int, kAttributeCount> expected{};
        // -1 marks an entry no group has claimed yet. It exposes overlaps in the loop below, and
        // since no byte equals -1, an entry missing from the groups fails the final comparison.
        // Entry 0 belongs to no group and is expected to be 0.
        expected.fill(-1);
        expected[0] = 0;
        for (const Group& g : groups) {
            for (auto [low, high] : g.codes) {
                for (int i = low; i <= high; ++i) {
                    EXPECT_EQ(expected[size_t(i)], -1) << "entry " << i << " in two groups";
                    expected[size_t(i)] = mono ? g.mono : g.colour;
                }
            }
        }
        for (int i = 0; i < kAttributeCount; ++i) EXPECT_EQ(AttributeTable[size_t(i)], expected[size_t(i)]) << i;
        EXPECT_EQ(MenuHighlight, mono ? 7 : 5);
        EXPECT_EQ(MenuAlignment, 1);
        EXPECT_EQ(BackgroundMode, 1);
        EXPECT_EQ(MonoMode, mono);
        EXPECT_EQ(VgaMode, 0x77);
        EXPECT_EQ(FontNumber, 0x77);
    }
}

using BookmarksFileTest = TextReaderTest;

TEST_F(BookmarksFileTest, OnlyAWhole50ByteBlockIsTaken) {
    for (size_t size : {size_t(0), size_t(49), size_t(50), size_t(60)}) {
        SCOPED_TRACE(size);
        Bytes file(size);
        for (size_t i = 0; i < size; ++i) file[i] = uint8_t(i + 1);
        WriteFile(magazine::kBookmarksFileName, file);
        Bookmarks[3].item = 99;
        ReadBookmarks();
        if (size < 50) {
            for (const auto& b : Bookmarks) EXPECT_EQ(b.item, 0);
            for (const auto& b : Bookmarks) EXPECT_EQ(b.line, 0);
        } else {
            EXPECT_EQ(Bookmarks[1].item, 1);
            EXPECT_EQ(Bookmarks[1].line, 0x05040302);
            EXPECT_EQ(Bookmarks[10].item, 46);
            EXPECT_EQ(Bookmarks[10].line, 0x3231302F);
        }
        // At the end the file holds exactly the 50 bytes of the table.
        WriteBookmarks();
        Bytes expected(50, 0);
        if (size >= 50) expected.assign(file.begin(), file.begin() + 50);
        EXPECT_EQ(ReadFile(magazine::kBookmarksFileName), expected);
    }
}

TEST_F(BookmarksFileTest, AMissingFileGivesEmptyBookmarks) {
    Bookmarks[1].item = 5;
    ReadBookmarks();
    EXPECT_EQ(Bookmarks[1].item, 0);
}

TEST_F(BookmarksFileTest, ASlotIsItsItemAndItsLineLittleEndian) {
    Bookmarks[2].item = 23;
    Bookmarks[2].line = 120;
    Bookmarks[10].item = 1;
    Bookmarks[10].line = -2;
    WriteBookmarks();
    const Bytes file = ReadFile(magazine::kBookmarksFileName);
    ASSERT_EQ(file.size(), 50u);
    EXPECT_EQ(Bytes(file.begin() + 5, file.begin() + 10), (Bytes{23, 120, 0, 0, 0}));
    EXPECT_EQ(Bytes(file.begin() + 45, file.end()), (Bytes{1, 0xFE, 0xFF, 0xFF, 0xFF}));
}

// A disk that fills up during a save (a file-size limit in a child) leaves
// both files as they were, and a link planted under a name the save might
// use is never written through.
TEST_F(BookmarksFileTest, SavesThatCannotFinishLeaveBothFiles) {
    const Bytes settings = PatternFile(kAppearanceFileSize), bookmarks = PatternFile(50);
    WriteFile(kAppearanceFileName, settings);
    WriteFile(magazine::kBookmarksFileName, bookmarks);
    WriteFile("VICTIM", Bytes{1, 2, 3});
    for (const char* planted : {"BM14.NEW", "BM14B.NEW", "BM14B.CFG.tmp", "BM14.KJL.tmp"}) {
        fs::create_symlink("VICTIM", planted);
    }
    SetAllSettingsTo(0x22);
    Bookmarks[1].item = 7;
    for (rlim_t limit : {0, 10, 49}) {
        SCOPED_TRACE(limit);
        const int code = bm14::test::RunInChild([limit] {
            bm14::test::LimitFileSize(limit);
            const bool saved = SaveAppearance();
            WriteBookmarks();
            return saved ? 1 : 0;
        });
        EXPECT_EQ(code, 0) << "the failed save is reported";
        EXPECT_EQ(ReadFile(kAppearanceFileName), settings);
        EXPECT_EQ(ReadFile(magazine::kBookmarksFileName), bookmarks);
        EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 7) << "no temporary file is left";
    }
    ASSERT_TRUE(SaveAppearance());
    WriteBookmarks();
    EXPECT_EQ(ReadFile(kAppearanceFileName), CurrentAppearance());
    EXPECT_EQ(ReadFile(magazine::kBookmarksFileName)[0], 7);
    EXPECT_EQ(ReadFile("VICTIM"), (Bytes{1, 2, 3}));
    EXPECT_FALSE(fs::is_symlink(kAppearanceFileName));
}

}  // namespace
}  // namespace bm14b::test
