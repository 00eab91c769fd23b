// The artwork source's three parsers: the source text, the palette text and a piece's PNG.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artwork/artwork.h"

// Spends the first input byte on choosing a parser and hands it the rest; results and error texts
// are ignored, so an input fails only by crashing, hanging or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The remainder gives every byte value a parser: 4 leaves 1, the palette text.
    switch (data[0] % 3) {
        case 0: {
            artwork::Source source;
            artwork::ParseSource(text, "fuzz", source, error);
            break;
        }
        case 1: {
            artwork::Palette palette;
            artwork::ParsePalette(text, "fuzz", palette, error);
            break;
        }
        default: {
            artwork::Palette palette{};
            // Fixed values cycling through 0 to 63 (index 64 gives 0 again), so the outcome
            // depends on the PNG bytes alone.
            for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i % 64);
            std::vector<uint8_t> png(data + 1, data + size), pixels;
            artwork::IndexPng(png, "fuzz", palette, 16, 16, pixels, error);
            break;
        }
    }
    return 0;
}
