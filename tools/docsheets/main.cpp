// bm14sheets MANIFEST OUTDIR: the docs sheets fonts.png, pictures.png and
// artwork.png, from the sources that issue/manifest.txt names.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/artwork/artwork.h"
#include "tools/fontsheet/fontsheet.h"
#include "tools/docsheets/sheets.h"

namespace fs = std::filesystem;

namespace {

// One manifest line. `kind` picks the branch in main, and a kind that main does not know is passed
// over without an error.
struct Entry {
    std::string member, kind, source;  // source: a path relative to the manifest
};

// Returns false only when the manifest cannot be opened. A line with fewer than three fields, such
// as a blank or comment line, adds no entry, and fields after the third are ignored. Fields are
// split at white space, so a source path cannot contain a space.
bool ReadManifest(const std::string& path, std::vector<Entry>& entries) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and the whole line is kept.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        Entry e;
        if (fields >> e.member >> e.kind >> e.source) entries.push_back(e);
    }
    return true;
}

// The sheet's first comment line names the font: "; BMCHARS0.DAT: ...".
std::string FontLabel(const fs::path& sheet) {
    std::ifstream in(sheet);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(";", 0) == 0) return line.substr(line.find_first_not_of("; "));
    // Reached when no line starts with ';', and also when the sheet cannot be opened; main then
    // gets the error from CompileFontSheet, not from here.
    return sheet.filename().string();
}

bool ReadText(const fs::path& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot be read";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The artwork member from its source: the palette, then each piece's record.
bool BuildArtwork(const fs::path& sourcePath, std::vector<uint8_t>& member, std::string& error) {
    std::string text;
    artwork::Source source;
    artwork::Palette palette;
    if (!ReadText(sourcePath, text, error) || !artwork::ParseSource(text, sourcePath.string(), source, error))
        return false;
    const fs::path folder = sourcePath.parent_path();
    // The palette and the pieces are named relative to the artwork source's own folder, not to the
    // manifest.
    if (!ReadText(folder / source.palettePath, text, error) ||
        !artwork::ParsePalette(text, source.palettePath, palette, error))
        return false;
    // The member has a fixed size and starts as zeros, so bytes that neither the palette nor a
    // record covers stay 0.
    member.assign(artwork::kMemberBytes, 0);
    std::copy(palette.begin(), palette.end(), member.begin());
    for (size_t i = 0; i < artwork::kPieceCount; ++i) {
        const artwork::PieceLayout& layout = artwork::Pieces()[i];
        // A file that cannot be opened leaves `png` empty, and it is IndexPng that has to judge
        // those bytes.
        std::ifstream in(folder / source.piecePaths[i], std::ios::binary);
        std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {}), pixels;
        if (!artwork::IndexPng(png, source.piecePaths[i], palette, layout.width, layout.height, pixels, error))
            return false;
        uint8_t* record = member.data() + layout.offset;
        // Width and height are stored low byte first: a width of 640 (0280h) becomes 80h, 02h.
        // ArtworkSheet skips these four bytes and takes the size from the same layout table.
        record[0] = uint8_t(layout.width), record[1] = uint8_t(layout.width >> 8);
        record[2] = uint8_t(layout.height), record[3] = uint8_t(layout.height >> 8);
        std::copy(pixels.begin(), pixels.end(), record + 4);
    }
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "bm14sheets: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, a failure during the work with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: bm14sheets MANIFEST OUTDIR\n");
        return 2;
    }
    const fs::path manifest = argv[1], outdir = argv[2], base = manifest.parent_path();
    std::vector<Entry> entries;
    if (!ReadManifest(manifest.string(), entries)) return Fail("cannot read " + manifest.string());

    std::string error;
    std::vector<docsheets::NamedFont> fonts;
    std::vector<docsheets::Picture> pictures;
    std::vector<uint8_t> artwork;
    for (const Entry& e : entries) {
        const fs::path source = base / e.source;
        if (e.kind == "font") {
            docsheets::NamedFont font{FontLabel(source), {}};
            if (!CompileFontSheet(source.string(), font.glyphs, error)) return Fail(error);
            fonts.push_back(std::move(font));
        } else if (e.kind == "pcx" || e.kind == "pcx-inline") {
            docsheets::Picture p{e.member, e.source, 0, 0, {}};
            if (!docsheets::ReadPng(source.string(), p.width, p.height, p.rgb, error)) return Fail(error);
            pictures.push_back(std::move(p));
        } else if (e.kind == "artwork") {
            // BuildArtwork refills the vector each time, so with several artwork entries the last
            // one is drawn.
            if (!BuildArtwork(source, artwork, error)) return Fail(error);
        }
    }
    // This must come before the drawing: fonts.front() supplies the captions here and is read
    // again inside FontSheet.
    if (fonts.empty()) return Fail("the manifest names no font for the captions");

    std::error_code ec;
    // The result in `ec` is not examined. A folder that could not be made shows up as an error
    // from the first WritePng.
    fs::create_directories(outdir, ec);
    // A reference into `fonts`, so the vector must not grow from here on.
    const docsheets::Font& captions = fonts.front().glyphs;
    if (!docsheets::WritePng((outdir / "fonts.png").string(), docsheets::FontSheet(fonts), error)) return Fail(error);
    if (!docsheets::WritePng((outdir / "pictures.png").string(), docsheets::PictureSheet(pictures, captions), error))
        return Fail(error);
    // Still empty when the manifest has no artwork entry; artwork.png is then not written and an
    // older one stays as it was.
    if (!artwork.empty()) {
        // Canvas has no default constructor, so this 1x1 one only holds the place until
        // ArtworkSheet assigns the real sheet.
        docsheets::Canvas sheet(1, 1, 0);
        if (!docsheets::ArtworkSheet(artwork, captions, sheet, error)) return Fail(error);
        if (!docsheets::WritePng((outdir / "artwork.png").string(), sheet, error)) return Fail(error);
    }
    return 0;
}
