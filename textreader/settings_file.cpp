#include "textreader/settings_file.h"

#include <array>
#include <cstring>

#include "magazine/font_file.h"
#include "platform/vpc.h"
#include "textreader/fonts.h"
#include "textreader/state.h"

namespace bm14b {

void EncodeAppearance(uint8_t bytes[kAppearanceFileSize]) {
    std::memcpy(bytes, AttributeTable.data(), kAttributeCount);
    bytes[262] = MonoMode;
    bytes[263] = MenuHighlight;
    bytes[264] = MenuAlignment;
    bytes[265] = BackgroundMode;
    bytes[266] = VgaMode;
    bytes[267] = FontNumber;
}

void DecodeAppearance(const uint8_t bytes[kAppearanceFileSize]) {
    std::memcpy(AttributeTable.data(), bytes, kAttributeCount);
    MonoMode = bytes[262];
    MenuHighlight = bytes[263];
    MenuAlignment = bytes[264];
    BackgroundMode = bytes[265];
    VgaMode = bytes[266];
    FontNumber = bytes[267];
}

bool LoadAppearance() {
    const int file = vpc::FileOpenRead(kAppearanceFileName);
    if (file < 0) {
        NeedDefaults = true;
        return false;
    }
    // Each field takes what the file holds of it and keeps the rest of its
    // old value: the bytes read laid over the settings as they are.
    uint8_t bytes[kAppearanceFileSize];
    EncodeAppearance(bytes);
    int32_t got = vpc::FileRead(file, bytes, kAppearanceFileSize);
    vpc::FileClose(file);
    if (got < 0) got = 0;
    DecodeAppearance(bytes);
    // As read: a font mended here is this run's change, and saved.
    AppearanceSettled();
    // A font outside the six would end every start at the font load,
    // silently, until the file is found and removed: the adapter's own font
    // instead, the one a reader has without choosing.
    if (got == kAppearanceFileSize && FontNumber >= magazine::kFontCount) FontNumber = kAdapterFont;
    if (got < kAppearanceBlockSize) NeedDefaults = true;
    return got == kAppearanceFileSize;
}

bool SaveAppearance() {
    uint8_t bytes[kAppearanceFileSize];
    EncodeAppearance(bytes);
    // Every byte is a setting of its own (an attribute, a menu setting):
    // another reader's saved since the last load or save stay, but for
    // those changed here.
    static constexpr auto kFields = [] {
        std::array<uint8_t, kAppearanceFileSize> sizes{};
        sizes.fill(1);
        return sizes;
    }();
    if (!vpc::FileReplaceChanged(kAppearanceFileName, Reader.appearanceSaved.data(), bytes, kAppearanceFileSize,
                                 kFields)) {
        return false;
    }
    AppearanceSettled();
    return true;
}

void AppearanceSettled() { EncodeAppearance(Reader.appearanceSaved.data()); }

}  // namespace bm14b
