// LoadAppearance on any BM14B.CFG, the colour settings screen drawn with what
// it gave, and the save that follows.
#include <cstring>

#include "fuzz/gfx/fuzz_support.h"
#include "magazine/font_file.h"
#include "textreader/colour_settings.h"
#include "textreader/settings_file.h"
#include "textreader/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm14b;
    bm14::fuzz::ScratchDirectory scratch;
    vpc::ResetMachine();
    ResetTextReader();
    bm14::fuzz::WriteWholeFile(kAppearanceFileName, data, size);
    const bool loaded = LoadAppearance();
    if (loaded != (size >= size_t(kAppearanceFileSize))) std::abort();
    if (NeedDefaults != (size < size_t(kAppearanceBlockSize))) std::abort();

    // Whatever the values, the screen draws inside the text buffer; Esc leaves it.
    vpc::PushKeystroke(27, 1);
    ColourSettingsScreen();

    uint8_t before[kAppearanceFileSize];
    EncodeAppearance(before);
    // The file's bytes as they are, but for a font byte that names no font.
    uint8_t file[kAppearanceFileSize];
    const size_t taken = std::min(size, size_t(kAppearanceFileSize));
    std::memcpy(file, data, taken);
    if (taken == size_t(kAppearanceFileSize) && file[267] >= magazine::kFontCount) file[267] = 0;
    if (std::memcmp(before, file, taken) != 0) std::abort();
    if (!SaveAppearance()) std::abort();
    ResetTextReader();
    if (!LoadAppearance()) std::abort();
    uint8_t after[kAppearanceFileSize];
    EncodeAppearance(after);
    if (std::memcmp(before, after, kAppearanceFileSize) != 0) std::abort();
    return 0;
}
