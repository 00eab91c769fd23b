// PNG files through libpng's simplified interface: pictures written for the
// builder's and the artwork tool's tests, screenshots read back for the
// platform's. The tests use libpng only through this header.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bm14::test {

namespace png_detail {
inline bool Write(const std::string& path, int width, int height, uint32_t format, const void* pixels,
                  const void* colourMap = nullptr, uint32_t colourMapEntries = 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = format;
    image.colormap_entries = colourMapEntries;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, colourMap) != 0;
}
}  // namespace png_detail

// Rows top first; rgb: 3 bytes a pixel, rgba: 4. True when written.
inline bool WritePngRgb(const std::string& path, int width, int height, const uint8_t* rgb) {
    return png_detail::Write(path, width, height, PNG_FORMAT_RGB, rgb);
}
inline bool WritePngRgba(const std::string& path, int width, int height, const uint8_t* rgba) {
    return png_detail::Write(path, width, height, PNG_FORMAT_RGBA, rgba);
}
// An indexed PNG: one index a pixel, colourMap 256 x red, green, blue.
inline bool WritePngIndexed(const std::string& path, int width, int height, const uint8_t* indices,
                            const uint8_t* colourMap) {
    return png_detail::Write(path, width, height, PNG_FORMAT_RGB_COLORMAP, indices, colourMap, 256);
}

// The pixels as 0xAARRGGBB (BGRA bytes in memory on little-endian), rows top first.
inline bool ReadPngArgb(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    width = int(image.width), height = int(image.height);
    pixels.assign(size_t(width) * size_t(height), 0);
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

}  // namespace bm14::test
