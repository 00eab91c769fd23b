/*
 * Checks how the settings in memory, the palette and the 75 bytes of BM14.CFG follow one another.
 * The tests fill the global settings or a hand-made file, pass them through ReadConfig or
 * WriteConfig, and compare the resulting globals or bytes. WriteConfig takes the two text colours
 * from the palette, so tests that save first copy them there. The later tests break the save on
 * purpose, by a size limit, a name already in use or a kill, and expect a whole file afterwards.
 */
#include <csignal>
#include <random>

#include "tests/gfx/fixture.h"
#include "tests/support/child.h"

namespace bm14::test {
namespace {

// Byte 0 is the font and bytes 1 to 3 the channel order; the text colours fill bytes 19 to 24. Ten
// bookmarks of five bytes follow, so slot n starts at 25 + 5 * (n - 1).
const Bytes kDefaults = {2, 1, 2, 3, 10, 0, 10, 40, 0, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         60, 50, 20, 20, 35, 55,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

Bytes Encoded() {
    Bytes b(kConfigSize);
    EncodeConfig(Config, b.data());
    return b;
}

class ConfigTest : public GfxTest {
protected:
    // What LoadArtwork does with the text colours.
    void TextColoursIntoPalette() {
        // Entry e, channel c lies at 3 * (254 + e) + c: the middle channel of the second colour is
        // byte 3 * 255 + 1 = 766.
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 3; ++c) ArtworkPalette[3 * (254 + e) + c] = TextColours[e][c];
    }
};

TEST_F(ConfigTest, FirstRunWritesTheDefaults) {
    ASSERT_EQ(kDefaults.size(), size_t(kConfigSize));
    EXPECT_FALSE(ReadConfig());
    EXPECT_EQ(FontNumber, 0);  // untouched: zero at start-up
    SetDefaultConfig();
    EXPECT_EQ(FontNumber, 2);
    TextColoursIntoPalette();
    WriteConfig();
    EXPECT_EQ(ReadFile("BM14.CFG"), kDefaults);
    EXPECT_FALSE(std::filesystem::exists("BM14.NEW"));
}

TEST_F(ConfigTest, RoundTripWithBookmarksAndPaletteChanges) {
    SetDefaultConfig();
    TextColoursIntoPalette();
    Bookmarks[2] = {23, 120};
    Bookmarks[10] = {100, -2};
    ScreenColours.reserved[8] = 77;
    ArtworkPalette[3 * 255 + 1] = 11;  // the settings screen changes the palette directly
    WriteConfig();
    Bytes file = ReadFile("BM14.CFG");
    ASSERT_EQ(file.size(), size_t(kConfigSize));
    // Slot 2 starts at 25 + 5 = 30: one byte of item, then the line as four bytes, lowest first.
    // Line -2 of slot 10 therefore reads FE FF FF FF.
    EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 35), (Bytes{23, 120, 0, 0, 0}));
    EXPECT_EQ(Bytes(file.begin() + 70, file.begin() + 75), (Bytes{100, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(file[18], 77);
    EXPECT_EQ(file[23], 11);

    // Memory is cleared between the save and the read, so that the values checked below can come
    // only from the file.
    ResetConfig();
    EXPECT_FALSE(AnyBookmarkUsed());
    ASSERT_TRUE(ReadConfig());
    EXPECT_EQ(Bookmarks[2].item, 23);
    EXPECT_EQ(Bookmarks[2].line, 120);
    EXPECT_EQ(Bookmarks[10].line, -2);
    EXPECT_EQ(TextColours[1][1], 11);
    EXPECT_TRUE(AnyBookmarkUsed());
    EXPECT_EQ(Encoded(), file);
}

// A short file gives what it holds and the defaults for the rest.
TEST_F(ConfigTest, ShortAndLongFiles) {
    Bytes full(100);
    for (size_t i = 0; i < full.size(); ++i) full[i] = uint8_t(i % 4 == 1 ? 3 : 50 + i);
    full[0] = 4;                            // a font of the issue
    full[1] = 3, full[2] = 2, full[3] = 1;  // a valid channel order
    // The sizes cut the file inside and between fields: 3 splits the channel order, 25 ends just
    // before the bookmarks, and 74 lacks the last byte of slot 10's line. Of 100 bytes the last 25
    // are ignored.
    for (size_t size : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(10), size_t(25), size_t(74),
                        size_t(75), size_t(100)}) {
        WriteFile("BM14.CFG", Bytes(full.begin(), full.begin() + ptrdiff_t(size)));
        ResetConfig();
        // Even an empty file counts as read; a missing one makes ReadConfig return false.
        ASSERT_TRUE(ReadConfig()) << size;
        Bytes want = kDefaults;
        // A channel order cut after two bytes becomes (3, 2, 3), still valid.
        for (size_t i = 0; i < std::min<size_t>(size, kConfigSize); ++i) want[i] = full[i];
        EXPECT_EQ(Encoded(), want) << size;
    }
}

// A repeated channel is accepted, but one value outside 1 to 3 discards all three: 3, 2, 4 becomes
// 1, 2, 3 and not 3, 2, 3.
TEST_F(ConfigTest, ChannelOrderOutOfRangeGivesTheDefault) {
    struct Case { Bytes order; Bytes result; };
    const Case cases[] = {
        {{3, 2, 1}, {3, 2, 1}}, {{1, 1, 1}, {1, 1, 1}}, {{2, 3, 1}, {2, 3, 1}},
        {{0, 2, 3}, {1, 2, 3}}, {{3, 2, 4}, {1, 2, 3}}, {{255, 255, 255}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Bytes file = kDefaults;
        std::copy(c.order.begin(), c.order.end(), file.begin() + 1);
        WriteFile("BM14.CFG", file);
        ASSERT_TRUE(ReadConfig());
        EXPECT_EQ(Bytes(ChannelOrder.begin(), ChannelOrder.end()), c.result) << int(c.order[0]);
    }
    // Even a bad order set in memory never reads outside a colour.
    ChannelOrder = {9, 0, 200};
    const uint8_t stored[3] = {1, 2, 3};
    EXPECT_EQ(OrderedColour(stored), (Colour{1, 2, 3}));
}

TEST_F(ConfigTest, FontNumberOutsideTheFontsGivesTheDefault) {
    for (int font = 0; font < 256; ++font) {
        Bytes file = kDefaults;
        file[0] = uint8_t(font);
        EXPECT_EQ(DecodeConfig(file.data(), kConfigSize).fontNumber, font <= 5 ? font : 2) << font;
    }
}

TEST_F(ConfigTest, DamagedFileKeepsItsBytes) {
    Bytes file(kConfigSize, 0xFF);
    WriteFile("BM14.CFG", file);
    ASSERT_TRUE(ReadConfig());
    EXPECT_EQ(FontNumber, 2);  // no font has that number: the default
    EXPECT_EQ(Bookmarks[1].item, 255);
    EXPECT_EQ(Bookmarks[1].line, -1);
    // Only the font and the channel order are replaced by defaults. Colours, reserved bytes and
    // bookmarks must come back as FF.
    file[0] = 2;
    file[1] = 1, file[2] = 2, file[3] = 3;
    EXPECT_EQ(Encoded(), file);
}

TEST_F(ConfigTest, FailedWritesLeaveTheOldFile) {
    SetDefaultConfig();
    TextColoursIntoPalette();
    Bytes saved = Encoded();
    FontNumber = 4;
    Bookmarks[1] = {7, 70};
    // The disk fills up (here: a file-size limit) after 0, 10, 40 and 74 bytes.
    for (rlim_t limit : {0, 10, 40, 74}) {
        WriteFile("BM14.CFG", saved);
        // The limit is set in a child process, so it does not bind the test's own writes. The
        // child must return from WriteConfig with the write refused.
        int code = RunInChild([limit] {
            LimitFileSize(limit);
            WriteConfig();
            return 0;
        });
        ASSERT_EQ(code, 0);
        EXPECT_EQ(ReadFile("BM14.CFG"), saved) << limit;
        // One directory entry means that no half-written new file is left beside BM14.CFG.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << limit;
    }

    // Something that is not a file under the name stays.
    std::filesystem::remove("BM14.CFG");
    std::filesystem::create_directory("BM14.CFG");
    std::filesystem::create_directory("BM14.CFG/keep");
    WriteConfig();
    EXPECT_TRUE(std::filesystem::is_directory("BM14.CFG/keep"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(ConfigTest, PlantedNamesAreNotFollowed) {
    WriteFile("VICTIM", {1, 2, 3});
    std::filesystem::create_symlink("VICTIM", "BM14.NEW");
    SetDefaultConfig();
    TextColoursIntoPalette();
    WriteConfig();
    EXPECT_EQ(ReadFile("VICTIM"), (Bytes{1, 2, 3}));
    EXPECT_TRUE(std::filesystem::is_symlink("BM14.NEW"));
    EXPECT_FALSE(std::filesystem::is_symlink("BM14.CFG"));
    EXPECT_EQ(ReadFile("BM14.CFG"), kDefaults);

    // A stale new file of an interrupted save is no obstacle either.
    std::filesystem::remove("BM14.NEW");
    WriteFile("BM14.NEW", {9});
    FontNumber = 3;
    WriteConfig();
    EXPECT_EQ(ReadFile("BM14.CFG")[0], 3);
}

TEST_F(ConfigTest, KillDuringTheSaveLeavesTheOldOrTheNewFile) {
    SetDefaultConfig();
    TextColoursIntoPalette();
    const Bytes before = Encoded();
    WriteFile("BM14.CFG", before);
    Bookmarks[5] = {42, 4242};
    const Bytes after = Encoded();
    std::mt19937 random(14);
    for (int round = 0; round < 40; ++round) {
        pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0;; ++i) {
                // Even rounds save the contents of after, odd ones those of before, so a kill at
                // any moment may find either, but never a mixture.
                Bookmarks[5].item = i % 2 ? 0 : 42;
                Bookmarks[5].line = i % 2 ? 0 : 4242;
                WriteConfig();
            }
        }
        ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 3000)(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        Bytes now = ReadFile("BM14.CFG");
        ASSERT_TRUE(now == before || now == after) << "round " << round << ": " << now.size() << " bytes";
    }
}

}  // namespace
}  // namespace bm14::test
