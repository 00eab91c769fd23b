// Runs of the built bm14b, headless, in an empty directory with the issue
// archive: the settings and bookmarks files at start-up, from the menu and at
// the end, and the title picture in both schemes.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "magazine/catalogue.h"
#include "tests/support/reader_run.h"
#include "tests/textreader-appearance/fixture.h"
#include "textreader/appearance.h"
#include "textreader/settings_file.h"

namespace bm14b::test {
namespace {

namespace fs = std::filesystem;
using bm14::test::RunResult;

// Script lines: dismiss the title picture, then open the settings menu
// ("Szettup", the last but one item of menu 1).
constexpr char kPastPicture[] = "wait 5\nkey Space\nwait 5\n";
constexpr char kToSettings[] = "key End Up Enter\nwait 3\n";
// In the settings menu from its first item: save, load, defaults.
constexpr char kSave[] = "key Home Down Down Down Down Enter\nwait 3\n";
constexpr char kLoad[] = "key Home Down Down Down Down Down Enter\nwait 3\n";
constexpr char kDefaults[] = "key Home Down Down Down Down Down Down Enter\nwait 3\n";
constexpr char kQuit[] = "key Esc Esc\nwait 3\n";

// The appearance SetDefaultAppearance gives for a scheme, as file bytes, with
// the last six bytes as given.
Bytes DefaultsFile(uint8_t mono, Bytes lastSix) {
    ResetTextReader();
    MonoMode = mono;
    SetDefaultAppearance();
    Bytes bytes(kAppearanceFileSize);
    EncodeAppearance(bytes.data());
    ResetTextReader();
    std::copy(lastSix.begin(), lastSix.end(), bytes.begin() + 262);
    return bytes;
}

// A complete file: every table entry `fill`, then the six settings.
Bytes SettingsFile(uint8_t fill, Bytes lastSix) {
    Bytes bytes(kAppearanceFileSize, fill);
    std::copy(lastSix.begin(), lastSix.end(), bytes.begin() + 262);
    return bytes;
}

// bm14b's runs over its settings file (tests/support/reader_run.h).
class Bm14bRunTest : public bm14::test::ReaderRun {
protected:
    Bytes Read(const std::string& name) const { return ReadFile(File(name)); }
    void Write(const std::string& name, const Bytes& bytes) const { WriteFile(File(name), bytes); }

