/*
 * Draws three kinds of contact sheet in memory and moves RGB images to and from PNG files. Each
 * sheet function first works out the size it needs from its input, then creates a Canvas of that
 * size and draws on it. Pixels reach the canvas through Put, by way of Fill, Paste and DrawText,
 * so clipping and colour packing are settled in one place. ReadPng and WritePng stand apart from
 * the drawing and use libpng's simplified API, with the same tightly packed layout of 3 bytes a
 * pixel.
 */
#include "tools/docsheets/sheets.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "cp437/cp437.h"
#include "cp437/utf8.h"
#include "tools/artwork/artwork.h"

namespace docsheets {

namespace {

// Colours are 0xRRGGBB throughout; Put splits them into bytes and At joins them again.
constexpr uint32_t kBackground = 0x282430;
constexpr uint32_t kCaption = 0xEBE1C8;
constexpr uint32_t kSubCaption = 0xBEB4D2;
constexpr uint32_t kPaper = 0xFAF8F0;
constexpr uint32_t kInk = 0x101018;
constexpr uint32_t kGrid = 0xC8CDD7;
constexpr uint32_t kHead = 0x961E1E;
constexpr int kMargin = 16;

// Fonts sheet geometry.
constexpr int kCellW = 8 * kFontScale + 1, kCellH = 16 * kFontScale + 1;
// The extra pixel closes the grid at the right and bottom: 16 * 17 + 1 = 273 wide and 16 * 33 + 1
// = 529 high at scale 2.
constexpr int kTableW = 16 * kCellW + 1, kTableH = 16 * kCellH + 1;
constexpr int kFontColumns = 3;
constexpr int kLabelRows = 2, kSampleRows = 3;
// The 24 here and the final 20 in kBlockH are the gaps between blocks. FontSheet subtracts each
// once, because the last column and row need no gap, so change them together.
constexpr int kBlockW = kTableW + 24;
constexpr int kBlockH = kLabelRows * 16 + 6 + kTableH + 8 + kSampleRows * 16 + 20;

// Nothing cuts these lines: up to 34 characters of 8 pixels stay within the 273-pixel table.
const char* const kSamples[kSampleRows] = {"Árvíztűrő tükörfúrógép", "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP",
                                           "Így játszunk mi: 0123456789"};

// Measures in code page bytes, one per drawn cell, because accented letters take several bytes in
// UTF-8 and cutting there could split one.
std::string Cut(const std::string& utf8, size_t characters) {
    std::string bytes;
    cp437::FromUtf8(utf8, bytes);
    if (bytes.size() <= characters) return utf8;
    return cp437::ToUtf8(bytes.substr(0, characters));
}

// A 2:1 box-filtered copy, for 640-pixel pictures in a 320-pixel cell.
std::vector<uint8_t> Halve(const std::vector<uint8_t>& rgb, int w, int h) {
    // An odd last column or row is dropped by the integer division.
    std::vector<uint8_t> out(size_t(w / 2) * (h / 2) * 3);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += rgb[(size_t(2 * y + dy) * w + 2 * x + dx) * 3 + c];
                // Adding 2 before dividing rounds to nearest: a sum of 43 gives 45 / 4 = 11, where
                // plain division would give 10.
                out[(size_t(y) * (w / 2) + x) * 3 + c] = uint8_t((sum + 2) / 4);
            }
    return out;
}

// Counts distinct colours by packing each pixel into one integer and letting the set drop repeats.
int ColoursOf(const Picture& p) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        colours.insert(uint32_t(p.rgb[i]) << 16 | uint32_t(p.rgb[i + 1]) << 8 | p.rgb[i + 2]);
    return int(colours.size());
}

std::string SizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Without a slash, find_last_of returns npos, and adding 1 wraps to 0, so the whole string is
// kept.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

// The size_t cast comes first so that the product is not computed in int.
Canvas::Canvas(int w, int h, uint32_t colour) : width(w), height(h), rgb(size_t(w) * h * 3) {
    Fill(0, 0, w, h, colour);
}

// Pixels outside the canvas are silently dropped; the other drawing functions rely on this for
// their clipping.
void Canvas::Put(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    p[0] = uint8_t(colour >> 16), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour);
}

// Unlike Put this does no bounds check, so the caller must pass a position inside the canvas.
uint32_t Canvas::At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void Canvas::Fill(int x, int y, int w, int h, uint32_t colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Put(i, j, colour);
}

