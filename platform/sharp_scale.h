// Scaling the picture to any size while keeping it sharp ("sharp
// bilinear"): nearest-neighbour up to the largest whole factor, and only the
// last fraction smoothed. Each host pixel wholly inside one source pixel
// takes its colour; the one host pixel across an edge mixes the two by the
// share of it each covers. So every source pixel is equally wide (no row is
// doubled more often than its neighbours), edges stay one pixel soft at
// most, and at a whole factor it is plain nearest-neighbour. The window
// uses it on the surface and, through a texture of the picture at whole
// factors filtered to its size, on a GPU.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace vpc {

// Where each host pixel along one axis takes its colour from: source pixel
// `first`, blended with `first + 1` by `weight` / 256.
struct ScaleTap {
    int first = 0;
    int weight = 0;  // 0..256
};

// The taps of `shown` host pixels showing `size` source pixels.
std::vector<ScaleTap> SharpScaleTaps(int size, int shown);

// The whole factor the GPU's texture is scaled by before its filter (at least 1).
int SharpPrescale(int size, int shown);

// Draws the part [x0, x1) x [y0, y1) of the frame scaled to width x height
// (the taps of SharpScaleTaps for each axis) into `out` (0xAARRGGBB rows of
// `pitch` bytes, pixel (0, 0) the picture's corner).
void SharpScale(const Frame& frame, const std::vector<ScaleTap>& columns, const std::vector<ScaleTap>& rows,
                int x0, int y0, int x1, int y1, uint8_t* out, int pitch);

}  // namespace vpc
