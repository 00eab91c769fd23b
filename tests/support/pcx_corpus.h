// Pictures for the PCX decoders' benchmarks, made here: photo-like (almost
// every pixel differs from its neighbour), smooth (gradients: short runs) and
// flat (a cartoon: large areas of few colours, long runs), coded the standard
// way with runs inside rows, so that SDL_image reads them too. Beside them the
// two plain decoders the programs' decoders are measured against.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/pcx_bytes.h"

namespace bm14::test {

enum class Texture { Photo, Smooth, Flat };

inline const char* TextureName(Texture t) {
    switch (t) {
    case Texture::Photo: return "photo";
    case Texture::Smooth: return "smooth";
    default: return "flat";
    }
}

// width x height pixels of values 0..colours-1.
inline std::vector<uint8_t> CorpusPixels(Texture texture, int width, int height, int colours = 256) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    uint32_t seed = 20261222u;
    auto noise = [&] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) & 0x7FFF);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double v;
            switch (texture) {
            case Texture::Photo:
                // Light and shade with grain: neighbours seldom agree.
                v = 128 + 70 * std::sin(x / 41.0) * std::cos(y / 29.0) + 40 * std::sin((x + y) / 13.0) +
                    (noise() % 25 - 12);
                break;
            case Texture::Smooth:
                v = x * 0.35 + y * 0.45 + 20 * std::sin(x / 90.0);
                break;
            default: {
                // Discs and bands over a sky, in twelve colours.
                const double dx = x - width * 0.3, dy = y - height * 0.45;
                const double ex = x - width * 0.72, ey = y - height * 0.6;
                int c = y < height / 3 ? 1 : 2;
                if (dx * dx + dy * dy < (height * 0.2) * (height * 0.2)) c = 3 + (x / 37) % 3;
                if (ex * ex + ey * ey * 2 < (height * 0.25) * (height * 0.25)) c = 6 + (y / 23) % 4;
                if (y > height * 0.85) c = 10 + (x / 101) % 2;
                v = c * 17;
                break;
            }
            }
            const int value = std::clamp(int(v), 0, 255);
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(value * colours / 256);
        }
    }
    return pixels;
}

// A full-screen picture member: header, rows coded apart, marker and a
// 768-byte palette.
inline std::vector<uint8_t> CorpusPicture(Texture texture, int width, int height, int colours = 256) {
    const std::vector<uint8_t> pixels = CorpusPixels(texture, width, height, colours);
    std::vector<uint8_t> pcx = PcxHeader(uint16_t(width - 1), uint16_t(height - 1));
    pcx[12] = 72, pcx[14] = 72;
    pcx[68] = 1;
    // Rows are coded at their even length, padded with 0, as the header says.
    const size_t rowLength = size_t(width + (width & 1));
    std::vector<uint8_t> row(rowLength, 0);
    for (int y = 0; y < height; ++y) {
        std::memcpy(row.data(), pixels.data() + size_t(y) * size_t(width), size_t(width));
        AppendPcxPixels(row.data(), rowLength, pcx);
    }
    pcx.push_back(0x0C);
    for (int i = 0; i < 768; ++i) pcx.push_back(uint8_t(i * 3));
    return pcx;
}

// The yardsticks: the pixel data from memory into a buffer of `total`
// pixels, one byte at a time, and with one memset per run.
inline size_t DecodeByteLoop(const uint8_t* data, size_t size, uint8_t* out, size_t total) {
    size_t i = 0, o = 0;
    while (o < total && i < size) {
        uint8_t c = data[i++];
        if (c > 0xC0) {
            if (i == size) break;
            size_t n = c - 0xC0u;
            const uint8_t v = data[i++];
            while (n-- > 0 && o < total) out[o++] = v;
        } else {
            out[o++] = c;
        }
    }
    return o;
}

inline size_t DecodeMemsetRuns(const uint8_t* data, size_t size, uint8_t* out, size_t total) {
    size_t i = 0, o = 0;
    while (o < total && i < size) {
        uint8_t c = data[i++];
        if (c > 0xC0) {
            if (i == size) break;
            const size_t n = std::min<size_t>(c - 0xC0u, total - o);
            std::memset(out + o, data[i++], n);
            o += n;
        } else {
            out[o++] = c;
        }
    }
    return o;
}

}  // namespace bm14::test