// The w given here is also the row stride of pixels, so it must be the source's full width, and
// pixels must hold w * h * 3 bytes.
void Canvas::Paste(int x, int y, const std::vector<uint8_t>& pixels, int w, int h, int scale) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint8_t* p = &pixels[(size_t(j) * w + i) * 3];
            Fill(x + i * scale, y + j * scale, scale, scale, uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
}

void DrawText(Canvas& canvas, const Font& font, int x, int y, const std::string& utf8, uint32_t colour, int scale) {
    // Character by character, so that one the code page lacks shows as "?".
    std::string bytes;
    // The decoder advances i itself, hence no increment in the loop header.
    for (size_t i = 0; i < utf8.size();) {
        const std::optional<uint8_t> byte = cp437::FromUnicode(cp437::DecodeUtf8Replacing(utf8, i));
        bytes += byte ? char(*byte) : '?';
    }
    // Only ink pixels are painted, so whatever lies behind the text stays visible. The font needs
    // all 4096 bytes, since any code from 0 to 255 may be looked up.
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t code = uint8_t(bytes[i]);
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 8; ++c)
                if (font[16 * code + r] & (0x80 >> c))
                    canvas.Fill(x + (int(i) * 8 + c) * scale, y + r * scale, scale, scale, colour);
    }
}

// FontSheet places its own glyphs through this function, so callers find them exactly where they
// were drawn. For font 0 and code 65 (column 1, row 4), x = 16 + 1 + 17 = 34 and y = 16 + 32 + 6 +
// 1 + 4 * 33 = 187.
void FontGlyphOrigin(int index, int code, int& x, int& y) {
    const int blockX = kMargin + (index % kFontColumns) * kBlockW;
    const int blockY = kMargin + (index / kFontColumns) * kBlockH;
    x = blockX + 1 + (code % 16) * kCellW;
    y = blockY + kLabelRows * 16 + 6 + 1 + (code / 16) * kCellH;
}

// Needs at least one font, because the first one supplies the captions for all blocks.
Canvas FontSheet(const std::vector<NamedFont>& fonts) {
    // Rounds up, so 4 fonts in 3 columns take (4 + 2) / 3 = 2 rows.
    const int rows = (int(fonts.size()) + kFontColumns - 1) / kFontColumns;
    Canvas sheet(2 * kMargin + kFontColumns * kBlockW - 24, 2 * kMargin + rows * kBlockH - 20, kPaper);
    const Font& captions = fonts.front().glyphs;
    for (size_t n = 0; n < fonts.size(); ++n) {
        int x0, y0;
        FontGlyphOrigin(int(n), 0, x0, y0);
        // Glyph 0 starts just inside the grid line; stepping back one pixel gives the table's
        // corner.
        x0 -= 1, y0 -= 1;
        // "; BMCHARS4.DAT: Brindlemoor Vonal (...)": the member, then what it is.
        std::string label = fonts[n].label;
        size_t colon = label.find(": ");
        std::string name = colon == std::string::npos ? label : label.substr(0, colon);
        std::string what = colon == std::string::npos ? "" : label.substr(colon + 2);
        // Keeps only the text before a further ": "; when there is none, find returns npos and
        // substr keeps everything.
        what = what.substr(0, what.find(": "));
        DrawText(sheet, captions, x0, y0 - kLabelRows * 16 - 6, Cut(name, kTableW / 8), kHead);
        DrawText(sheet, captions, x0, y0 - 16 - 6, Cut(what, kTableW / 8), kInk);
        // The whole table is filled with the grid colour, and each cell is then painted over in
        // paper, which leaves one-pixel lines between cells. Reversing the order would hide the
        // glyphs.
        sheet.Fill(x0, y0, kTableW, kTableH, kGrid);
        for (int code = 0; code < 256; ++code) {
            int gx, gy;
            FontGlyphOrigin(int(n), code, gx, gy);
            sheet.Fill(gx, gy, 8 * kFontScale, 16 * kFontScale, kPaper);
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 8; ++c)
                    if (fonts[n].glyphs[16 * code + r] & (0x80 >> c))
                        sheet.Fill(gx + c * kFontScale, gy + r * kFontScale, kFontScale, kFontScale, kInk);
        }
        for (int s = 0; s < kSampleRows; ++s)
            DrawText(sheet, fonts[n].glyphs, x0, y0 + kTableH + 8 + 16 * s, kSamples[s], kInk);
    }
    return sheet;
}

