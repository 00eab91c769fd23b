#include "textreader/fonts.h"

#include <cstring>

#include "archive/archive.h"
#include "magazine/font_file.h"
#include "platform/vpc.h"

namespace bm14b {

uint8_t FontBuffer[bm14::kFontBytes];

void ResetFontBuffer() { std::memset(FontBuffer, 0, sizeof FontBuffer); }

namespace {

constexpr int kFileNotFound = 2;
constexpr int kReadError = 100;
constexpr int kFileNotOpen = 103;

}  // namespace

void LoadTextFont(uint8_t number) {
    const std::string name = bm14::FontMemberName(number);
    const int file = vpc::FileOpenRead(bm14::ArchiveFileName);
    if (file < 0) vpc::RunTimeError(kFileNotFound);
    const uint16_t index = bm14::FindMember(name);
    if (index == 0) {
        vpc::FileClose(file);
        vpc::Halt(0);
    }
    const bm14::ArchiveEntry& entry = bm14::Directory.entries[index];
    // A shorter member would be read on into whatever follows it.
    if (entry.size < bm14::kFontBytes) vpc::RunTimeError(kReadError);
    if (!vpc::FileSeek(file, entry.offset)) vpc::RunTimeError(kReadError);
    if (vpc::FileRead(file, FontBuffer, bm14::kFontBytes) != bm14::kFontBytes) vpc::RunTimeError(kReadError);
    if (!vpc::FileClose(file)) vpc::RunTimeError(kFileNotOpen);
}

void InstallTextFont() {
    vpc::SelectActivePage(0);
    vpc::SetVideoMode(vpc::kModeText);  // also brings back the adapter's glyphs
    vpc::LoadUserFont(FontBuffer, bm14::kGlyphCount, 0, bm14::kGlyphRows, 0);
}

}  // namespace bm14b
