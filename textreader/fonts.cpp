#include "textreader/fonts.h"

#include <cstring>

#include "archive/member_stream.h"
#include "magazine/font_file.h"
#include "platform/vpc.h"

namespace bm14b {

uint8_t FontBuffer[bm14::kFontBytes];

void ResetFontBuffer() { std::memset(FontBuffer, 0, sizeof FontBuffer); }

namespace {
constexpr int kReadError = 100;
}  // namespace

void LoadTextFont(uint8_t number) {
    bm14::MemberStream member;
    member.Open(bm14::FontMemberName(number), bm14::MissingMember::EndOnceOpen, bm14::ReadFailure::RunTimeError);
    // A shorter member would be read on into whatever follows it.
    if (member.Size() < bm14::kFontBytes) vpc::RunTimeError(kReadError);
    member.Read(FontBuffer, bm14::kFontBytes);
    member.Close();
}

void InstallTextFont() {
    vpc::SelectActivePage(0);
    vpc::SetVideoMode(vpc::kModeText);  // also brings back the adapter's glyphs
    vpc::LoadUserFont(FontBuffer, bm14::kGlyphCount, 0, bm14::kGlyphRows, 0);
}

}  // namespace bm14b