Canvas PictureSheet(const std::vector<Picture>& pictures, const Font& captions) {
    // Full-screen pictures in 320x200 cells, four a row; the narrow article
    // pictures at their own size in one row below.
    std::vector<const Picture*> screens, inline_;
    // The lists hold pointers into pictures, which must stay unchanged while the sheet is drawn.
    for (const Picture& p : pictures) (p.width >= 320 ? screens : inline_).push_back(&p);
    // These names hide the fonts sheet's kCellW and kCellH inside this function. The 36 label
    // pixels hold two 16-pixel caption lines, at offsets 2 and 18.
    constexpr int kCellW = 320, kCellH = 200, kLabel = 36, kColumns = 4;
    const int rows = (int(screens.size()) + kColumns - 1) / kColumns;
    int inlineW = kMargin;
    for (const Picture* p : inline_) inlineW += p->width + kMargin;
    // Four columns need 16 + 4 * 336 = 1360 pixels; a longer row of narrow pictures widens the
    // sheet.
    const int width = std::max(kMargin + kColumns * (kCellW + kMargin), inlineW);
    // The row of narrow pictures is given 200 pixels of picture height, and is left out entirely
    // when there are none.
    const int height = kMargin + rows * (kCellH + kLabel + kMargin) + (inline_.empty() ? 0 : 200 + kLabel + kMargin);
    Canvas sheet(width, height, kBackground);
    for (size_t i = 0; i < screens.size(); ++i) {
        const Picture& p = *screens[i];
        const int x = kMargin + int(i % kColumns) * (kCellW + kMargin);
        const int y = kMargin + int(i / kColumns) * (kCellH + kLabel + kMargin);
        // Only an exact 640x400 picture is halved to fill the cell.
        if (p.width == 2 * kCellW && p.height == 2 * kCellH)
            sheet.Paste(x, y, Halve(p.rgb, p.width, p.height), kCellW, kCellH);
        else
            sheet.Paste(x, y, p.rgb, std::min(p.width, kCellW), std::min(p.height, kCellH));
        DrawText(sheet, captions, x, y + kCellH + 2,
                 p.member + "  " + SizeText(p.width, p.height) + ", " + std::to_string(ColoursOf(p)) + " szín", kCaption);
        DrawText(sheet, captions, x, y + kCellH + 18, Cut(FileName(p.source), kCellW / 8), kSubCaption);
    }
    int x = kMargin;
    const int y = kMargin + rows * (kCellH + kLabel + kMargin);
    for (const Picture* p : inline_) {
        sheet.Paste(x, y, p->rgb, p->width, p->height);
        // The caption is cut to the picture's own width so that it does not run into its
        // neighbour: 100 pixels leave room for 12 characters.
        DrawText(sheet, captions, x, y + p->height + 2, Cut(p->member + " " + SizeText(p->width, p->height), p->width / 8),
                 kCaption);
        DrawText(sheet, captions, x, y + p->height + 18, Cut(FileName(p->source), p->width / 8), kSubCaption);
        x += p->width + kMargin;
    }
    return sheet;
}

