// The one image format of the graphical reader, in memory and in the artwork
// file: width and height (unsigned 16-bit, little-endian), then the pixels row
// by row from the top, each row left to right, no padding. A record is a plain
// byte block; these helpers read and write its header.
#pragma once

#include <cstdint>

namespace bm14 {

// The whole record (header and pixels) must fit in 65,535 bytes.
inline constexpr uint32_t kMaxImageRecord = 65535;
inline constexpr int kImageHeader = 4;

inline uint16_t ImageWidth(const uint8_t* image) { return uint16_t(image[0] | image[1] << 8); }
inline uint16_t ImageHeight(const uint8_t* image) { return uint16_t(image[2] | image[3] << 8); }
inline uint8_t* ImagePixels(uint8_t* image) { return image + kImageHeader; }
inline const uint8_t* ImagePixels(const uint8_t* image) { return image + kImageHeader; }

inline void SetImageSize(uint8_t* image, uint16_t width, uint16_t height) {
    image[0] = uint8_t(width);
    image[1] = uint8_t(width >> 8);
    image[2] = uint8_t(height);
    image[3] = uint8_t(height >> 8);
}

// A record of fixed dimensions kept in static storage (the pointer, the slots).
template <int Width, int Height>
struct FixedImage {
    static constexpr int kWidth = Width, kHeight = Height;
    static constexpr uint32_t kBytes = uint32_t(Width) * Height + kImageHeader;
    static_assert(kBytes <= kMaxImageRecord);
    uint8_t bytes[kBytes] = {uint8_t(Width), uint8_t(Width >> 8), uint8_t(Height), uint8_t(Height >> 8)};

    uint8_t* data() { return bytes; }
    const uint8_t* data() const { return bytes; }
    uint8_t* pixels() { return bytes + kImageHeader; }
    const uint8_t* pixels() const { return bytes + kImageHeader; }
};

}  // namespace bm14
