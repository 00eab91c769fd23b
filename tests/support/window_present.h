// What the window does on the CPU to present a graphics screen, for the
// benchmarks of a step "as the window presents it":
//   - on a desktop with a GPU (the window's default there), the rows that
//     changed are found and kept (IndexedScreenUpdate) and handed to the GL
//     driver with the palette when it changed; the driver copies what it is
//     handed before the GPU takes it, and the copy into `staging` stands for
//     that copy;
//   - on the window's surface (no GPU, or a software GL), the frame's
//     conversion to host pixels (RenderScreenUpdate); the scaling into the
//     surface comes on top.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/render.h"

namespace bm14::test {

class GpuPresent {
public:
    // Without `driverCopy` only what the window itself does.
    explicit GpuPresent(bool driverCopy = true) : driverCopy_(driverCopy) { Present(); }
    // The rows handed to the driver.
    int Present() {
        const vpc::IndexUpdate update = vpc::IndexedScreenUpdate(cache_);
        if (!driverCopy_) return update.rowCount;
        if (update.paletteChanged) {
            uint8_t* rgba = staging_;
            for (int i = 0; i < 256; ++i) {
                const uint32_t p = cache_.palette[i];
                rgba[i * 4] = uint8_t(p >> 16), rgba[i * 4 + 1] = uint8_t(p >> 8);
                rgba[i * 4 + 2] = uint8_t(p), rgba[i * 4 + 3] = 255;
            }
        }
        if (update.rowCount > 0) {
            std::memcpy(staging_ + 1024, cache_.Indices() + size_t(update.firstRow) * update.width,
                        size_t(update.rowCount) * update.width);
        }
        return update.rowCount;
    }

private:
    bool driverCopy_;
    vpc::IndexCache cache_;
    // The palette's 1 KiB, then the rows; page-aligned, as a driver's buffer.
    std::vector<uint8_t> storage_ = std::vector<uint8_t>(1024 + 640 * 480 + 4096);
    uint8_t* staging_ = storage_.data() + (4096 - reinterpret_cast<uintptr_t>(storage_.data()) % 4096) % 4096;
};

class SurfacePresent {
public:
    SurfacePresent() { Present(); }
    vpc::ScreenRect Present() { return vpc::RenderScreenUpdate(frame_, cache_); }

private:
    vpc::Frame frame_;
    vpc::ScreenCache cache_;
};

}  // namespace bm14::test