// Returns false with error set, and sheet untouched, when the member is too short; a longer one is
// accepted.
bool ArtworkSheet(const std::vector<uint8_t>& member, const Font& captions, Canvas& sheet, std::string& error) {
    if (member.size() < artwork::kMemberBytes) {
        error = "the artwork member is " + std::to_string(member.size()) + " bytes, not " +
                std::to_string(artwork::kMemberBytes);
        return false;
    }
    auto colour = [&](uint8_t index) {
        // Widens a 6-bit palette level to 8 bits: 63 becomes 255 and 32 becomes 129. The mask
        // discards the two upper bits.
        auto channel = [&](int c) { return uint32_t(member[3 * index + c] & 63) * 255 / 63; };
        return channel(0) << 16 | channel(1) << 8 | channel(2);
    };
    auto piece = [&](const artwork::PieceLayout& layout) {
        std::vector<uint8_t> rgb(size_t(layout.width) * layout.height * 3);
        // Pixels begin four bytes past the piece's offset, one palette index each.
        const uint8_t* pixels = member.data() + layout.offset + 4;
        for (int i = 0; i < layout.width * layout.height; ++i) {
            const uint32_t c = colour(pixels[i]);
            rgb[3 * i] = uint8_t(c >> 16), rgb[3 * i + 1] = uint8_t(c >> 8), rgb[3 * i + 2] = uint8_t(c);
        }
        return rgb;
    };
    auto name = [](const artwork::PieceLayout& layout) {
        std::string text(layout.keyword);
        // A number of zero means the keyword stands alone.
        if (layout.number) text += " " + std::to_string(layout.number);
        return text;
    };
    // Panels at their size, everything smaller enlarged: buttons x2, pointers and slots x3.
    constexpr int kWidth = 640 + 2 * kMargin;
    std::vector<std::pair<const artwork::PieceLayout*, int>> small;
    // The palette takes 8 rows of 24 pixels, the same 192 as 16 * 12.
    int height = kMargin + 16 + 4 + 16 * 12 + kMargin;  // palette
    const artwork::PieceLayout *top = nullptr, *bottom = nullptr;
    // Pointers to the layouts are kept after this loop, so Pieces() has to refer to storage that
    // outlives it.
    for (const artwork::PieceLayout& layout : artwork::Pieces()) {
        if (layout.width == 640) {
            (layout.keyword == "top-panel" ? top : bottom) = &layout;
        } else {
            small.push_back({&layout, layout.width <= 27 ? 3 : 2});
        }
    }
    // Lay the small pieces out in rows first to know the height.
    struct Spot {
        const artwork::PieceLayout* layout;
        int scale, x, y;
    };
    std::vector<Spot> spots;
    int x = kMargin, y = 0, rowHeight = 0;
    for (auto [layout, scale] : small) {
        // A piece takes the wider of its enlarged picture and its caption, so captions in a row do
        // not overlap.
        const int w = std::max(layout->width * scale, 8 * int(name(*layout).size()));
        // Wraps before a piece would enter the right margin; y counts from the top of the small
        // pieces, not of the sheet.
        if (x + w > kWidth - kMargin) x = kMargin, y += rowHeight + kMargin, rowHeight = 0;
        spots.push_back({layout, scale, x, y});
        x += w + kMargin;
        // The 18 is the 2-pixel gap and the 16-pixel caption line below the piece.
        rowHeight = std::max(rowHeight, layout->height * scale + 18);
    }
    const int smallTop = height;
    height += y + rowHeight + kMargin;
    const int panelsTop = height;
    // Room for two panels of 79 rows, each with a heading, is reserved even if one is absent.
    height += 2 * (16 + 4 + 79 + kMargin);
    sheet = Canvas(kWidth, height, kBackground);

    DrawText(sheet, captions, kMargin, kMargin, "palette (256 entries)", kCaption);
    for (int i = 0; i < 256; ++i)
        sheet.Fill(kMargin + (i % 32) * 20, kMargin + 20 + (i / 32) * 24, 18, 22, colour(uint8_t(i)));
    for (const Spot& s : spots) {
        sheet.Paste(s.x, smallTop + s.y, piece(*s.layout), s.layout->width, s.layout->height, s.scale);
        DrawText(sheet, captions, s.x, smallTop + s.y + s.layout->height * s.scale + 2, name(*s.layout), kSubCaption);
    }
    int py = panelsTop;
    for (const artwork::PieceLayout* layout : {top, bottom}) {
        if (!layout) continue;
        DrawText(sheet, captions, kMargin, py, name(*layout), kCaption);
        sheet.Paste(kMargin, py + 20, piece(*layout), layout->width, layout->height);
        py += 16 + 4 + layout->height + kMargin;
    }
    return true;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which depends on it, and makes libpng convert
    // whatever the file holds to RGB.
    image.format = PNG_FORMAT_RGB;
    // The zero fill matters: with no background given, libpng composes transparent pixels onto the
    // buffer, so they come out over black.
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // Set only on success, whereas rgb may already have been overwritten when a read fails.
    width = int(image.width), height = int(image.height);
    return true;
}

bool WritePng(const std::string& path, const Canvas& canvas, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(canvas.width);
    image.height = png_uint_32(canvas.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng the rows are packed without padding, as Canvas stores them.
    if (!png_image_write_to_file(&image, path.c_str(), 0, canvas.rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

}  // namespace docsheets
