// ShowPicture's decoding and drawing of a 640 x 400 picture from the archive
// (without the wait for a key), side by side with SDL_image's PCX loader
// decoding the same member from memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/directory.h"
#include "tests/support/archive_file.h"
#include "tests/support/files.h"
#include "platform/machine.h"
#include "gfx/pcx.h"
#include "tests/support/pcx_bytes.h"
#include "tests/support/sdl_image_pcx.h"
#include "gfx/vesa.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A picture with the texture of a drawn one: horizontal runs of varied length
// over a noisy background, coded the standard way so both decoders agree.
Bytes MakePicture() {
    const int w = 640, h = 400;
    Bytes pixels(size_t(w) * h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            seed = seed * 1103515245u + 12345u;
            int run = 1 + int((seed >> 16) % 24);
            uint8_t value = uint8_t((seed >> 8) % 256);
            for (int i = 0; i < run && x < w; ++i, ++x) pixels[size_t(y) * w + size_t(x)] = value;
        }
    }
    Bytes pcx = bm14::test::PcxHeader(w - 1, h - 1);
    pcx[12] = 72, pcx[14] = 72;
    pcx[68] = 1;
    // Runs stay inside a row for SDL_image.
    for (int y = 0; y < h; ++y) bm14::test::AppendPcxPixels(pixels.data() + size_t(y) * w, w, pcx);
    pcx.push_back(0x0C);
    for (int i = 0; i < 768; ++i) pcx.push_back(uint8_t(i * 3));
    return pcx;
}

const Bytes& Picture() {
    static const Bytes picture = MakePicture();
    return picture;
}

// BM14.DAT with the picture as "BENCH.PCX" in a scratch directory.
void PrepareArchive() {
    static bool done = false;
    if (done) return;
    static bm14::test::ScratchDirectory scratch;  // kept for the whole run
    if (!scratch.Enter("bm14-gfx-bench")) std::abort();
    const std::string name = "BENCH.PCX";
    bm14::test::WriteArchiveFile({{"BENCH.PCX", Picture()}});
    vpc::ResetMachine();
    bm14::LoadDirectory();
    done = true;
}

void BM_ShowPicture640x400(benchmark::State& state) {
    PrepareArchive();
    uint8_t mode = bm14::kPictureNone;
    bm14::DrawPicture("BENCH.PCX", mode);  // the mode is set once, as for pictures in a row
    for (auto _ : state) {
        bm14::DrawPicture("BENCH.PCX", mode);
        benchmark::DoNotOptimize(vpc::VideoMemory()[640 * 399]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Picture().size()));
}
BENCHMARK(BM_ShowPicture640x400)->Unit(benchmark::kMicrosecond);

void BM_SdlImageLoadPcx640x400(benchmark::State& state) {
    const Bytes& picture = Picture();
    for (auto _ : state) {
        SDL_Surface* surface = bm14::test::SdlImageLoadPcx(picture);
        if (!surface || surface->w != 640 || surface->h != 400) {
            state.SkipWithError("SDL_image could not decode the picture");
            break;
        }
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
BENCHMARK(BM_SdlImageLoadPcx640x400)->Unit(benchmark::kMicrosecond);

// The two decoders must agree on the picture they are compared on.
void CheckSamePixels() {
    PrepareArchive();
    uint8_t mode = bm14::kPictureNone;
    bm14::DrawPicture("BENCH.PCX", mode);
    SDL_Surface* surface = bm14::test::SdlImageLoadPcx(Picture());
    if (!surface) std::abort();
    for (int y = 0; y < 400; ++y) {
        const uint8_t* sdl = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        if (std::memcmp(sdl, vpc::VideoMemory() + size_t(y) * 640, 640) != 0) {
            std::fprintf(stderr, "row %d differs between the decoders\n", y);
            std::abort();
        }
    }
    SDL_FreeSurface(surface);
}

}  // namespace

int main(int argc, char** argv) {
    CheckSamePixels();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
