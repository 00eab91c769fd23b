// bm14's start-up: the question, the title picture, every early end, the
// close request in each phase, and the configuration file it reads and writes.
#include "tests/gfxreader/bm14_run.h"

namespace bm14::test {
namespace {

// This is the console's UTF-8 form with its closing blank, which the exact comparisons of the
// output need.
const std::string kQuestion = "Ehhez a változathoz 512k-s, VESA kompatibilis VGA kártya kell. Van ilyened? ";

// The 75 bytes of the defaults.
Bytes DefaultConfigBytes() {
    // Byte 0 is the font, 1..3 the channel order, 4..6 the background and 7..9 the menu colour.
    // Bytes 19..21 and 22..24 are the colours of palette entries 254 and 255. The zeros filled in
    // from byte 25 on are empty bookmarks.
    Bytes b = {2, 1, 2, 3, 10, 0, 10, 40, 0, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60, 50, 20, 20, 35, 55};
    b.resize(75, 0);
    return b;
}

using StartupTest = Bm14Run;

TEST_F(StartupTest, QuestionIgnoresOtherKeysAndTakesSmallI) {
    // x and Enter change nothing on the screen and are not answers.
    RunResult r = RunPlain("wait 3\ntext \"x\"\nkey Enter\nwait 3\ndump q.dmp\ntext \"i\"\nwait 10\ndump title.dmp\n");
    EXPECT_EQ(r.exitCode, 0);
    Dump q = LoadDump("q.dmp");
    ASSERT_FALSE(q.Graphics());
    EXPECT_EQ(q.TextRow(1), "Ehhez a v\xA0ltozathoz 512k-s, VESA kompatibilis VGA k\xA0rtya kell. Van ilyened?");
    // The other rows must be blank too, which shows that x and Enter left no echo anywhere.
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(q.TextRow(row), "") << "row " << row;
    // This dump is loaded before the second run, which writes a new title.dmp over it.
    Dump small = LoadDump("title.dmp");
    EXPECT_TRUE(small.Graphics());

    RunPlain("wait 3\ntext \"I\"\nwait 10\ndump title.dmp\n");
    EXPECT_EQ(LoadDump("title.dmp"), small) << "i goes on exactly like I";
}

TEST_F(StartupTest, TitlePictureByTheRandomNumber) {
    // The cases stand at both ends of the three ranges 1..60, 61..80 and 81..100, so a border that
    // moved by one would show.
    const struct {
        int r;
        const char* picture;
    } cases[] = {{1, "CIMLAP.PCX"},    {60, "CIMLAP.PCX"},    {61, "BM14LG13.PCX"},
                 {80, "BM14LG13.PCX"}, {81, "DRAKIBIG.PCX"}, {100, "DRAKIBIG.PCX"}};
    for (const auto& c : cases) {
        // Searching for a seed by the number it yields keeps the test free of fixed seeds. The
        // quit number plays no part here.
        const uint32_t seed = SeedWhere([&](int title, int) { return title == c.r; });
        Run("text \"i\"\nwait 10\ndump title.dmp\n", "--seed " + std::to_string(seed));
        Dump d = LoadDump("title.dmp");
        EXPECT_EQ(d.width, 640) << c.r;
        EXPECT_EQ(d.height, 400) << c.r;
        EXPECT_EQ(d.dac, PictureDac(c.picture)) << "r = " << c.r << " should show " << c.picture;
    }
}

TEST_F(StartupTest, EarlyEndsSayWhyAndWriteNothing) {
    const struct {
        const char* what;
        std::string options;
        // When the script runs out, the program gets a close request, so an empty script closes it
        // at the question. The place where the output stops shows the order of the checks: the
        // mouse comes before the question, VESA and the memory after the answer.
        std::string script;
        std::string out;  // the whole console output
    } cases[] = {
        {"no mouse", "--no-mouse", "", "Neked nincs is egered! Nélküle sajnos...\n"},
        {"answer N", "", "text \"N\"\n", kQuestion + "\nAkkor próbáld a BM14B.EXE-t!\n"},
        {"answer n", "", "text \"x\"\ntext \"n\"\n", kQuestion + "\nAkkor próbáld a BM14B.EXE-t!\n"},
        {"no VESA", "--no-vesa", kToMenu, kQuestion + "\nTényleg nem megy VESA-s kártya nélkül...\n"},
        {"heap too small", "--heap 40000", kToMenu,
         kQuestion + "\nNincs elég memória a BM biztonságos futtatásához.\n"},
        {"close at the question", "", "", kQuestion},
        {"close in the title picture", "", "text \"i\"\nwait 5\n", kQuestion + "\n"},
    };
    for (const auto& c : cases) {
        // The folder is shared by all cases, so a file left by an earlier run would hide whether
        // this one wrote anything.
        fs::remove(File("BM14.CFG"));
        RunResult r = RunPlain(c.script, c.options);
        EXPECT_EQ(r.exitCode, 0) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_FALSE(fs::exists(File("BM14.CFG"))) << c.what;
    }
}

TEST_F(StartupTest, MissingOrForeignArchiveIsSaidOnStandardError) {
    // A copy of the program with no archive beside it or in a share directory.
    const fs::path program = File("prog/bin/bm14");
    fs::create_directories(program.parent_path());
    // The program is run from a folder of its own, so that looking beside it does not find the
    // archive that the other tests use.
    fs::copy_file(fs::path(BM14_BIN_DIR) / "bm14", program);
    fs::remove(File("BM14.DAT"));
    RunResult missing = RunProgram(program, kToMenu);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    const fs::path data = File("home/.local/share/brindlemoor14");
    // The message has to name each place that was searched: the data directory, the program's own
    // folder and the share directory next to bin.
    for (const fs::path& place : {data, program.parent_path(), File("prog/share/brindlemoor14")}) {
        EXPECT_NE(missing.err.find(place.string()), std::string::npos) << place << " in " << missing.err;
    }
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with that text.
    EXPECT_EQ(missing.err.rfind("bm14: no BM14.DAT in ", 0), 0u) << missing.err;

    // A foreign archive in the current directory: the DOS way, nothing written.
    WriteFile(File("BM14.DAT"), Bytes(4000, 'x'));
    RunResult foreign = RunProgram(program, kToMenu);
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_EQ(foreign.out, "");
    EXPECT_EQ(foreign.err, "bm14: BM14.DAT is not an issue archive\n");
    EXPECT_FALSE(fs::exists(File("BM14.CFG")));

    // One beyond what the format's 32-bit offsets reach (a sparse file).
    fs::resize_file(File("BM14.DAT"), uintmax_t(1) << 31);
    // The file is 2^31 = 2147483648 bytes long, one more than the limit that the message names.
    RunResult large = RunProgram(program, kToMenu);
    EXPECT_EQ(large.exitCode, 1);
    EXPECT_EQ(large.err, "bm14: BM14.DAT is too large for an issue archive (at most 2147483647 bytes)\n");
}

TEST_F(StartupTest, ArchiveElsewhereKeepsTheFilesInTheDataDirectory) {
    // Beside the program, then in the installed layout's share directory.
    const fs::path program = File("prog/bin/bm14");
    fs::create_directories(program.parent_path());
    fs::copy_file(fs::path(BM14_BIN_DIR) / "bm14", program);
    fs::rename(File("BM14.DAT"), File("prog/bin/BM14.DAT"));
    // RunProgram is given its options in full, so the seed that gives a plain run is passed by
    // hand.
    const std::string seed = "--seed " + std::to_string(PlainSeed());
    RunResult beside = RunProgram(program, kToMenu + "dump menu.dmp\n", seed);
    EXPECT_EQ(beside.exitCode, 0);
    EXPECT_EQ(beside.err, "");
    EXPECT_TRUE(LoadDump("menu.dmp").Graphics());  // the script's files stay where it runs
    EXPECT_EQ(ReadFile(File("home/.local/share/brindlemoor14/BM14.CFG")), DefaultConfigBytes());
    EXPECT_FALSE(fs::exists(File("BM14.CFG")));

    fs::create_directories(File("prog/share/brindlemoor14"));
    // The archive is moved, not copied, so the second run can find it only in the share directory.
    fs::rename(File("prog/bin/BM14.DAT"), File("prog/share/brindlemoor14/BM14.DAT"));
    // The relative name is taken from the folder the program runs in, and the configuration goes
    // there instead of the home directory.
    RunResult installed = RunProgram(program, kToMenu, seed + " --data-dir mine");
    EXPECT_EQ(installed.exitCode, 0);
    EXPECT_EQ(installed.err, "");
    EXPECT_EQ(ReadFile(File("mine/BM14.CFG")), DefaultConfigBytes());
    EXPECT_FALSE(fs::exists(File("BM14.CFG")));
}

TEST_F(StartupTest, FontByteOutsideTheFontsStartsWithTheDefaultFont) {
    RunPlain(kToMenu + "dump default.dmp\n");
    // Font 9 cannot be one of the six: a damaged byte, not a font to look for.
    Bytes config = DefaultConfigBytes();
    // Only the font byte is changed, so the file written at the end must equal the defaults again
    // in all 75 bytes.
    config[0] = 9;
    WriteFile(File("BM14.CFG"), config);
    RunResult r = RunPlain(kToMenu + "dump menu.dmp\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(LoadDump("menu.dmp"), LoadDump("default.dmp"));
    EXPECT_EQ(ReadFile(File("BM14.CFG")), DefaultConfigBytes()) << "saved as font 2";
}

TEST_F(StartupTest, FirstRunShowsAndWritesTheDefaults) {
    RunResult r = RunPlain(kToMenu + "dump menu.dmp\n");
    EXPECT_EQ(r.exitCode, 0);
    Dump d = LoadDump("menu.dmp");
    EXPECT_EQ(d.Dac(0), kDefaultBackground);
    EXPECT_EQ(d.Dac(231), kDefaultMenuColour);
    // Row r has its bar in entry 230 + r. With row 1 highlighted, entry 231 alone has the menu
    // colour and the other rows' entries look like the background.
    for (int e = 232; e <= 246; ++e) EXPECT_EQ(d.Dac(e), kDefaultBackground) << e;
    EXPECT_EQ(d.Dac(254), (Rgb{60, 50, 20}));
    EXPECT_EQ(d.Dac(255), (Rgb{20, 35, 55}));
    // The close request ends like the normal end: the exit screen's text, the file.
    EXPECT_TRUE(r.out.ends_with("(address of Pellow)\n\nExiting...\n")) << r.out;
    EXPECT_EQ(ReadFile(File("BM14.CFG")), DefaultConfigBytes());
}

TEST_F(StartupTest, ChannelOrderThreeTwoOneSwapsRedAndBlue) {
    RunPlain(kToMenu + "dump plain.dmp\n");
    Bytes config = DefaultConfigBytes();
    // The order becomes 3, 2, 1; the middle byte is 2 already.
    config[1] = 3, config[3] = 1;
    WriteFile(File("BM14.CFG"), config);
    RunPlain(kToMenu + "dump swapped.dmp\n");
    Dump plain = LoadDump("plain.dmp"), swapped = LoadDump("swapped.dmp");
    // The pixels must be the same, because the order acts on the palette only. A colour of 60, 50,
    // 20 comes out as 20, 50, 60.
    EXPECT_EQ(swapped.data, plain.data);
    for (int e = 0; e < 256; ++e) {
        const Rgb p = plain.Dac(e);
        EXPECT_EQ(swapped.Dac(e), (Rgb{p[2], p[1], p[0]})) << "entry " << e;
    }
    EXPECT_EQ(ReadFile(File("BM14.CFG")), config) << "the order is kept";
}

TEST_F(StartupTest, ShortLongAndDamagedConfiguration) {
    Bytes settings = DefaultConfigBytes();
    // Colours of one's own, a reserved byte and bookmark 2 = item 23, line 120.
    const Bytes own = {1, 1, 2, 3, 20, 5, 0, 30, 30, 0, 7, 0, 0, 0, 0, 0, 0, 0, 9, 63, 63, 63, 40, 40, 40};
    std::copy(own.begin(), own.end(), settings.begin());
    // Bookmark 2 begins at byte 30, with the item first and then the low byte of the line.
    settings[30] = 23, settings[31] = 120;

    Bytes shortFile(settings.begin(), settings.begin() + 7);  // font, order, background
    // The seven bytes present are kept and the rest is filled from the defaults, so the written
    // file is whole again.
    Bytes shortWritten = DefaultConfigBytes();
    std::copy(shortFile.begin(), shortFile.end(), shortWritten.begin());

    Bytes longFile = settings;
    // The file is now 80 bytes long, and the five extra ones must be gone after the run.
    longFile.insert(longFile.end(), {1, 2, 3, 4, 5});

    Bytes badOrder = settings;
    badOrder[1] = 0, badOrder[2] = 7, badOrder[3] = 9;
    // The settings already hold the order 1, 2, 3, so they are also what a bad order is turned
    // into. The other bytes must survive the repair.
    Bytes badOrderWritten = settings;  // taken as 1, 2, 3, and written so

    const struct {
        const char* what;
        Bytes file, written;
        Rgb background, text;
    } cases[] = {
        {"whole", settings, settings, {20, 5, 0}, {40, 40, 40}},
        {"short: the rest defaults", shortFile, shortWritten, {20, 5, 0}, {20, 35, 55}},
        {"long: 75 bytes written", longFile, settings, {20, 5, 0}, {40, 40, 40}},
        {"order outside 1..3", badOrder, badOrderWritten, {20, 5, 0}, {40, 40, 40}},
        {"empty", {}, DefaultConfigBytes(), kDefaultBackground, {20, 35, 55}},
    };
    for (const auto& c : cases) {
        WriteFile(File("BM14.CFG"), c.file);
        RunResult r = RunPlain(kToMenu + "dump menu.dmp\n");
        EXPECT_EQ(r.exitCode, 0) << c.what;
        Dump d = LoadDump("menu.dmp");
        EXPECT_EQ(d.Dac(0), c.background) << c.what;
        EXPECT_EQ(d.Dac(255), c.text) << c.what;
        // The program saves when it ends, so what is read here is its own output and no longer the
        // file put there above.
        EXPECT_EQ(ReadFile(File("BM14.CFG")), c.written) << c.what;
    }
}

}  // namespace
}  // namespace bm14::test
