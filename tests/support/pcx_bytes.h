// PCX members written by hand for the decoder's tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/pcx.h"

namespace bm14::test {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The PCX header with the fields the programs read.
inline std::vector<uint8_t> PcxHeader(uint16_t xmax, uint16_t ymax, uint16_t bytesPerLine = 0) {
    std::vector<uint8_t> h(magazine::kPcxHeaderBytes, 0);
    h[0] = 10, h[1] = 5, h[2] = 1, h[3] = 8;
    Put16(h, 8, xmax);
    Put16(h, 10, ymax);
    h[65] = 1;
    Put16(h, 66, bytesPerLine ? bytesPerLine : uint16_t(xmax + 1 + ((xmax + 1) & 1)));
    return h;
}

// Run-length codes pixels the standard way (a run of 1..63, a value of C0h or
// more always behind a count), appended to out.
inline void AppendPcxPixels(const uint8_t* pixels, size_t count, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < count;) {
        size_t n = 1;
        while (i + n < count && pixels[i + n] == pixels[i] && n < 63) ++n;
        if (n > 1 || pixels[i] >= 0xC0) out.push_back(uint8_t(0xC0 + n));
        out.push_back(pixels[i]);
        i += n;
    }
}

inline std::vector<uint8_t> EncodePcxPixels(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    AppendPcxPixels(pixels.data(), pixels.size(), out);
    return out;
}

}  // namespace bm14::test
