#include "textreader/fonts.h"

#include <cstring>

#include "archive/member_stream.h"
#include "magazine/font_file.h"
#include "platform/vpc.h"

namespace bm14b {

uint8_t FontBuffer[magazine::kFontBytes];

void ResetFontBuffer() { std::memset(FontBuffer, 0, sizeof FontBuffer); }

namespace {
constexpr int kReadError = 100;
}  // namespace

void LoadTextFont(uint8_t number) {
    archive::MemberStream member;
    member.Open(magazine::FontMemberName(number), archive::MissingMember::EndOnceOpen, archive::ReadFailure::RunTimeError);
    // A shorter member would be read on into whatever follows it.
    if (member.Size() < magazine::kFontBytes) vpc::RunTimeError(kReadError);
    member.Read(FontBuffer, magazine::kFontBytes);
    member.Close();
}

void InstallTextFont() {
    vpc::SelectActivePage(0);
    vpc::SetVideoMode(vpc::kModeText);  // also brings back the adapter's glyphs
    vpc::LoadUserFont(FontBuffer, magazine::kGlyphCount, 0, magazine::kGlyphRows, 0);
}

}  // namespace bm14b
