#include "gfxreader/config.h"

#include <cstring>

#include "gfx/artwork.h"
#include "magazine/font_file.h"
#include "platform/vpc.h"

namespace bm14 {

ConfigState Config;

void ResetConfig() { Config = ConfigState{}; }

namespace {

bool OrderValid(const std::array<uint8_t, 3>& order) {
    for (uint8_t o : order) {
        if (o < 1 || o > 3) return false;
    }
    return true;
}

}  // namespace

ConfigState DefaultConfig() {
    ConfigState config;
    config.fontNumber = 2;
    config.channelOrder = {1, 2, 3};
    config.screenColours.background = {10, 0, 10};
    config.screenColours.menu = {40, 0, 25};
    config.textColours = {Colour{60, 50, 20}, Colour{20, 35, 55}};
    return config;
}

void SetDefaultConfig() { Config = DefaultConfig(); }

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
    for (int s = 1; s <= kBookmarkSlots; ++s) {
        const Bookmark& b = config.bookmarks[s];
        *p++ = b.item;
        const uint32_t line = uint32_t(b.line);
        for (int k = 0; k < 4; ++k) *p++ = uint8_t(line >> (8 * k));
    }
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
    for (int s = 1; s <= kBookmarkSlots; ++s) {
        Bookmark& b = config.bookmarks[s];
        b.item = *p++;
        uint32_t line = 0;
        for (int k = 0; k < 4; ++k) line |= uint32_t(*p++) << (8 * k);
        b.line = int32_t(line);
    }
    // Damaged fields take their defaults. A font outside the six would
    // end every start at the font and, since that end saves nothing, for good.
    if (!OrderValid(config.channelOrder)) config.channelOrder = {1, 2, 3};
    if (config.fontNumber >= kFontCount) config.fontNumber = DefaultConfig().fontNumber;
    return config;
}

bool ReadConfig() {
    int file = vpc::FileOpenRead(kConfigFileName);
    if (file < 0) return false;
    uint8_t bytes[kConfigSize];
    int32_t got = vpc::FileRead(file, bytes, kConfigSize);
    vpc::FileClose(file);
    Config = DecodeConfig(bytes, got < 0 ? 0 : int(got));
    return true;
}

void WriteConfig() {
    for (int e = 0; e < 2; ++e) {
        for (int c = 0; c < 3; ++c) TextColours[e][c] = ArtworkPalette[3 * (254 + e) + c];
    }
    uint8_t bytes[kConfigSize];
    EncodeConfig(Config, bytes);

    // All of it or nothing: a save that cannot finish keeps the old file.
    vpc::FileReplace(kConfigFileName, bytes, kConfigSize);
}

Colour OrderedColour(const uint8_t stored[3]) {
    std::array<uint8_t, 3> order = OrderValid(ChannelOrder) ? ChannelOrder : std::array<uint8_t, 3>{1, 2, 3};
    return {stored[order[0] - 1], stored[order[1] - 1], stored[order[2] - 1]};
}

}  // namespace bm14
