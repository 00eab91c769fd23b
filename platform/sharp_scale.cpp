// Sharp bilinear scaling (sharp_scale.h).
#include "platform/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vpc {

int SharpPrescale(int size, int shown) {
    if (size <= 0 || shown <= size) return 1;
    return shown / size;
}

std::vector<ScaleTap> SharpScaleTaps(int size, int shown) {
    std::vector<ScaleTap> taps(size_t(std::max(shown, 0)));
    if (size <= 0 || shown <= 0) return taps;
    if (shown >= size) {
        // Each source pixel is shown / size host pixels wide: the host pixels
        // wholly inside one take its colour (nearest-neighbour), the one
        // across an edge mixes the two by how much of it each covers.
        for (int i = 0; i < shown; ++i) {
            int a = int(int64_t(i) * size / shown);
            int64_t edge = int64_t(a + 1) * shown;            // where pixel a ends, times size
            int64_t past = int64_t(i + 1) * size - edge;       // how far host pixel i reaches beyond
            int weight = past <= 0 || a + 1 >= size ? 0 : int((past * 256 + size / 2) / size);
            taps[size_t(i)] = ScaleTap{a, std::clamp(weight, 0, 256)};
        }
        return taps;
    }
    // Smaller than the source: a plain linear filter.
    for (int i = 0; i < shown; ++i) {
        double p = std::clamp((i + 0.5) * size / shown - 0.5, 0.0, double(size - 1));
        int a = int(std::floor(p));
        int weight = a + 1 >= size ? 0 : int(std::lround((p - a) * 256));
        taps[size_t(i)] = ScaleTap{a, std::clamp(weight, 0, 256)};
    }
    return taps;
}

namespace {

inline uint32_t Blend(uint32_t a, uint32_t b, int weight) {
    if (weight == 0 || a == b) return a;
    const uint32_t w = uint32_t(weight), v = 256 - w;
    uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
    uint32_t g = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
    return 0xFF000000u | rb | g;
}

}  // namespace

void SharpScale(const Frame& frame, const std::vector<ScaleTap>& columns, const std::vector<ScaleTap>& rows,
                int x0, int y0, int x1, int y1, uint8_t* out, int pitch) {
    const int fw = frame.width, fh = frame.height;
    if (fw <= 0 || fh <= 0) return;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, int(columns.size())), y1 = std::min(y1, int(rows.size()));
    for (int y = y0; y < y1; ++y) {
        const ScaleTap row = rows[size_t(y)];
        auto* line = reinterpret_cast<uint32_t*>(out + size_t(y) * pitch);
        if (y > y0 && pitch != 0 && row.weight == 0 && rows[size_t(y - 1)].weight == 0 &&
            rows[size_t(y - 1)].first == row.first) {
            // The same source row as the host row above: most rows are.
            std::memcpy(line + x0, reinterpret_cast<uint32_t*>(out + size_t(y - 1) * pitch) + x0,
                        size_t(x1 - x0) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* top = frame.pixels.data() + size_t(row.first) * fw;
        const uint32_t* bottom = frame.pixels.data() + size_t(std::min(row.first + 1, fh - 1)) * fw;
        for (int x = x0; x < x1; ++x) {
            const ScaleTap column = columns[size_t(x)];
            if (column.weight == 0 && row.weight == 0) {
                line[x] = top[column.first];
                continue;
            }
            const int next = std::min(column.first + 1, fw - 1);
            uint32_t p = Blend(top[column.first], top[next], column.weight);
            if (row.weight != 0) p = Blend(p, Blend(bottom[column.first], bottom[next], column.weight), row.weight);
            line[x] = p;
        }
    }
}

}  // namespace vpc
