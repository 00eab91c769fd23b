#include "gfx/font.h"

#include <cstring>

#include "archive/archive.h"
#include "gfx/image.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

uint8_t FontTable[kFontBytes];

void ResetFont() { std::memset(FontTable, 0, sizeof FontTable); }

void LoadFont(int n) {
    int file = -1;
    OpenMember(file, FontMemberName(n));
    // One read from the member's first byte, as the font file is defined.
    vpc::FileRead(file, FontTable, kFontBytes);
    vpc::FileClose(file);
}

namespace {

// One buffer of the largest size serves every call: 4 + 128 x 255 bytes.
uint8_t TextImage[kImageHeader + 128 * kMaxTextLength];

// Expands the text into TextImage; false for an empty text.
bool ExpandText(std::string_view text, uint8_t colour) {
    const size_t n = text.size() < size_t(kMaxTextLength) ? text.size() : size_t(kMaxTextLength);
    if (n == 0) return false;
    const size_t width = 8 * n;
    SetImageSize(TextImage, uint16_t(width), 16);
    uint8_t* pixels = ImagePixels(TextImage);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* glyph = FontTable + 16 * uint8_t(text[i]);
        uint8_t* cell = pixels + 8 * i;
        for (int r = 0; r < 16; ++r, cell += width) {
            const uint8_t bits = glyph[r];
            for (int j = 0; j < 8; ++j) cell[j] = (bits & (0x80 >> j)) ? colour : 0;
        }
    }
    return true;
}

}  // namespace

void DrawText(int x, int y, std::string_view text, uint8_t colour) {
    if (ExpandText(text, colour)) PutImage(x, y, TextImage);
}

void DrawTextTransparent(int x, int y, std::string_view text, uint8_t colour) {
    if (ExpandText(text, colour)) PutImageTransparent(x, y, TextImage);
}

}  // namespace bm14
