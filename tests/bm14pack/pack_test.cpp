/*
 * Tests the archive builder from two sides: its functions for articles, manifests, checking and
 * replacing files are called directly, and the built bm14pack program is run through the shell.
 * BuildTest makes a scratch folder the current directory, so bare names such as OUT.DAT land
 * there, and its Build turns a manifest text into an archive and a list of errors. Messages are
 * compared by their wording and place, often only by their start, written as rfind(text, 0) == 0.
 * Tests that need the program skip, or leave out that part, when it is not built.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/article.h"
#include "cp437/cp437.h"
#include "tools/bm14pack/manifest.h"
#include "tools/bm14pack/pack.h"
#include "tools/bm14pack/pcx.h"
#include "tests/archive/test_support.h"
#include "tests/support/png_files.h"

using namespace bm14pack;
using testsupport::Bytes;

namespace {

// The result of the read is dropped, so a file that cannot be read shows only in the comparison
// the caller makes with the bytes.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

std::string Fixture(const char* name) { return std::string(BM14_SOURCE_DIR) + "/tests/bm14pack/fixtures/" + name; }

// Writes an RGB PNG whose pixel (x, y) has the colour f(x, y).
template <typename F>
void WritePng(const std::string& path, int width, int height, F f) {
    // `f` gives colours as 0xRRGGBB, and each is split into three bytes, red first. Bits above the
    // 24 are lost in the casts.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = f(x, y);
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    }
    ASSERT_TRUE(bm14::test::WritePngRgb(path, width, height, rgb.data()));
}

// Puts a line end after every line, so the result can be compared with a whole source text. Code
// page 437 has ô but no ő: by default ô is read back as ő, and with `literal` it stays ô.
std::string Utf8Lines(const std::vector<uint8_t>& member, bool literal = false) {
    std::string text;
    for (const std::string& line : ArticleLines(member)) text += cp437::ToUtf8(line, literal) + "\n";
    return text;
}

TEST(Article, RoundTripThroughTheBuilderAndTheLoader) {
    const std::string source =
        "Bévézétő\n"
        "Ékezetek: árvíztűrő tükörfúrógép, ŐSZ ÜNNEP\n"
        "\n"
        "Az utolsó sor: ¿ és ° és ½ van.\n";
    std::vector<uint8_t> member;
    std::string error;
    ASSERT_TRUE(ConvertArticle(source, "cikk.txt", member, error)) << error;
    // Each line ends in one byte 13, the empty third line too.
    EXPECT_EQ(std::count(member.begin(), member.end(), 13), 4);
    std::string expected = source;
    expected.replace(expected.find("ŐSZ"), strlen("Ő"), "Ö");  // the code page has no Ő: Ö stands in
    EXPECT_EQ(Utf8Lines(member), expected);
    EXPECT_NE(Utf8Lines(member, true).find("Bévézétô"), std::string::npos) << "--cp437 reads ô literally";

    testsupport::ScratchFolder folder;
    testsupport::WriteArchive({{"CIKK.DAT", member}});
    archive::LoadDirectory();
    archive::LoadArticleText("CIKK.DAT");
    // An ASSERT, because the lines form a linked list and first->next->next below is followed
    // without a null check.
    ASSERT_EQ(archive::Article.lineCount, 4);
    EXPECT_EQ(cp437::ToUtf8(archive::Article.first->text.View()), "Bévézétő");
    EXPECT_EQ(archive::Article.first->next->next->text.View(), "");
    archive::FreeArticleText();
}

TEST(Article, SourceErrorsNameLineAndColumn) {
    struct Case {
        std::string source;
        const char* error;
    };
    const Case cases[] = {
        {"jó\nSzeretettel, Łukasz\n", "a.txt:2:14: \"Ł\" (U+0141) is not in code page 437"},
        {std::string(81, 'x') + "\n", "a.txt:1:81: line longer than 80 characters (81)"},
        {"elso\n\tbehuzva\n", "a.txt:2:1: control character U+0009"},
        {"ab\rcd\n", "a.txt:1:3: control character U+000D"},
        {"rossz \xC3(\n", "a.txt:1:7: invalid UTF-8"},
        {"€ is\n", "a.txt:1:1: \"€\" (U+20AC) is not in code page 437"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> member;
        std::string error;
        EXPECT_FALSE(ConvertArticle(c.source, "a.txt", member, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::vector<uint8_t> member;
    std::string error;
    // Exactly 80 characters pass. The CR of a CR LF belongs to the line end, so it is neither an
    // 81st character nor the control character refused above.
    EXPECT_TRUE(ConvertArticle(std::string(80, 'x') + "\r\nsor\r\n", "a.txt", member, error)) << "CR LF sources";
    EXPECT_EQ(ArticleLines(member).size(), 2u);
    // An empty source is a valid article without lines. `member` still held two lines from the
    // call before, so this also shows that the old contents are cleared.
    EXPECT_TRUE(ConvertArticle("", "a.txt", member, error));
    EXPECT_TRUE(member.empty());
}

TEST(Manifest, Errors) {
    struct Case {
        std::string text;
        const char* error;  // the first message
    };
    std::string hundredAndOne;
    for (int i = 1; i <= 101; ++i) hundredAndOne += "M" + std::to_string(i) + ".DAT raw x\n";
    // The column is that of the word at fault, a tab counting as one. For a missing word it is the
    // place right after the last one: "A.DAT text" is 10 characters, so the source is missed at
    // column 11, whatever spaces and comment follow.
    const Case cases[] = {
        {"bevezeto.dat text a.txt\n", "m.txt:1:1: member name \"bevezeto.dat\" is not an upper-case 8.3 name"},
        {"# comment\n  ABCDEFGHI.DAT raw x\n", "m.txt:2:3: member name \"ABCDEFGHI.DAT\""},
        {"A.B.C raw x\n", "m.txt:1:1: member name \"A.B.C\""},
        {"A.DATA raw x\n", "m.txt:1:1: member name \"A.DATA\""},
        {"A.DAT raw x\nB.DAT raw y\n\tA.DAT text z\n", "m.txt:3:2: duplicate member name \"A.DAT\" (first on line 1)"},
        {"A.DAT picture x.png\n", "m.txt:1:7: unknown member kind \"picture\""},
        {"A.DAT text   # the source is missing\n", "m.txt:1:11: missing a source after \"text\""},
        {"A.DAT\n", "m.txt:1:6: missing a kind and a source"},
        {"A.DAT raw x y\n", "m.txt:1:13: unexpected \"y\" after the source"},
        {hundredAndOne, "m.txt:101:1: more than 100 members"},
    };
    for (const Case& c : cases) {
        std::vector<ManifestEntry> entries;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseManifest(c.text, "m.txt", entries, errors));
        ASSERT_FALSE(errors.empty());
        // Only the first message is compared; later ones, if a text causes more than one, are left
        // open.
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    }
    std::vector<ManifestEntry> entries;
    std::vector<std::string> errors;
    // Comment lines, blank lines and a comment after the source yield no entry, and a name without
    // an extension is valid. BEVEZETO.DAT, two spaces, "text" and a space take 19 characters, so
    // the source starts at column 20.
    EXPECT_TRUE(ParseManifest("# articles\nBEVEZETO.DAT  text articles/a.txt # trailing\n\nX raw b\n", "m.txt", entries,
                              errors));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].source, "articles/a.txt");
    EXPECT_EQ(entries[0].sourceColumn, 20);

    // A byte-order mark before the first line is no part of it.
    EXPECT_TRUE(ParseManifest("\xEF\xBB\xBF" "A.DAT raw x\n", "m.txt", entries, errors));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "A.DAT");
    EXPECT_EQ(entries[0].nameColumn, 1);
}

TEST(Manifest, ControlBytesAreShownEscaped) {
    // Terminal escapes in a manifest's fields reach the messages as text.
    const std::string cases[] = {
        "\x1B]0;owned\x07.DAT raw x\n",
        "A.DAT \x1B[2Jraw x\n",
        "A.DAT raw x \xC2\x9B" "31m\n",
        "\x1B[2J\n",
    };
    // Each text has one mistake, with the control character in the part the message quotes. Bytes
    // C2 9B are U+009B in UTF-8, which some terminals obey like ESC and a bracket, so looking for
    // ESC alone would not be enough.
    for (const std::string& text : cases) {
        std::vector<ManifestEntry> entries;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseManifest(text, "m.txt", entries, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].find_first_of("\x07\x1B"), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find("\xC2\x9B"), std::string::npos) << errors[0];
        EXPECT_TRUE(errors[0].find("U+001B") != std::string::npos || errors[0].find("U+009B") != std::string::npos)
            << errors[0];
    }
    // Control characters become U+ and four digits, bytes that are not UTF-8 become \x and two.
    // U+00A0 is just past the control range that ends at U+009F and stays as it is, like the
    // accented letters.
    struct Case {
        std::string text, shown;
    } printable[] = {
        {"plain ÁRVÍZTŰRŐ", "plain ÁRVÍZTŰRŐ"},
        {"bell\x07 del\x7F nl\n", "bellU+0007 delU+007F nlU+000A"},
        {"csi \xC2\x9B nbsp \xC2\xA0", "csi U+009B nbsp \xC2\xA0"},
        {"lone \x9B cut \xC3", "lone \\x9B cut \\xC3"},
    };
    for (const Case& c : printable) EXPECT_EQ(Printable(c.text), c.shown) << c.text;
    EXPECT_EQ(Quoted("a\x1B"), "\"aU+001B\"");
}

// The scratch folder is a member, so it is entered before the body of each test and left after it,
// also when an ASSERT ends the test early.
class BuildTest : public ::testing::Test {
protected:
    testsupport::ScratchFolder folder;

    void Write(const std::string& name, const std::string& text) {
        testsupport::WriteBytes(folder.path() / name, Bytes(text));
    }
    // Writes the manifest into the scratch folder and builds from it by its full path, which is
    // how messages name it. The return value of BuildFromManifest is dropped; success shows as an
    // empty list.
    std::vector<std::string> Build(const std::string& manifest, std::vector<uint8_t>& archive) {
        Write("manifest.txt", manifest);
        std::vector<std::string> errors;
        BuildFromManifest((folder.path() / "manifest.txt").string(), archive, errors);
        return errors;
    }
};

TEST_F(BuildTest, EveryKindOfThisTool) {
    std::filesystem::create_directories(folder.path() / "src");
    Write("src/cikk.txt", "Első sor\nMásodik sor\n");
    // The length is given because the data begins with a zero byte, which would end the string at
    // once.
    Write("src/nyers.bin", std::string("\x00\x01\xFF", 3));
    WritePng((folder.path() / "src/few.png").string(), 7, 5, [](int x, int) { return x < 3 ? 0xFF0000u : 0x000000u; });
    // Gives far more than 256 different colours, so the builder has to reduce them. x runs to 299,
    // past what the red byte holds, and WritePng keeps its low 8 bits.
    WritePng((folder.path() / "src/many.png").string(), 300, 40,
             [](int x, int y) { return uint32_t(x) << 16 | uint32_t(y * 6) << 8 | uint32_t((x * y) & 255); });
    std::vector<uint8_t> archive;
    std::vector<std::string> errors = Build(
        "CIKK.DAT text src/cikk.txt\nNYERS.BIN raw src/nyers.bin\nFEW.PCX pcx src/few.png\n"
        "MANY.PCX pcx src/many.png\n1.PCX pcx-inline src/many.png\n",
        archive);
    ASSERT_TRUE(errors.empty()) << errors[0];
    LoadedArchive loaded;
    loaded.bytes = archive;
    // LoadedArchive is filled by hand here: the raw bytes and the directory parsed from them.
    // Members and directory entries both count from 1, so entries[1] is CIKK.DAT, whose bytes
    // follow right after the five entries.
    ASSERT_EQ(archive::ParseDirectory(archive.data(), archive.size(), loaded.directory), archive::DirectoryStatus::Ok);
    ASSERT_EQ(loaded.directory.count, 5);
    EXPECT_EQ(loaded.directory.entries[1].offset, archive::kHeaderSize + 5 * archive::kEntrySize);
    EXPECT_EQ(Utf8Lines(loaded.Member(1)), "Első sor\nMásodik sor\n");
    EXPECT_EQ(loaded.Member(2), Bytes(std::string("\x00\x01\xFF", 3)));

    // Exact colours, odd width: rows of 8, darkest colour first.
    std::vector<uint8_t> few = loaded.Member(3);
    PcxPicture picture;
    ASSERT_TRUE(DecodePcx(few, 8, picture));
    EXPECT_EQ(picture.width, 7);
    EXPECT_EQ(picture.height, 5);
    // PCX rows have an even number of bytes, so 7 pixels are stored as 8.
    EXPECT_EQ(picture.bytesPerLine, 8);
    EXPECT_TRUE(picture.complete);
    // A 256-colour PCX ends in the byte 0x0C and 768 palette bytes, 769 after the pixels. An equal
    // file size shows that nothing else was added.
    EXPECT_EQ(few[picture.pixelEnd], 0x0C);
    EXPECT_EQ(few.size(), picture.pixelEnd + 769);
    // Black is the darker colour and gets entry 0, red gets entry 1. The eighth value is the
    // padding, not a pixel.
    EXPECT_EQ((std::vector<uint8_t>(picture.pixels.begin(), picture.pixels.begin() + 8)),
              (std::vector<uint8_t>{1, 1, 1, 0, 0, 0, 0, 0}));
    const uint8_t* palette = &few[few.size() - 768];
    EXPECT_EQ((std::vector<uint8_t>(palette, palette + 6)), (std::vector<uint8_t>{0, 0, 0, 255, 0, 0}));

    // Many colours: reduced to 256, or to 71 beside the text.
    ASSERT_TRUE(DecodePcx(loaded.Member(4), 300, picture));
    EXPECT_TRUE(picture.complete);
    ASSERT_TRUE(DecodePcx(loaded.Member(5), 300, picture));
    EXPECT_TRUE(picture.complete);
    // 71 colours are entries 0..70.
    EXPECT_LE(*std::max_element(picture.pixels.begin(), picture.pixels.end()), 70);
}

TEST_F(BuildTest, ErrorsNameTheManifestOrTheSource) {
    std::filesystem::create_directories(folder.path() / "src");
    // A.DAT is the one good member, so five errors for six lines show that the builder goes on
    // after a bad member and complains only about the bad ones.
    Write("src/ok.txt", "jó\n");
    Write("src/bad.txt", "jó\nrossz: Ł\n");
    // This and the next picture are one pixel wider than their kinds allow, 641 for pcx and 321
    // for pcx-inline.
    WritePng((folder.path() / "src/wide.png").string(), 641, 2, [](int, int) { return 0u; });
    WritePng((folder.path() / "src/inline.png").string(), 321, 2, [](int, int) { return 0u; });
    std::vector<uint8_t> archive;
    std::vector<std::string> errors = Build(
        "A.DAT text src/ok.txt\n"
        "B.DAT text src/nincs.txt\n"
        "C.DAT text src/bad.txt\n"
        "D.PCX pcx src/wide.png\n"
        "E.PCX pcx-inline src/inline.png\n"
        "F.PCX pcx src/ok.txt\n",
        archive);
    ASSERT_EQ(errors.size(), 5u);
    std::string manifest = (folder.path() / "manifest.txt").string();
    std::string src = (folder.path() / "src").string();
    // A mistake inside a text is reported at its line and column in the source file. A missing
    // source or an unusable picture has no such place, so the manifest's line is named, with the
    // column of the source: "B.DAT text " is 11 characters, hence 12.
    EXPECT_EQ(errors[0], manifest + ":2:12: source \"src/nincs.txt\" of B.DAT does not exist");
    EXPECT_EQ(errors[1].rfind(src + "/bad.txt:2:8: \"Ł\" (U+0141) is not in code page 437", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2], manifest + ":4:11: D.PCX (pcx from src/wide.png): picture is 641x2 pixels; "
                                    "a pcx member is at most 640x480");
    EXPECT_EQ(errors[3].rfind(manifest + ":5:18: E.PCX (pcx-inline from src/inline.png): picture is 321x2", 0), 0u);
    EXPECT_EQ(errors[4].rfind(manifest + ":6:11: F.PCX (pcx from src/ok.txt): not a readable PNG", 0), 0u);
}

TEST_F(BuildTest, SourceThatIsNoFileIsSaidSo) {
    std::filesystem::create_directories(folder.path() / "src");
    ASSERT_EQ(::mkfifo((folder.path() / "pipe").c_str(), 0644), 0);
    std::vector<uint8_t> archive;
    // A folder and a FIFO exist, so "does not exist" would mislead; the message has to say what
    // they are. Opening the FIFO to read would wait for a writer that never comes.
    std::vector<std::string> errors = Build("A.DAT raw src\nB.DAT text pipe\n", archive);
    ASSERT_EQ(errors.size(), 2u);
    const std::string manifest = (folder.path() / "manifest.txt").string();
    EXPECT_EQ(errors[0], manifest + ":1:11: source \"src\" of A.DAT is a directory, not a file");
    EXPECT_EQ(errors[1], manifest + ":2:12: source \"pipe\" of B.DAT is a FIFO, not a file");
}

TEST_F(BuildTest, ControlBytesFromSourcesAreShownEscaped) {
    Write("art.txt", "\x1B]0;owned\x07 pieces/a.png\n");
    Write("\x1B[2J.txt", "x\n");
    std::vector<uint8_t> archive;
    // B.DAT asks for a name one letter short of the file written above, so its message has to show
    // a name that begins with an escape byte. For A.DAT the byte comes from inside the artwork
    // source.
    std::vector<std::string> errors = Build("A.DAT artwork art.txt\nB.DAT text \x1B[2J.tx\n", archive);
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& e : errors) {
        EXPECT_EQ(e.find_first_of("\x07\x1B"), std::string::npos) << e;
        EXPECT_NE(e.find("U+001B"), std::string::npos) << e;
    }
}

TEST_F(BuildTest, ReplaceFileTakesOnlyRegularFiles) {
    namespace fs = std::filesystem;
    const std::vector<uint8_t> archive = Bytes("new archive");
    std::string error;
    // Absent, then present: replaced whole, with its permissions.
    ASSERT_TRUE(ReplaceFile("OUT.DAT", archive, error)) << error;
    fs::permissions("OUT.DAT", fs::perms(0640));
    ASSERT_TRUE(ReplaceFile("OUT.DAT", Bytes("newer"), error)) << error;
    EXPECT_EQ(FileBytes("OUT.DAT"), Bytes("newer"));
    EXPECT_EQ(fs::status("OUT.DAT").permissions(), fs::perms(0640));

    // A link to a regular file: the file is replaced, the link stays.
    fs::create_directory("real");
    testsupport::WriteBytes("real/BM14.DAT", Bytes("old"));
    fs::create_symlink("real/BM14.DAT", "LINK.DAT");
    ASSERT_TRUE(ReplaceFile("LINK.DAT", archive, error)) << error;
    EXPECT_TRUE(fs::is_symlink("LINK.DAT"));
    EXPECT_EQ(FileBytes("real/BM14.DAT"), archive);

    // Anything else stays as it is.
    ASSERT_EQ(::mkfifo("FIFO.DAT", 0644), 0);
    fs::create_directory("DIR.DAT");
    fs::create_symlink("nowhere/X.DAT", "DANGLING.DAT");
    fs::create_symlink("DIR.DAT", "TODIR.DAT");
    // Links are judged by where they lead, so one to a folder is refused like one to nothing. The
    // last path has no folder to put a new file in, and that folder must not be created on the
    // way.
    const struct {
        const char* path;
        const char* error;
    } refused[] = {
        {"FIFO.DAT", "FIFO.DAT is a FIFO, not a regular file; not replaced"},
        {"DIR.DAT", "DIR.DAT is a directory, not a regular file; not replaced"},
        {"DANGLING.DAT", "DANGLING.DAT: a symbolic link that does not lead to a regular file; not replaced"},
        {"TODIR.DAT", "TODIR.DAT: a symbolic link that does not lead to a regular file; not replaced"},
        {"nowhere/OUT.DAT", "nowhere/OUT.DAT: cannot create a new file beside it"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(ReplaceFile(r.path, archive, error)) << r.path;
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << error;
    }
    EXPECT_EQ(fs::status("FIFO.DAT").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory("DIR.DAT"));
    // A device node, where we may make one (root, outside a container).
    if (::mknod("NULL.DAT", S_IFCHR | 0600, makedev(1, 3)) == 0) {
        EXPECT_FALSE(ReplaceFile("NULL.DAT", archive, error));
        EXPECT_EQ(error, "NULL.DAT is a device, not a regular file; not replaced");
        EXPECT_EQ(fs::symlink_status("NULL.DAT").type(), fs::file_type::character);
        // Removed again, so that the list of names below is the same whether or not the node could
        // be made.
        fs::remove("NULL.DAT");
    }
    EXPECT_TRUE(fs::is_symlink("DANGLING.DAT"));
    EXPECT_FALSE(fs::exists("nowhere"));

    // Nothing is left beside them.
    std::vector<std::string> names;
    // directory_iterator has no fixed order, so the names are sorted; capitals come before small
    // letters, which puts "real" last.
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DANGLING.DAT", "DIR.DAT", "FIFO.DAT", "LINK.DAT", "OUT.DAT",
                                               "TODIR.DAT", "real"}));
}

TEST_F(BuildTest, ProgramOutputIsNeverALinkOrASpecialFile) {
    namespace fs = std::filesystem;
    const std::string program = std::string(BM14_BIN_DIR) + "/bm14pack";
    if (!fs::exists(program)) GTEST_SKIP() << "bm14pack is not built";
    // The quotes keep paths with spaces in one piece for the shell; a path that itself has a
    // single quote would break the command.
    auto build = [&](const std::string& out) {
        std::string command = "'" + program + "' build '" + Fixture("manifest.txt") + "' -o '" + out + "' 2>/dev/null";
        return std::system(command.c_str());
    };
    // A link planted where an older build put its temporary file.
    testsupport::WriteBytes("VICTIM", Bytes("keep me"));
    fs::create_symlink(folder.path() / "VICTIM", "OUT.DAT.tmp");
    ASSERT_EQ(build((folder.path() / "OUT.DAT").string()), 0);
    EXPECT_EQ(FileBytes("VICTIM"), Bytes("keep me"));
    // symlink_status looks at the name itself, where status would follow a link and call its
    // target a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("OUT.DAT")));

    ASSERT_EQ(::mkfifo("PIPE.DAT", 0644), 0);
    EXPECT_NE(build((folder.path() / "PIPE.DAT").string()), 0);
    EXPECT_EQ(fs::symlink_status("PIPE.DAT").type(), fs::file_type::fifo);
}

TEST_F(BuildTest, ProgramWritesNoArchiveOnError) {
    const std::string program = std::string(BM14_BIN_DIR) + "/bm14pack";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "bm14pack is not built";
    std::string out = (folder.path() / "OUT.DAT").string();
    std::string bad = "'" + program + "' build '" + Fixture("bad-manifest.txt") + "' -o '" + out + "' 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(out));

    std::string good = "'" + program + "' build '" + Fixture("manifest.txt") + "' -o '" + out + "'";
    ASSERT_EQ(std::system(good.c_str()), 0);
    std::string extracted = (folder.path() / "out.txt").string();
    std::string extract = "'" + program + "' extract '" + out + "' BEVEZETO.DAT -o '" + extracted + "'";
    ASSERT_EQ(std::system(extract.c_str()), 0);
    std::vector<uint8_t> source, back;
    // The text comes back byte for byte only if it survives code page 437. An Ő in article.txt
    // would return as Ö and fail this test, so the fixture must do without it.
    ASSERT_TRUE(ReadWholeFile(Fixture("article.txt"), source));
    ASSERT_TRUE(ReadWholeFile(extracted, back));
    EXPECT_EQ(back, source) << "building and extracting gives the source back";
    std::string check = "'" + program + "' check '" + out + "' >/dev/null";
    EXPECT_NE(std::system(check.c_str()), 0) << "the fixture archive lacks most members";
}

TEST_F(BuildTest, ProgramSaysWhatIsWrongWithTheCommandLine) {
    const std::string program = std::string(BM14_BIN_DIR) + "/bm14pack";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "bm14pack is not built";
    const std::string err = (folder.path() / "err.txt").string();
    // Returns the exit status and standard error; standard output is thrown away. `args` goes to
    // the shell unquoted, so it is split into words there and '' passes an empty argument.
    // system() returns a wait status, not an exit code, so it is taken apart, with -1 for a
    // program ended by a signal.
    auto run = [&](const std::string& args) {
        int status = std::system(("'" + program + "' " + args + " >/dev/null 2>'" + err + "'").c_str());
        std::vector<uint8_t> text;
        ReadWholeFile(err, text);
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(text.begin(), text.end()));
    };
    const struct {
        const char* args;
        const char* said;
    } cases[] = {
        {"", "bm14pack: no command\nUsage: bm14pack build"},
        {"frob", "bm14pack: unknown command frob\n"},
        {"build m.txt", "bm14pack: build needs -o ARCHIVE\n"},
        {"build -o", "bm14pack: -o needs a file name\n"},
        {"list", "bm14pack: list needs an archive\n"},
        {"check ''", "bm14pack: check needs an archive\n"},
        {"extract A.DAT", "bm14pack: extract needs a member name\n"},
        {"extract A.DAT X --bogus", "bm14pack: extract: unknown option --bogus\n"},
    };
    for (const auto& c : cases) {
        auto [code, said] = run(c.args);
        EXPECT_EQ(code, 2) << c.args;
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.args << ": " << said;
    }
    for (const char* help : {"-h", "--help", "-V", "--version"}) EXPECT_EQ(run(help).first, 0) << help;

    // A binary member goes to a terminal only with -o; text does.
    const std::string out = (folder.path() / "OUT.DAT").string();
    ASSERT_EQ(run("build '" + Fixture("manifest.txt") + "' -o '" + out + "'").first, 0);
    // script runs the command on a terminal of its own, so the program finds one on its standard
    // output even when the tests run without. With -e it passes on the command's exit status,
    // which is what the expectations below look at.
    auto onTerminal = [&](const std::string& member) {
        const std::string command = "script -qec \"'" + program + "' extract '" + out + "' " + member + "\" /dev/null";
        int status = std::system((command + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(onTerminal("BEVEZETO.DAT"), 0);
    EXPECT_EQ(onTerminal("BEVEZETO.DAT --raw"), 2);
}

TEST_F(BuildTest, ProgramShowsNamesFromArchivesAndItsCommandLineEscaped) {
    const std::string program = std::string(BM14_BIN_DIR) + "/bm14pack";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "bm14pack is not built";
    // An archive made elsewhere may hold any bytes in a member's name.
    testsupport::WriteBytes("ODD.DAT", WriteArchive({{"\x1B]0;owned\x07", Bytes("x")}}));
    const std::string said = (folder.path() / "said.txt").string();
    // The escape byte arrives by four ways: a member's name, a command, an option and a surplus
    // argument. The list goes to standard output and the complaints to standard error, so both are
    // collected in one file.
    for (const std::string& args : {std::string("list ODD.DAT"), std::string("'frob\x1B[2J'"),
                                    std::string("build '-\x1B[2J'"), std::string("extract ODD.DAT X '\x1B[2J'")}) {
        // The exit status is the command's business here; only that the shell ran.
        ASSERT_NE(std::system(("cd '" + folder.path().string() + "' && '" + program + "' " + args + " >'" + said +
                               "' 2>&1").c_str()),
                  -1)
            << args;
        const std::vector<uint8_t> text = FileBytes(said);
        const std::string shown(text.begin(), text.end());
        EXPECT_EQ(shown.find_first_of("\x07\x1B"), std::string::npos) << args << ": " << shown;
        EXPECT_NE(shown.find("U+001B"), std::string::npos) << args << ": " << shown;
    }
}

// Runs bm14pack with `args` in `folder`: its exit status (124 when it had to
// be stopped after 20 seconds) and what it said on standard error.
std::pair<int, std::string> RunProgram(const std::filesystem::path& folder, const std::string& args) {
    const std::string program = std::string(BM14_BIN_DIR) + "/bm14pack";
    const std::string err = (folder / "said.txt").string();
    // The cd lets `args` use names relative to the folder, while the file for standard error has
    // its full path. Input comes from /dev/null, so that a program that reads it sees the end at
    // once.
    const std::string command = "cd '" + folder.string() + "' && timeout 20 '" + program + "' " + args +
                                " >/dev/null 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> said = FileBytes(err);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(said.begin(), said.end())};
}

TEST_F(BuildTest, ProgramReadsOnlyRegularFilesTheFormatCanHold) {
    namespace fs = std::filesystem;
    if (!fs::exists(std::string(BM14_BIN_DIR) + "/bm14pack")) GTEST_SKIP() << "bm14pack is not built";
    fs::create_directory("DIR.DAT");
    ASSERT_EQ(::mkfifo("FIFO.DAT", 0644), 0);
    // Sparse: as large as they say, without the disk space.
    testsupport::WriteBytes("HUGE.DAT", {});
    // 0x80000000 is 2147483648, one byte more than the largest size allowed, 0x7FFFFFFF.
    fs::resize_file("HUGE.DAT", 0x80000000ull);
    ASSERT_EQ(fs::file_size("HUGE.DAT"), 0x80000000ull);
    const struct {
        std::string args, said;
    } cases[] = {
        {"list DIR.DAT", "DIR.DAT is a directory, not a regular file"},
        {"check DIR.DAT", "DIR.DAT is a directory, not a regular file"},
        {"extract DIR.DAT A.DAT", "DIR.DAT is a directory, not a regular file"},
        {"build DIR.DAT -o OUT.DAT", "DIR.DAT:1:1: the manifest is a directory, not a regular file\nbm14pack: 1 error, no archive written"},
        {"list FIFO.DAT", "FIFO.DAT is a FIFO, not a regular file"},
        {"check FIFO.DAT", "FIFO.DAT is a FIFO, not a regular file"},
        {"build FIFO.DAT -o OUT.DAT", "FIFO.DAT:1:1: the manifest is a FIFO, not a regular file\nbm14pack: 1 error, no archive written"},
        {"list /dev/zero", "/dev/zero is a device, not a regular file"},
        {"check /dev/zero", "/dev/zero is a device, not a regular file"},
        {"list HUGE.DAT", "HUGE.DAT is 2147483648 bytes, more than an archive can hold (2147483647)"},
        {"check HUGE.DAT", "HUGE.DAT is 2147483648 bytes, more than an archive can hold (2147483647)"},
        {"list NONE.DAT", "NONE.DAT cannot be read (No such file or directory)"},
    };
    for (const auto& c : cases) {
        auto [code, said] = RunProgram(folder.path(), c.args);
        EXPECT_EQ(code, 1) << c.args << ": " << said;
        EXPECT_EQ(said, c.said + "\n") << c.args;
    }
    EXPECT_FALSE(fs::exists("OUT.DAT"));

    // An archive to extract from, into a FIFO: refused, not waited on.
    const std::string archive = (folder.path() / "GOOD.DAT").string();
    // GOOD.DAT has to be built first, so that the refusal below can only be about the output.
    ASSERT_EQ(RunProgram(folder.path(), "build '" + Fixture("manifest.txt") + "' -o GOOD.DAT").first, 0);
    auto [code, said] = RunProgram(folder.path(), "extract GOOD.DAT BEVEZETO.DAT -o FIFO.DAT");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(said, "bm14pack: FIFO.DAT is a FIFO, not a regular file; not replaced\n");
    EXPECT_EQ(fs::symlink_status("FIFO.DAT").type(), fs::file_type::fifo);
}

TEST_F(BuildTest, SourceBeyondWhatAnArchiveHoldsIsNotRead) {
    // 2 GB less the header and one entry is the most a member can be; the
    // source is sparse, and reading it would take 2 GB of memory.
    constexpr uintmax_t kLargest = 0x7FFFFFFFu - archive::kHeaderSize - archive::kEntrySize;
    Write("big.bin", "");
    // One byte over the limit. The header and one entry take 38 bytes, so kLargest is 2147483647 -
    // 38 = 2147483609, and the message below has 2147483610 written out; it must change if either
    // size does.
    std::filesystem::resize_file(folder.path() / "big.bin", kLargest + 1);
    std::vector<uint8_t> archive;
    // SMALL.BIN takes the manifest itself as its source, a small file sure to exist, and the
    // single error shows that only the big one is refused.
    std::vector<std::string> errors = Build("BIG.BIN raw big.bin\nSMALL.BIN raw manifest.txt\n", archive);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (folder.path() / "manifest.txt").string() +
                             ":1:13: source \"big.bin\" of BIG.BIN is 2147483610 bytes, more than an archive "
                             "can hold");
}

TEST_F(BuildTest, ExtractWritesANewFileAndShowsControlBytesOnlyAsText) {
    namespace fs = std::filesystem;
    const std::string program = std::string(BM14_BIN_DIR) + "/bm14pack";
    if (!fs::exists(program)) GTEST_SKIP() << "bm14pack is not built";
    // An archive made elsewhere: an article line that would retitle the terminal.
    std::vector<uint8_t> article;
    // The line is given in code page 437, where 0x9B is the cent sign. The literal is split there
    // so that the 2 is not read as part of the hex escape.
    AppendScrambledLine("Cim\x1B]0;owned\x07 es \x9B" "2J", article);
    testsupport::WriteBytes("ODD.DAT", WriteArchive({{"BEVEZETO.DAT", article}}));

    // To a terminal: escaped. To a file or a pipe: the bytes as they are.
    const std::string command = "script -qec \"'" + program + "' extract ODD.DAT BEVEZETO.DAT\" /dev/null";
    // script copies what the terminal received to its standard output, so terminal.txt holds what
    // a reader would have been sent.
    ASSERT_EQ(std::system((command + " >terminal.txt 2>&1").c_str()), 0);
    const std::vector<uint8_t> shown = FileBytes("terminal.txt");
    const std::string terminal(shown.begin(), shown.end());
    EXPECT_EQ(terminal.find_first_of("\x07\x1B"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("CimU+001B]0;ownedU+0007 es ¢2J"), std::string::npos) << terminal;
    ASSERT_EQ(RunProgram(folder.path(), "extract ODD.DAT BEVEZETO.DAT -o OUT.TXT").first, 0);
    // Unlike the terminal's copy, the file keeps the bytes 1B and 07. The cent sign is written in
    // UTF-8, and the line gets its line end.
    EXPECT_EQ(FileBytes("OUT.TXT"), Bytes("Cim\x1B]0;owned\x07 es ¢2J\n"));

    // The file named is replaced, not written through: a second name of the
    // old file keeps the old text.
    testsupport::WriteBytes("OLD.TXT", Bytes("old"));
    // Both names lead to the same file. Writing into it would change what KEEP.TXT shows; putting
    // a new file under the name OLD.TXT leaves the old one to KEEP.TXT.
    fs::create_hard_link("OLD.TXT", "KEEP.TXT");
    ASSERT_EQ(RunProgram(folder.path(), "extract ODD.DAT BEVEZETO.DAT -o OLD.TXT").first, 0);
    EXPECT_EQ(FileBytes("OLD.TXT"), FileBytes("OUT.TXT"));
    EXPECT_EQ(FileBytes("KEEP.TXT"), Bytes("old"));
}

TEST_F(BuildTest, LinksOfSomeoneElseAreNotWrittenThrough) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user is made only by root";
    const std::string program = std::string(BM14_BIN_DIR) + "/bm14pack";
    testsupport::WriteBytes("VICTIM", Bytes("keep me"));
    fs::create_symlink(folder.path() / "VICTIM", "PLANTED.DAT");
    // lchown changes the owner of the link itself; chown would follow it and change VICTIM,
    // leaving the link with root.
    ASSERT_EQ(::lchown("PLANTED.DAT", 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(ReplaceFile("PLANTED.DAT", Bytes("new"), error));
    EXPECT_EQ(error, "PLANTED.DAT: a symbolic link of another user; not replaced");
    // The function above is tested in any case; only this half, the same refusal through the
    // program, needs it built.
    if (fs::exists(program)) {
        ASSERT_EQ(RunProgram(folder.path(), "build '" + Fixture("manifest.txt") + "' -o GOOD.DAT").first, 0);
        auto [code, said] = RunProgram(folder.path(), "extract GOOD.DAT BEVEZETO.DAT -o PLANTED.DAT");
        EXPECT_EQ(code, 1);
        EXPECT_EQ(said, "bm14pack: PLANTED.DAT: a symbolic link of another user; not replaced\n");
    }
    EXPECT_EQ(FileBytes("VICTIM"), Bytes("keep me"));
    EXPECT_TRUE(fs::is_symlink("PLANTED.DAT"));
}

TEST_F(BuildTest, AnEndingSignalRemovesTheNewFile) {
    namespace fs = std::filesystem;
    // Large enough that writing it and bringing it to the disk take a while.
    const std::vector<uint8_t> archive(64u << 20, 0x5A);
    for (int signal : {SIGTERM, SIGINT}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must never return into gtest, where it would run the rest of the tests and
        // leave the scratch folder a second time. _Exit ends it on the spot, without destructors
        // or exit handlers.
        if (child == 0) {
            std::string error;
            ReplaceFile("OUT.DAT", archive, error);
            std::_Exit(0);
        }
        // Waits for the new file beside OUT.DAT, then ends the build.
        bool seen = false;
        // Polls without a pause, because the new file exists only while the child is writing. The
        // limit on the tries ends the test if the file never shows or is missed. Its name is known
        // only by its start, ".OUT.DAT.".
        for (int tries = 0; !seen && tries < 2000000; ++tries) {
            for (const auto& entry : fs::directory_iterator(".")) {
                if (entry.path().filename().string().rfind(".OUT.DAT.", 0) == 0) seen = true;
            }
        }
        ASSERT_TRUE(seen);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child has to die of the signal itself: cleaning up and then leaving through exit()
        // would not count. A write that finished first ends in _Exit(0) and fails here too, which
        // is why the archive is so large.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the build ended before the signal came";
        EXPECT_EQ(WTERMSIG(status), signal);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
        // Neither the new file nor OUT.DAT may exist. The second signal also relies on this, since
        // its search has to start from an empty folder.
        EXPECT_EQ(left, std::vector<std::string>{}) << signal;
    }
}

TEST(Check, ReportsStructureAndMembers) {
    // The whole list is compared, so a file without the right signature gets this one message and
    // no report of missing members.
    EXPECT_EQ(CheckArchive(Bytes("Brindlemoor 14?")), std::vector<std::string>{DescribeStatus(archive::DirectoryStatus::BadSignature)});

    // One font has the right size and the other is a byte short, the artwork is far too small, and
    // the picture has 9 bytes where the PCX header alone needs 128. All other members are missing.
    std::vector<Member> members = {
        {"BMCHARS0.DAT", std::vector<uint8_t>(4096)},
        {"BMCHARS1.DAT", std::vector<uint8_t>(4095)},
        {"BMTHINGS.DAT", std::vector<uint8_t>(100)},
        {"CIMLAP.PCX", Bytes("too short")},
    };
    std::vector<uint8_t> file = WriteArchive(members);
    // Entry 4 runs 10 bytes past the end of the file.
    uint8_t* fourth = file.data() + archive::kHeaderSize + 3 * archive::kEntrySize;
    archive::StoredEntry entry = archive::DecodeEntry(fourth);
    // Offset plus size now comes to the file's length plus 10. `entry` is a copy, so the change
    // reaches the file only when EncodeEntry writes it back over the same bytes.
    entry.size = int32_t(file.size()) - entry.offset + 10;
    archive::EncodeEntry(entry, fourth);

    std::vector<std::string> problems = CheckArchive(file);
    // Looks for a message by its start, because the order of the problems and the numbers later in
    // the text do not matter here.
    auto has = [&](const std::string& start) {
        for (const std::string& p : problems) {
            if (p.rfind(start, 0) == 0) return true;
        }
        return false;
    };
    // CIMLAP.PCX is expected twice, here for its entry and below for its contents, so a bad entry
    // does not keep the member itself from being checked.
    EXPECT_TRUE(has("entry 4 (CIMLAP.PCX): offset "));
    EXPECT_TRUE(has("BMCHARS1.DAT: a font is 4096 bytes"));
    EXPECT_TRUE(has("BMTHINGS.DAT: the artwork needs at least 125312 bytes"));
    EXPECT_TRUE(has("CIMLAP.PCX: a PCX picture needs a 128-byte header"));
    EXPECT_TRUE(has("BEVEZETO.DAT: missing (article)"));
    EXPECT_TRUE(has("DRAKI33.PCX: missing (start-up picture of bm14b)"));
    // The font of the right size must draw no complaint; without this line a check that refused
    // every font would pass.
    EXPECT_FALSE(has("BMCHARS0.DAT: a font"));
}

}  // namespace
