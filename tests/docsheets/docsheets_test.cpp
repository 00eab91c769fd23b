// The docs sheets are drawn by the build from the sources: each is in
// build/docs, newer than every source it shows, and no copy of it sits in the
// repository to go stale; the fonts sheet shows the glyphs the sheets hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bm14pack/kinds.h"
#include "tools/docsheets/sheets.h"

namespace fs = std::filesystem;

namespace {

// Checks the built sheets in two ways. The first test compares each sheet's write time with those
// of its sources, which SourcesOf gathers from the manifest and, for the artwork, from the pieces
// directory and palette. The second compiles each font again and compares sampled pixels of the
// fonts sheet with the glyph bits. Both depend on Manifest keeping the order of the file, since a
// font's position there selects its place on the sheet.
const fs::path kSource = BM14_SOURCE_DIR;
const fs::path kDocs = BM14_DOCS_DIR;

struct Entry {
    std::string member, kind;
    fs::path source;
};

std::vector<Entry> Manifest() {
    std::vector<Entry> entries;
    std::ifstream in(kSource / "issue/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        // Text after # is dropped. Blank lines and lines with fewer than three fields then fail
        // the extraction below and are skipped.
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string member, kind, source;
        if (fields >> member >> kind >> source) entries.push_back({member, kind, kSource / "issue" / source});
    }
    return entries;
}

// The sources each sheet is drawn from.
std::vector<fs::path> SourcesOf(const std::string& sheet) {
    std::vector<fs::path> sources;
    for (const Entry& e : Manifest()) {
        // Any name other than the first two falls through to the artwork kind, so a new sheet
        // needs its own case here.
        const bool wanted = sheet == "fonts.png"      ? e.kind == "font"
                            : sheet == "pictures.png" ? e.kind == "pcx" || e.kind == "pcx-inline"
                                                      : e.kind == "artwork";
        if (wanted) sources.push_back(e.source);
    }
    if (sheet == "artwork.png") {
        // The pieces are taken from the directory itself, so a newly added one counts as a source
        // at once. A missing directory throws and fails the test.
        for (const auto& piece : fs::directory_iterator(kSource / "issue/artwork/pieces")) sources.push_back(piece.path());
        sources.push_back(kSource / "issue/artwork/palette.txt");
    }
    return sources;
}

TEST(DocsSheets, AreDrawnByTheBuildAfterTheirSources) {
    for (const char* sheet : {"fonts.png", "pictures.png", "artwork.png"}) {
        SCOPED_TRACE(sheet);
        EXPECT_FALSE(fs::exists(kSource / "docs" / sheet)) << "a committed copy would go stale";
        const fs::path built = kDocs / sheet;
        ASSERT_TRUE(fs::exists(built)) << built << " is missing; the build draws it";
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        std::string error;
        EXPECT_TRUE(docsheets::ReadPng(built.string(), width, height, rgb, error)) << error;
        EXPECT_GE(width, 320);
        EXPECT_GE(height, 200);
        const std::vector<fs::path> sources = SourcesOf(sheet);
        EXPECT_FALSE(sources.empty());
        // Equal times pass, since a sheet may be written within the same clock tick as its source.
        for (const fs::path& source : sources)
            EXPECT_GE(fs::last_write_time(built), fs::last_write_time(source)) << source << " changed since";
    }
}

TEST(DocsSheets, FontsSheetShowsTheGlyphsOfTheSheets) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    ASSERT_TRUE(docsheets::ReadPng((kDocs / "fonts.png").string(), width, height, rgb, error)) << error;
    // Counts font entries only, in manifest order, and must match the order in which the sheet
    // lays the fonts out.
    int index = 0;
    for (const Entry& e : Manifest()) {
        if (e.kind != "font") continue;
        std::vector<uint8_t> font;
        ASSERT_TRUE(CompileFontSheet(e.source.string(), font, error)) << error;
        for (int code : {0x41, 0x93, 0x96, 0x8F, 0x8D, 0x95, 0x97}) {
            int x0, y0;
            docsheets::FontGlyphOrigin(index, code, x0, y0);
            int wrong = 0;
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 8; ++c) {
                    // Samples the top left pixel of the kFontScale block that stands for one glyph
                    // dot.
                    const int x = x0 + c * docsheets::kFontScale, y = y0 + r * docsheets::kFontScale;
                    // These must end the test rather than just report, because the next step
                    // indexes rgb with x and y.
                    ASSERT_LT(x, width);
                    ASSERT_LT(y, height);
                    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
                    // Dark means the three channels average below 128.
                    const bool dark = p[0] + p[1] + p[2] < 3 * 128;
                    // A glyph takes 16 bytes, one per row, with the leftmost dot in the high bit:
                    // row 0 of code 0x41 is byte 1040, and column 7 tests mask 0x01. A set bit
                    // must appear dark.
                    wrong += dark != bool(font[16 * code + r] & (0x80 >> c));
                }
            EXPECT_EQ(wrong, 0) << e.member << " glyph " << std::hex << code;
        }
        ++index;
    }
    // Also keeps the test from passing without comparing anything when the manifest can't be read.
    EXPECT_EQ(index, 6);
}

}  // namespace
