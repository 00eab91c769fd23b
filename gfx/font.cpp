#include "gfx/font.h"

#include <bit>
#include <cstring>

#include "archive/member_stream.h"
#include "gfx/image.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace bm14 {

uint8_t FontTable[magazine::kFontBytes];

void ResetFont() { std::memset(FontTable, 0, sizeof FontTable); }

void LoadFont(int n) {
    archive::MemberStream member;
    member.Open(magazine::FontMemberName(n), archive::MissingMember::TextModeThenEnd, archive::ReadFailure::EndsMember);
    // One read from the member's first byte, as the font file is defined.
    member.ReadOn(FontTable, magazine::kFontBytes);
    member.Close();
}

namespace {

// One buffer of the largest size serves every call: 4 + 128 x 255 bytes.
uint8_t TextImage[kImageHeader + 128 * kMaxTextLength];

// The eight pixels of a glyph row byte as 0x00 / 0xFF bytes, leftmost pixel
// (bit 7) first in memory.
struct ByteMasks {
    uint64_t of[256];
    constexpr ByteMasks() : of() {
        for (int bits = 0; bits < 256; ++bits) {
            uint64_t mask = 0;
            for (int j = 0; j < 8; ++j) {
                if (bits & (0x80 >> j)) mask |= uint64_t(0xFF) << (8 * j);
            }
            of[bits] = mask;
        }
    }
};
constexpr ByteMasks kRowMasks;
static_assert(std::endian::native == std::endian::little, "a mask's byte j is the pixel at address j");

// Expands the text into TextImage; false for an empty text. A glyph row is
// one table look-up; two cells side by side are written in one store.
bool ExpandText(std::string_view text, uint8_t colour) {
    const size_t n = text.size() < size_t(kMaxTextLength) ? text.size() : size_t(kMaxTextLength);
    if (n == 0) return false;
    const size_t width = 8 * n;
    SetImageSize(TextImage, uint16_t(width), 16);
    uint8_t* pixels = ImagePixels(TextImage);
    const uint64_t ink = uint64_t(colour) * 0x0101010101010101ull;
    const auto* chars = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint8_t* left = FontTable + 16 * chars[i];
        const uint8_t* right = FontTable + 16 * chars[i + 1];
        uint8_t* cells = pixels + 8 * i;
        for (int r = 0; r < 16; ++r, cells += width) {
            const uint64_t pair[2] = {kRowMasks.of[left[r]] & ink, kRowMasks.of[right[r]] & ink};
            std::memcpy(cells, pair, 16);
        }
    }
    if (i < n) {
        const uint8_t* glyph = FontTable + 16 * chars[i];
        uint8_t* cell = pixels + 8 * i;
        for (int r = 0; r < 16; ++r, cell += width) {
            const uint64_t row = kRowMasks.of[glyph[r]] & ink;
            std::memcpy(cell, &row, 8);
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
