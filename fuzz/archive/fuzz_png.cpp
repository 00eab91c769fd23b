// The builder's picture sources (pcx and pcx-inline members): any bytes must
// give a picture within the kind's colours or a refusal with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bm14pack/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the kind: all 256 colours, or the 71 of an article picture.
    const int maxColours = data[0] & 1 ? 71 : 256;
    std::vector<uint8_t> png(data + 1, data + size);
    // A few bytes can declare 4096 x 4096 pixels; the colour reduction of
    // that takes seconds, so the fuzzer keeps to pictures of a screen's size.
    if (png.size() >= 24) {
        auto word = [&](size_t at) {
            return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        };
        if (word(16) > 1024 || word(20) > 1024) return 0;
    }
    bm14pack::IndexedImage image;
    std::string error;
    if (bm14pack::DecodeIndexedPng(png, maxColours, image, error)) {
        if (image.width <= 0 || image.height <= 0) std::abort();
        if (image.pixels.size() != size_t(image.width) * size_t(image.height)) std::abort();
        if (image.palette.empty() || int(image.palette.size()) > maxColours) std::abort();
        for (uint8_t p : image.pixels) {
            if (p >= image.palette.size()) std::abort();
        }
        bm14pack::EncodePcx(image);
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
