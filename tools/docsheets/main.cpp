// bm14sheets MANIFEST OUTDIR: the docs sheets fonts.png, pictures.png and
// artwork.png, from the sources that issue/manifest.txt names.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bm14pack/kinds.h"
#include "tools/docsheets/sheets.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string member, kind, source;  // source: a path relative to the manifest
};

bool ReadManifest(const std::string& path, std::vector<Entry>& entries) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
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
    return sheet.filename().string();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "bm14sheets: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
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
            if (!CompileArtwork(source.string(), artwork, error)) return Fail(error);
        }
    }
    if (fonts.empty()) return Fail("the manifest names no font for the captions");

    std::error_code ec;
    fs::create_directories(outdir, ec);
    const docsheets::Font& captions = fonts.front().glyphs;
    if (!docsheets::WritePng((outdir / "fonts.png").string(), docsheets::FontSheet(fonts), error)) return Fail(error);
    if (!docsheets::WritePng((outdir / "pictures.png").string(), docsheets::PictureSheet(pictures, captions), error))
        return Fail(error);
    if (!artwork.empty()) {
        docsheets::Canvas sheet(1, 1, 0);
        if (!docsheets::ArtworkSheet(artwork, captions, sheet, error)) return Fail(error);
        if (!docsheets::WritePng((outdir / "artwork.png").string(), sheet, error)) return Fail(error);
    }
    return 0;
}