    RunResult Run(const std::string& script, const std::string& parameters) {
        return RunProgram("bm14b", script, "--seed 1 " + parameters);
    }
};

bool AskedQuestions(const RunResult& r) { return r.out.find("Mono vagy") != std::string::npos; }

TEST_F(Bm14bRunTest, SavedSettingsLoadBackAndAnswerEveryQuestion) {
    RunResult first = Run(std::string(kPastPicture) + kToSettings + kSave + kQuit, "s v 2");
    EXPECT_EQ(first.exitCode, 0);
    const Bytes saved = Read("BM14B.CFG");
    EXPECT_EQ(saved, DefaultsFile(0, {0, 5, 1, 1, 1, 2}));

    // The complete file: no question, the command line not looked at, and
    // the same 268 bytes saved again.
    RunResult second = Run(std::string(kPastPicture) + kToSettings + kSave + kQuit, "m n 4");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_FALSE(AskedQuestions(second));
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(Read("BM14B.CFG"), saved);
}

TEST_F(Bm14bRunTest, AFileOf266Or267BytesKeepsItsTableButTheQuestionsDecide) {
    for (size_t size : {size_t(266), size_t(267)}) {
        SCOPED_TRACE(size);
        Bytes file = SettingsFile(0x1E, {0, 3, 2, 2, 1, 5});
        file.resize(size);
        Write("BM14B.CFG", file);
        // No parameters: all three questions, answered colour, no VGA, font 1.
        RunResult r = Run("wait 3\ntext \"s\"\nwait 2\ntext \"n\"\nwait 2\ntext \"1\"\nwait 5\n" +
                              std::string(kToSettings) + kSave + kQuit,
                          "");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(AskedQuestions(r));
        EXPECT_EQ(Read("BM14B.CFG"), SettingsFile(0x1E, {0, 3, 2, 2, 0, 1}));
    }
}

TEST_F(Bm14bRunTest, AShortFileAtStartUpGivesTheDefaultsAndFromTheMenuOnlyItsBytes) {
    Bytes hundred(100);
    for (size_t i = 0; i < hundred.size(); ++i) hundred[i] = uint8_t(0x40 + i);
    Write("BM14B.CFG", hundred);
    // Start-up: the defaults for the answers; save them to see.
    RunResult start = Run(std::string(kToSettings) + kSave + kQuit, "s n 1");
    EXPECT_EQ(start.exitCode, 0);
    EXPECT_EQ(Read("BM14B.CFG"), DefaultsFile(0, {0, 5, 1, 1, 0, 1}));

    // From the menu: entries 0..99 from the file, the rest stays.
    Write("BM14B.CFG", hundred);
    RunResult menu = Run(std::string(kToSettings) + kLoad + kSave + kQuit, "s n 1");
    EXPECT_EQ(menu.exitCode, 0);
    Bytes expected = DefaultsFile(0, {0, 5, 1, 1, 0, 1});
    std::copy(hundred.begin(), hundred.end(), expected.begin());
    EXPECT_EQ(Read("BM14B.CFG"), expected);
}

TEST_F(Bm14bRunTest, AFileOf266Or267BytesFromTheMenuAlsoTakesTheSchemeAndVga) {
    // At start-up the parameters decide the scheme, VGA and the font; loaded
    // from the menu, the file's bytes replace them, and what it lacks stays.
    for (size_t size : {size_t(266), size_t(267)}) {
        SCOPED_TRACE(size);
        Bytes file = SettingsFile(0x1E, {1, 3, 2, 2, 1, 5});
        file.resize(size);
        Write("BM14B.CFG", file);
        RunResult r = Run(std::string(kToSettings) + kLoad + kSave + kQuit, "s n 1");
        EXPECT_EQ(r.exitCode, 0);
        Bytes expected = SettingsFile(0x1E, {1, 3, 2, 2, 0, 1});
        std::copy(file.begin(), file.end(), expected.begin());
        EXPECT_EQ(Read("BM14B.CFG"), expected);
    }
}

TEST_F(Bm14bRunTest, ALongerFileIsTakenWholeAtStartUpAndFromTheMenu) {
    Bytes file = SettingsFile(0x2A, {0, 6, 2, 2, 0, 3});
    file.resize(300, 0xEE);
    Write("BM14B.CFG", file);
    RunResult r = Run(std::string(kToSettings) + kLoad + kSave + kQuit, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(AskedQuestions(r));
    EXPECT_EQ(Read("BM14B.CFG"), Bytes(file.begin(), file.begin() + 268));
}

TEST_F(Bm14bRunTest, DefaultsFromTheMenuFollowTheScheme) {
    for (uint8_t mono : {0, 1}) {
        SCOPED_TRACE(int(mono));
        Write("BM14B.CFG", SettingsFile(0x3C, {mono, 6, 2, 2, 0, 3}));
        RunResult r = Run(std::string(kToSettings) + kDefaults + kSave + kQuit, "");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(Read("BM14B.CFG"), DefaultsFile(mono, {mono, uint8_t(mono ? 7 : 5), 1, 1, 0, 3}));
    }
}

TEST_F(Bm14bRunTest, AFontNumberBeyondTheFontsStartsWithTheAdaptersFont) {
    // No BMCHARS9.DAT is looked for: the run goes on to its normal end.
    Write("BM14B.CFG", SettingsFile(7, {0, 5, 1, 1, 1, 9}));
    Write("BM14.KJL", Bytes(50, 0));
    Bytes marks(50, 0);
    marks[0] = 1, marks[1] = 1;  // Ctrl+F1 on the first line of "Bévézétô"
    RunResult r = Run(std::string(kPastPicture) + "key Enter\nwait 3\nkey Ctrl+F1 Esc\nwait 3\n" +
                          kToSettings + kSave + kQuit,
                      "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Read("BM14B.CFG"), SettingsFile(7, {0, 5, 1, 1, 1, 0}));
    EXPECT_EQ(Read("BM14.KJL"), marks);
}

TEST_F(Bm14bRunTest, TheBookmarksFileIsRewrittenWithItsFirst50Bytes) {
    for (size_t size : {size_t(49), size_t(60)}) {
        SCOPED_TRACE(size);
        Bytes file(size);
        for (size_t i = 0; i < size; ++i) file[i] = i % 5 == 0 ? 0 : uint8_t(i);  // items 0: nothing to recall
        Write("BM14.KJL", file);
        RunResult r = Run(kQuit, "s n 1");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(Read("BM14.KJL"), size < 50 ? Bytes(50, 0) : Bytes(file.begin(), file.begin() + 50));
    }
}

TEST_F(Bm14bRunTest, ABookmarkSetOnLine120OfItem23IsInTheFileAfterTheEnd) {
    // Item 23 is the first of menu 4, reached from the sixth item of menu 1.
    ASSERT_EQ(magazine::IssueTextCatalogue()[23].menu, 4);
    std::string script = "key Down Down Down Down Down Enter\nwait 3\nkey Enter\nwait 5\nkey";
    for (int i = 0; i < 119; ++i) script += " Down";
    script += "\nkey Ctrl+F2\nwait 3\nkey Esc\nwait 3\nkey Esc Esc\nwait 3\n";
    RunResult r = Run(script, "s n 1");
    EXPECT_EQ(r.exitCode, 0);
    const Bytes kjl = Read("BM14.KJL");
    ASSERT_EQ(kjl.size(), 50u);
    EXPECT_EQ(Bytes(kjl.begin() + 5, kjl.begin() + 10), (Bytes{23, 120, 0, 0, 0}));
    EXPECT_EQ(Bytes(kjl.begin(), kjl.begin() + 5), Bytes(5, 0));
}

// Menu 19, the fonts, from the settings menu's first item; then its item n.
std::string ChooseFont(int item) {
    std::string s = "key Home Down Down Down Enter\nwait 3\nkey Home";
    for (int i = 1; i < item; ++i) s += " Down";
    return s + " Enter\nwait 5\n";
}

TEST_F(Bm14bRunTest, TheIssuesFontShowsAfterAPictureAndTheAdaptersAfterFontZero) {
    // Menu 1 with its fifth item (the rabbit picture) highlighted.
    const std::string toPicture = std::string(kPastPicture) + "key Down Down Down Down\nwait 3\n";
    Run(toPicture + "shot before.png\nkey Enter\nwait 5\ndump picture.dmp\nkey Space\nwait 5\nshot after.png\n" + kQuit,
        "s v 2");
    const Bytes picture = Read("picture.dmp");
    ASSERT_EQ(picture.size(), 781u + 64000u) << "the picture item shows in 320x200";
    EXPECT_FALSE(Read("before.png").empty());
    EXPECT_EQ(Read("after.png"), Read("before.png")) << "font 2 is back after the picture";
    Run(toPicture + "shot adapter.png\n" + kQuit, "s n 2");
    EXPECT_NE(Read("adapter.png"), Read("before.png")) << "the shot shows the font";

    // "Az eredeti karakterek" gives the adapter's font; another item the issue's.
    const std::string toFonts = std::string(kPastPicture) + kToSettings;
    Run(toFonts + ChooseFont(1) + "shot zero.png\n" + kQuit, "s v 2");
    Run(toFonts + ChooseFont(1) + "shot plain.png\n" + kQuit, "s n 2");
    Run(toFonts + ChooseFont(4) + "shot three.png\n" + kQuit, "s v 2");
    EXPECT_FALSE(Read("zero.png").empty());
    EXPECT_EQ(Read("zero.png"), Read("plain.png"));
    EXPECT_NE(Read("three.png"), Read("plain.png"));
}

TEST_F(Bm14bRunTest, TheIssuesFontIsBackAfterTheArticlesPicture) {
    // Item 3 of menu 1 has a picture; "K" shows it, a key ends it.
    const std::string toArticle = std::string(kPastPicture) + "key Down Down Enter\nwait 3\n";
    Run(toArticle + "shot before.png\nkey K\nwait 5\ndump picture.dmp\nkey Space\nwait 5\nshot after.png\n" + kQuit,
        "s v 2");
    ASSERT_EQ(Read("picture.dmp").size(), 781u + 64000u);
    EXPECT_FALSE(Read("before.png").empty());
    EXPECT_EQ(Read("after.png"), Read("before.png"));
}

// BM14.DAT again with `change` applied to each member: false drops it.
void RewriteArchive(const fs::path& file, const std::function<bool(const std::string&, Bytes&)>& change) {
    bm14pack::LoadedArchive archive;
    std::string error;
    ASSERT_TRUE(bm14pack::LoadArchiveFile(file.string(), archive, error)) << error;
    std::vector<bm14pack::Member> members;
    for (int i = 1; i <= archive.directory.count; ++i) {
        const std::string name(archive.directory.entries[i].name.View());
        Bytes bytes = archive.Member(uint16_t(i));
        if (change(name, bytes)) members.push_back({name, bytes});
    }
    WriteFile(file, bm14pack::WriteArchive(members));
}

TEST_F(Bm14bRunTest, AShortFontMemberEndsTheProgramWithARunTimeError) {
    RewriteArchive(File("BM14.DAT"), [](const std::string& name, Bytes& bytes) {
        if (name == "BMCHARS2.DAT") bytes.resize(4095);
        return true;
    });
    Write("BM14.KJL", Bytes(50, 3));
    RunResult r = Run(kQuit, "s n 2");
    EXPECT_EQ(r.exitCode, 100);
    EXPECT_EQ(r.err, "Runtime error 100: disk read error\n");
    EXPECT_EQ(Read("BM14.KJL"), Bytes(50, 3)) << "an end through an error saves nothing";
}

TEST_F(Bm14bRunTest, FontZeroNeedsItsMemberOnlyWhenChosenFromTheMenu) {
    RewriteArchive(File("BM14.DAT"), [](const std::string& name, Bytes&) { return name != "BMCHARS0.DAT"; });
    // Font 0 at start-up reads no font.
    Write("BM14B.CFG", DefaultsFile(0, {0, 5, 1, 1, 1, 0}));
    RunResult start = Run(std::string(kPastPicture) + "dump menu.dmp\n" + kQuit, "");
    EXPECT_EQ(start.exitCode, 0);
    EXPECT_TRUE(ReadTextDump(File("menu.dmp").string()));
    fs::remove(File("BM14B.CFG"));

    Write("BM14.KJL", Bytes(50, 0));
    RunResult r = Run(std::string(kToSettings) + ChooseFont(1) + "wait 5\ndump after.dmp\n" + kQuit, "s n 2");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(File("after.dmp"))) << "the program ended at the font load";
}

TEST_F(Bm14bRunTest, ColourSettingsOpenOnlyInTheColourScheme) {
    // "Színbeállítás" is the second item of the settings menu.
    const std::string script =
        std::string(kToSettings) + "key Home Down Enter\nwait 3\ndump screen.dmp\nkey Esc\nwait 3\n" + kQuit;
    Run(script, "s n 1");
    const auto colour = ReadTextDump(File("screen.dmp").string());
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->Char(13, 4), 218);
    EXPECT_EQ(colour->Char(68, 23), 188);
    Run(script, "m n 1");
    const auto mono = ReadTextDump(File("screen.dmp").string());
    ASSERT_TRUE(mono);
    EXPECT_NE(mono->Char(13, 4), 218) << "only the menu screen, drawn again";
}

// The DAC a title picture shows: its last 768 bytes divided by 4, in grey
// when `grey`.
Bytes TitleDac(const bm14pack::LoadedArchive& archive, std::string_view name, bool grey) {
    const uint16_t index = archive::FindMember(archive.directory, name);
    const Bytes member = archive.Member(index);
    Bytes dac(768);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = &member[member.size() - 768 + size_t(3 * i)];
        for (int c = 0; c < 3; ++c) {
            dac[size_t(3 * i + c)] = uint8_t((grey ? (rgb[0] + rgb[1] + rgb[2] + 1) / 3 : rgb[c]) / 4);
        }
    }
    return dac;
}

TEST_F(Bm14bRunTest, TheTitlePictureGreetsInColourAndInGrey) {
    bm14pack::LoadedArchive archive;
    std::string error;
    ASSERT_TRUE(bm14pack::LoadArchiveFile(File("BM14.DAT").string(), archive, error)) << error;
    for (const char* parameters : {"s v 2", "m v 2"}) {
        SCOPED_TRACE(parameters);
        const bool grey = parameters[0] == 'm';
        RunResult r = Run("wait 5\ndump title.dmp\nkey Space\nwait 5\n" + std::string(kQuit), parameters);
        EXPECT_EQ(r.exitCode, 0);
        const Bytes dump = Read("title.dmp");
        ASSERT_EQ(dump.size(), 781u + 64000u);
        const Bytes dac(dump.begin() + 13, dump.begin() + 781);
        int matches = 0;
        for (std::string_view name : magazine::kTextModeTitlePictures) matches += dac == TitleDac(archive, name, grey);
        EXPECT_EQ(matches, 1) << "the DAC is one title picture's palette";
    }
}

}  // namespace
}  // namespace bm14b::test
