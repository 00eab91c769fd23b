#include "gfxreader/config.h"

#include <cstring>

#include "gfx/artwork.h"
#include "magazine/font_file.h"
#include "platform/vpc.h"

namespace bm14 {

ConfigState Config;
std::array<uint8_t, kConfigSize> ConfigAsRead{};

void ResetConfig() {
    Config = ConfigState{};
    ConfigAsRead = {};
}

ConfigState DefaultConfig() {
    ConfigState config;
    config.fontNumber = 2;
    config.channelOrder = kPlainChannelOrder;
    config.screenColours.background = {10, 0, 10};
    config.screenColours.menu = {40, 0, 25};
    config.textColours = {Colour{60, 50, 20}, Colour{20, 35, 55}};
    return config;
}

void SetDefaultConfig() {
    Config = DefaultConfig();
    ChannelOrder = Config.channelOrder;
    EncodeConfig(Config, ConfigAsRead.data());
}

void TextColoursIntoPalette() {
    for (int e = 0; e < 2; ++e) std::memcpy(ArtworkPalette + 3 * (254 + e), TextColours[e].data(), 3);
}

void EncodeConfig(const ConfigState& config, uint8_t bytes[kConfigSize]) {
    uint8_t* p = bytes;
    *p++ = config.fontNumber;
    for (uint8_t o : config.channelOrder) *p++ = o;
    for (uint8_t v : config.screenColours.background) *p++ = v;
    for (uint8_t v : config.screenColours.menu) *p++ = v;
    for (uint8_t v : config.screenColours.reserved) *p++ = v;
    for (const Colour& c : config.textColours) {
        for (uint8_t v : c) *p++ = v;
    }
    magazine::EncodeBookmarks(config.bookmarks, p);
}

ConfigState DecodeConfig(const uint8_t* bytes, int size) {
    // What the file does not hold keeps its default.
    uint8_t all[kConfigSize];
    EncodeConfig(DefaultConfig(), all);
    if (size > kConfigSize) size = kConfigSize;
    if (size > 0) std::memcpy(all, bytes, size_t(size));

    ConfigState config;
    const uint8_t* p = all;
    config.fontNumber = *p++;
    for (uint8_t& o : config.channelOrder) o = *p++;
    for (uint8_t& v : config.screenColours.background) v = *p++;
    for (uint8_t& v : config.screenColours.menu) v = *p++;
    for (uint8_t& v : config.screenColours.reserved) v = *p++;
    for (Colour& c : config.textColours) {
        for (uint8_t& v : c) v = *p++;
    }
    config.bookmarks = magazine::DecodeBookmarks(p);
    // Damaged fields take their defaults. A font outside the six would
    // end every start at the font and, since that end saves nothing, for good.
    if (!ChannelOrderValid(config.channelOrder)) config.channelOrder = kPlainChannelOrder;
    if (config.fontNumber >= magazine::kFontCount) config.fontNumber = DefaultConfig().fontNumber;
    return config;
}

bool ReadConfig() {
    int file = vpc::FileOpenRead(kConfigFileName);
    if (file < 0) return false;
    uint8_t bytes[kConfigSize];
    int32_t got = vpc::FileRead(file, bytes, kConfigSize);
    vpc::FileClose(file);
    const int size = got < 0 ? 0 : int(got);
    Config = DecodeConfig(bytes, size);
    ChannelOrder = Config.channelOrder;
    // The bytes as read, not as mended: a damaged field mended here is this
    // run's change, and saved.
    EncodeConfig(DefaultConfig(), ConfigAsRead.data());
    std::memcpy(ConfigAsRead.data(), bytes, size_t(size));
    return true;
}

void WriteConfig() {
    for (int e = 0; e < 2; ++e) {
        for (int c = 0; c < 3; ++c) TextColours[e][c] = ArtworkPalette[3 * (254 + e) + c];
    }
    Config.channelOrder = ChannelOrder;
    uint8_t bytes[kConfigSize];
    EncodeConfig(Config, bytes);

    // All of it or nothing: a save that cannot finish keeps the old file.
    vpc::FileReplaceChanged(kConfigFileName, ConfigAsRead.data(), bytes, kConfigSize, kConfigFieldSizes);
}

}  // namespace bm14
