// The configuration reader on any BM14.CFG, and the write that follows it.
#include <cstring>

#include "gfx/artwork.h"
#include "gfxreader/config.h"
#include "fuzz/gfx/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm14;
    fuzz::ScratchDirectory scratch;
    vpc::ResetMachine();
    ResetConfig();
    fuzz::WriteWholeFile(kConfigFileName, data, size);
    if (!ReadConfig()) std::abort();
    for (uint8_t o : ChannelOrder) {
        if (o < 1 || o > 3) std::abort();
    }
    // What was read is written back unchanged (bar the channel order).
    for (int e = 0; e < 2; ++e) std::memcpy(ArtworkPalette + 3 * (254 + e), TextColours[e].data(), 3);
    uint8_t before[kConfigSize];
    EncodeConfig(Config, before);
    WriteConfig();
    ResetConfig();
    if (!ReadConfig()) std::abort();
    uint8_t after[kConfigSize];
    EncodeConfig(Config, after);
    if (std::memcmp(before, after, kConfigSize) != 0) std::abort();
    return 0;
}
