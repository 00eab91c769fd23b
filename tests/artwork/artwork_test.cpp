// The artwork member kind: layout, the real artwork, and sources that do not fit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/png_files.h"
#include "tools/artwork/artwork.h"

namespace fs = std::filesystem;
using artwork::Pieces;

namespace {

const fs::path kArtworkDir = fs::path(BM14_SOURCE_DIR) / "issue" / "artwork";

// Low byte first: 640 is 0x0280, stored as 0x80, 0x02 and read back as 128 + 2 * 256. There is no
// bounds check, so the caller must know that the member is long enough.
int Le16(const std::vector<uint8_t>& m, size_t at) { return m[at] | (m[at + 1] << 8); }

// Pixel (x, y) of the piece with member order k.
uint8_t Pixel(const std::vector<uint8_t>& m, size_t k, int x, int y) {
    // A piece is its width and height, two bytes each, then its rows from the top without padding.
    // Pixel (23, 12) of the top panel lies at 72502 + 4 + 12 * 640 + 23 = 80209. Neither k nor x
    // and y are checked.
    const auto& p = Pieces()[k];
    return m[p.offset + 4 + size_t(y) * size_t(p.width) + size_t(x)];
}

constexpr size_t kBottom = 22, kTop = 23, kPointer1 = 24, kSlotEmpty = 27, kSlotSet = 28;

// Returns a value, so it can only use EXPECT: gtest's ASSERT macros need a void function. After a
// failed compile the caller goes on with what came back, which is why the tests assert the size
// before they read pixels.
std::vector<uint8_t> CompileReal() {
    std::vector<uint8_t> member;
    std::string error;
    EXPECT_TRUE(CompileArtwork((kArtworkDir / "bmthings.txt").string(), member, error)) << error;
    return member;
}

void WritePng(const fs::path& path, int width, int height, const std::vector<uint8_t>& rgba) {
    ASSERT_TRUE(bm14::test::WritePngRgba(path.string(), width, height, rgba.data()));
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The table is the arithmetic of the layout: 768 palette bytes, then 4 + width * height for each
// piece. A 33x33 button takes 1093 bytes, so piece 20 starts at 768 + 20 * 1093 = 22628, and a
// 67x33 one takes 2215, which puts piece 21 at 24843.
TEST(ArtworkLayout, OffsetsAndSizesAreTheMembersFixedOnes) {
    struct Expect { size_t k; int width, height; size_t offset; };
    const Expect table[] = {{0, 33, 33, 768},        {19, 33, 33, 768 + 19 * 1093}, {20, 67, 33, 22628},
                            {21, 67, 33, 24843},     {kBottom, 640, 71, 27058},     {kTop, 640, 79, 72502},
                            {kPointer1, 16, 16, 123066}, {26, 16, 16, 123586},     {kSlotEmpty, 27, 27, 123846},
                            {kSlotSet, 27, 27, 124579}};
    for (const auto& e : table) {
        SCOPED_TRACE(e.k);
        EXPECT_EQ(Pieces()[e.k].width, e.width);
        EXPECT_EQ(Pieces()[e.k].height, e.height);
        EXPECT_EQ(Pieces()[e.k].offset, e.offset);
    }
    // The last piece has to end exactly where the member does: 124579 + 4 + 27 * 27 = 125312.
    const auto& last = Pieces().back();
    EXPECT_EQ(last.offset + 4 + size_t(last.width * last.height), artwork::kMemberBytes);
}

TEST(ArtworkReal, CompilesToTheFullMemberWithMatchingRecords) {
    std::vector<uint8_t> member = CompileReal();
    ASSERT_EQ(member.size(), 125312u);
    for (const auto& p : Pieces()) {
        EXPECT_EQ(Le16(member, p.offset), p.width) << p.keyword << ' ' << p.number;
        EXPECT_EQ(Le16(member, p.offset + 2), p.height) << p.keyword << ' ' << p.number;
    }
    // Palette values have six bits, 0..63, as the VGA takes them; the ASSERT stops at the first
    // bad one instead of reporting up to 768.
    for (uint8_t v : std::vector<uint8_t>(member.begin(), member.begin() + 768)) ASSERT_LE(v, 63);
    // colour 0 starts black; the text colours default to the configuration's
    EXPECT_EQ(std::vector<uint8_t>(member.begin(), member.begin() + 3), (std::vector<uint8_t>{0, 0, 0}));
    // Bytes 762..767 are entries 254 and 255, since 3 * 254 = 762.
    EXPECT_EQ(std::vector<uint8_t>(member.begin() + 762, member.begin() + 768),
              (std::vector<uint8_t>{60, 50, 20, 20, 35, 55}));
}

TEST(ArtworkReal, FieldsTheScreensFillAreColourZero) {
    std::vector<uint8_t> member = CompileReal();
    ASSERT_EQ(member.size(), 125312u);
    struct Box { int x1, y1, x2, y2; };
    // Both corners belong to the box. The first one runs from x = 24 to 231, so its frame is
    // looked for at 23 and 232, one pixel outside on either side.
    for (Box b : {Box{24, 5, 231, 20}, Box{0, 45, 135, 70}, Box{320, 45, 639, 70}}) {
        for (int y = b.y1; y <= b.y2; ++y)
            for (int x = b.x1; x <= b.x2; ++x) ASSERT_EQ(Pixel(member, kTop, x, y), 0) << x << ',' << y;
    }
    // the counter field has a frame, so that the field shows as one
    EXPECT_NE(Pixel(member, kTop, 23, 12), 0);
    EXPECT_NE(Pixel(member, kTop, 232, 12), 0);
}

TEST(ArtworkReal, PanelsAndButtonsAvoidTheEntriesChangedAtRunTime) {
    std::vector<uint8_t> member = CompileReal();
    ASSERT_EQ(member.size(), 125312u);
    // Entries that get new colours while the programs run: these three and the two ranges below,
    // 104 in all. Artwork drawn with one of them would change colour along with it.
    std::set<int> changing = {120, 254, 255};
    for (int i = 83; i <= 96; ++i) changing.insert(i);
    for (int i = 160; i <= 246; ++i) changing.insert(i);
    for (size_t k = 0; k < artwork::kPieceCount; ++k) {
        const auto& p = Pieces()[k];
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(changing.count(Pixel(member, k, x, y)), 0u) << p.keyword << ' ' << p.number << " at " << x << ',' << y;
    }
    // buttons are opaque faces; only the pointers' and slots' colour 0 is meant to show through
    for (size_t k = 0; k <= kTop; ++k) {
        // The top panel is left out because its fields have to be colour 0, as an earlier test
        // requires.
        if (k == kTop) continue;
        const auto& p = Pieces()[k];
        for (int y = (k == kBottom ? 1 : 0); y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) ASSERT_NE(Pixel(member, k, x, y), 0) << p.keyword << ' ' << p.number;
    }
}

TEST(ArtworkReal, PointersHaveTheirTipAtTheHotSpotAndSlotsDiffer) {
    std::vector<uint8_t> member = CompileReal();
    ASSERT_EQ(member.size(), 125312u);
    // The tip is pixel (3, 1): it is drawn, and the pixels left of it and above it are not. A
    // picture shifted by one pixel in any direction would fail one of the three.
    EXPECT_NE(Pixel(member, kPointer1, 3, 1), 0);
    EXPECT_EQ(Pixel(member, kPointer1, 2, 1), 0);
    EXPECT_EQ(Pixel(member, kPointer1, 3, 0), 0);
    EXPECT_EQ(Pixel(member, kSlotEmpty, 13, 13), 0);  // an empty frame
    EXPECT_NE(Pixel(member, kSlotSet, 13, 13), 0);    // crossed through
}

// A source in a temporary folder that names the real pieces, with one line changed.
class ArtworkSource : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bm14_artwork_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // Tests with several cases call SetUp again between them: the real lines are read afresh,
        // undoing the last case's Set, while the folder and the files made in it stay.
        lines_.clear();
        std::ifstream in(kArtworkDir / "bmthings.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
            // Blank and comment lines are dropped, so line numbers in error messages count kept
            // lines only. A word read with >> is never empty, which makes w[0][0] valid.
            if (w.empty() || w[0][0] == '#') continue;
            lines_.push_back(w);
            // The last word is taken for the file name and made a full path, because src.txt is
            // written to another folder than the pieces. A comment after the name would be
            // mistaken for it.
            lines_.back().back() = (kArtworkDir / w.back()).string();
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces the file of the line whose words start with `what`, or drops the line.
    void Set(const std::vector<std::string>& what, const std::string& file) {
        for (auto it = lines_.begin(); it != lines_.end(); ++it) {
            // Compares only the first words, so "button", "7" finds that button whatever its file.
            // An empty `what` would match the first line, so a caller with nothing to change must
            // not call Set.
            if (std::equal(what.begin(), what.end(), it->begin())) {
                if (file.empty()) lines_.erase(it);
                else it->back() = file;
                return;
            }
        }
        FAIL() << "no such line";
    }

    bool Compile(std::string extra = "") {
        // Each call writes src.txt anew from lines_. `extra` goes in unchanged after the last
        // line, so its text starts at column 1 of line lines_.size() + 1.
        std::ofstream out(dir_ / "src.txt");
        for (const auto& w : lines_) {
            for (size_t i = 0; i < w.size(); ++i) out << (i ? " " : "") << w[i];
            out << '\n';
        }
        out << extra;
        // Closed by hand, so that buffered text is in the file before CompileArtwork opens it.
        out.close();
        return CompileArtwork((dir_ / "src.txt").string(), member_, error_);
    }

    fs::path dir_;
    std::vector<std::vector<std::string>> lines_;
    std::vector<uint8_t> member_;
    std::string error_;
};

TEST_F(ArtworkSource, CompilesFromAnotherFolder) {
    ASSERT_TRUE(Compile()) << error_;
    EXPECT_EQ(member_.size(), 125312u);
}

TEST_F(ArtworkSource, RejectsAPieceOfTheWrongSize) {
    WritePng(dir_ / "tall.png", 33, 34, std::vector<uint8_t>(33 * 34 * 4, 0));
    Set({"button", "7"}, (dir_ / "tall.png").string());
    EXPECT_FALSE(Compile());
    EXPECT_TRUE(member_.empty());
    EXPECT_NE(error_.find("tall.png (button 7)"), std::string::npos) << error_;
    EXPECT_NE(error_.find("33x34"), std::string::npos) << error_;
    EXPECT_NE(error_.find("33x33"), std::string::npos) << error_;
}

TEST_F(ArtworkSource, RejectsAColourOutsideThePalette) {
    std::vector<uint8_t> rgba(16 * 16 * 4, 0);  // transparent: colour 0
    // Pixel 16 * 5 + 9 = 89, bytes 356..359. Six-bit palette values widen to 0, 4, 8 and so on up
    // to 255, and 1 and 254 are not among them, so no entry can have this colour.
    rgba[4 * (16 * 5 + 9) + 0] = 1;              // (9, 5): a colour the palette lacks
    rgba[4 * (16 * 5 + 9) + 1] = 254;
    rgba[4 * (16 * 5 + 9) + 2] = 1;
    rgba[4 * (16 * 5 + 9) + 3] = 255;
    WritePng(dir_ / "green.png", 16, 16, rgba);
    Set({"pointer", "2"}, (dir_ / "green.png").string());
    EXPECT_FALSE(Compile());
    EXPECT_NE(error_.find("green.png (pointer 2): pixel (9, 5)"), std::string::npos) << error_;
    EXPECT_NE(error_.find("#01fe01"), std::string::npos) << error_;
}

TEST_F(ArtworkSource, RejectsSourceMistakesWithTheirPlace) {
    // An empty `line` leaves the real lines alone, an empty `file` drops the line found, and
    // `extra` is appended. The real source comes to 30 lines, the palette and 29 pieces, so an
    // appended line is number 31, or 30 once bottom-panel is dropped; column 20 there is where
    // b.png begins.
    struct Case { std::vector<std::string> line; std::string file, extra, message; };
    const Case cases[] = {
        {{"slot-set"}, "", "", "slot-set is not given"},
        {{"palette"}, "", "", "the palette is not given"},
        {{}, "", "button 3 x.png\n", "button 3 is already given on line 4"},
        {{}, "", "button 23 x.png\n", ":31:8: button needs a number from 1 to 22"},
        {{}, "", "curtain x.png\n", ":31:1: unknown piece \"curtain\""},
        {{}, "", "pointer 1\n", "pointer 1 is already given"},
        {{"bottom-panel"}, "", "bottom-panel a.png b.png\n", ":30:20: unexpected text after the file name"},
        {{"top-panel"}, "/nowhere/top.png", "", "/nowhere/top.png: cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SetUp();
        if (!c.line.empty()) Set(c.line, c.file);
        EXPECT_FALSE(Compile(c.extra));
        EXPECT_NE(error_.find(c.message), std::string::npos) << error_;
    }
}

TEST_F(ArtworkSource, ReadsOnlyRegularFiles) {
    // Neither waited on (a FIFO) nor read without end (a device).
    ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0644), 0);
    fs::create_directory(dir_ / "folder.png");
    const struct {
        std::string file, message;
    } cases[] = {
        {(dir_ / "pipe.png").string(), "pipe.png is a FIFO, not a regular file"},
        {(dir_ / "folder.png").string(), "folder.png is a directory, not a regular file"},
        {"/dev/zero", "/dev/zero is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        Set({"pointer", "2"}, c.file);
        EXPECT_FALSE(Compile());
        EXPECT_NE(error_.find(c.message), std::string::npos) << error_;
    }
}

TEST(ArtworkPalette, RejectsEntriesThatDoNotFit) {
    std::string full;
    for (int i = 0; i < 256; ++i) full += std::to_string(i) + " 1 2 3  # entry\n";
    artwork::Palette palette;
    std::string error;
    ASSERT_TRUE(artwork::ParsePalette(full, "p.txt", palette, error)) << error;
    EXPECT_EQ(palette[3 * 200 + 2], 3);
    struct Case { std::string text, message; };
    const Case cases[] = {
        {full + "7 0 0 64\n", "p.txt:257:1: entry 7 is already given on line 8"},
        {"0 0 0 64\n", "p.txt:1:7: colour values are 0..63"},
        {"256 0 0 0\n", "p.txt:1:1: the index must be 0..255"},
        {"1 2 3\n", "p.txt:1:6: expected \"index red green blue\""},
        {full.substr(0, full.find("17 ")), "p.txt: palette entry 17 is missing"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(artwork::ParsePalette(c.text, "p.txt", palette, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ArtworkPng, ColoursMapToTheirEntries) {
    artwork::Palette palette{};
    palette[3 * 5 + 0] = 63;   // entry 5: red
    palette[3 * 9 + 0] = 63;   // entry 9: the same red
    // Six bits widen to eight as (v << 2) | (v >> 4): 40 becomes 160 + 2 = 162, the blue in the
    // pixels below, and 63 becomes 255.
    palette[3 * 7 + 2] = 40;   // entry 7: blue
    fs::path file = fs::temp_directory_path() / ("bm14_artwork_png_" + std::to_string(::getpid()) + ".png");
    // RGB pixels: lowest entry of the colour; transparent: 0; half transparent: refused
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 0, 162, 255, 9, 9, 9, 0};
    WritePng(file, 3, 1, rgba);
    std::vector<uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(artwork::IndexPng(ReadBytes(file), "t.png", palette, 3, 1, pixels, error)) << error;
    EXPECT_EQ(pixels, (std::vector<uint8_t>{5, 7, 0}));
    rgba[11] = 128;
    WritePng(file, 3, 1, rgba);
    EXPECT_FALSE(artwork::IndexPng(ReadBytes(file), "t.png", palette, 3, 1, pixels, error));
    EXPECT_NE(error.find("t.png: pixel (2, 0) is partly transparent"), std::string::npos) << error;
    EXPECT_FALSE(artwork::IndexPng({1, 2, 3}, "t.png", palette, 3, 1, pixels, error));
    EXPECT_NE(error.find("not a PNG"), std::string::npos);
    fs::remove(file);
}

TEST(ArtworkPng, IndexedPiecesKeepTheirIndicesEvenForRepeatedColours) {
    artwork::Palette palette{};
    // Looked up by colour alone, index 6 would come back as 4, the lowest entry of that colour.
    // The expected 6, 4 shows that an index is kept when the PNG's colour for it agrees with the
    // palette.
    for (size_t c = 0; c < 3; ++c) palette[3 * 4 + c] = palette[3 * 6 + c] = 10;  // entries 4 and 6 alike
    palette[3 * 5 + 1] = 63;                                                      // entry 5: green
    std::vector<uint8_t> colourMap(256 * 3, 0);
    for (size_t i = 0; i < 768; ++i) colourMap[i] = uint8_t((palette[i] << 2) | (palette[i] >> 4));
    colourMap[3 * 3 + 1] = 255;  // the PNG's colour 3 is green: not entry 3, so it becomes entry 5
    const uint8_t indices[3] = {6, 4, 3};
    fs::path file = fs::temp_directory_path() / ("bm14_artwork_idx_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(bm14::test::WritePngIndexed(file.string(), 3, 1, indices, colourMap.data()));
    std::vector<uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(artwork::IndexPng(ReadBytes(file), "i.png", palette, 3, 1, pixels, error)) << error;
    EXPECT_EQ(pixels, (std::vector<uint8_t>{6, 4, 5}));
    fs::remove(file);
}
