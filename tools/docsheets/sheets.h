// The docs sheets: pictures of the fonts, pictures and interface
// artwork for people to look at, made by the build from the same sources as
// BM14.DAT (bm14sheets MANIFEST OUTDIR), so that they cannot go stale.
// Every caption is drawn with the first font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace docsheets {

// An RGB image, 3 bytes a pixel, rows top to bottom.
struct Canvas {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    Canvas(int w, int h, uint32_t colour);
    void Fill(int x, int y, int w, int h, uint32_t colour);
    void Put(int x, int y, uint32_t colour);
    uint32_t At(int x, int y) const;
    // A picture of w x h RGB pixels, each drawn scale x scale.
    void Paste(int x, int y, const std::vector<uint8_t>& pixels, int w, int h, int scale = 1);
};

using Font = std::vector<uint8_t>;  // 4096 bytes, as the font members hold them

// UTF-8 text in the magazine's code page, one 8x16 cell a character.
void DrawText(Canvas& canvas, const Font& font, int x, int y, const std::string& utf8, uint32_t colour,
              int scale = 1);

struct NamedFont {
    std::string label;  // the sheet's own first comment line
    Font glyphs;
};
struct Picture {
    std::string member, source;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// The glyph table of the fonts sheet: where glyph `code` of font `index`
// starts, each pixel kFontScale x kFontScale.
inline constexpr int kFontScale = 2;
void FontGlyphOrigin(int index, int code, int& x, int& y);

Canvas FontSheet(const std::vector<NamedFont>& fonts);
Canvas PictureSheet(const std::vector<Picture>& pictures, const Font& captions);
// The artwork member as bm14pack builds it (palette, then the image records).
bool ArtworkSheet(const std::vector<uint8_t>& member, const Font& captions, Canvas& sheet, std::string& error);

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::string& error);
bool WritePng(const std::string& path, const Canvas& canvas, std::string& error);

}  // namespace docsheets
