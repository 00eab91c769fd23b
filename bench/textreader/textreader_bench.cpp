// ShowPictureVga's part that shows a 320 x 200 picture from the archive (mode
// 13h, the rows, the palette; without the wait for a key), side by side with
// SDL_image's PCX loader decoding the same member from memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/archive.h"
#include "platform/machine.h"
#include "tests/support/files.h"
#include "tests/support/pcx_bytes.h"
#include "tests/support/sdl_image_pcx.h"
#include "textreader/picture.h"
#include "tools/bm14pack/pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A picture with the texture of a drawn one: horizontal runs of varied length
// over a noisy background, coded the standard way so both decoders agree.
Bytes MakePicture() {
    const int w = 320, h = 200;
    Bytes pixels(size_t(w) * h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            seed = seed * 1103515245u + 12345u;
            const int run = 1 + int((seed >> 16) % 24);
            const uint8_t value = uint8_t((seed >> 8) % 256);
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
    if (!scratch.Enter("bm14b-bench")) std::abort();
    bm14::test::WriteFile("BM14.DAT", bm14pack::WriteArchive({{"BENCH.PCX", Picture()}}));
    vpc::ResetMachine();
    archive::LoadDirectory();
    done = true;
}

void BM_ShowPictureVga320x200(benchmark::State& state) {
    PrepareArchive();
    for (auto _ : state) {
        bm14b::DrawPictureVga("BENCH.PCX", 1);
        benchmark::DoNotOptimize(vpc::VideoMemory()[320 * 199]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Picture().size()));
}
BENCHMARK(BM_ShowPictureVga320x200)->Unit(benchmark::kMicrosecond);

void BM_SdlImageLoadPcx320x200(benchmark::State& state) {
    const Bytes& picture = Picture();
    for (auto _ : state) {
        SDL_Surface* surface = bm14::test::SdlImageLoadPcx(picture);
        if (!surface || surface->w != 320 || surface->h != 200) {
            state.SkipWithError("SDL_image could not decode the picture");
            break;
        }
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
BENCHMARK(BM_SdlImageLoadPcx320x200)->Unit(benchmark::kMicrosecond);

// The two decoders must agree on the picture they are compared on.
void CheckSamePixels() {
    PrepareArchive();
    bm14b::DrawPictureVga("BENCH.PCX", 1);
    SDL_Surface* surface = bm14::test::SdlImageLoadPcx(Picture());
    if (!surface) std::abort();
    for (int y = 0; y < 200; ++y) {
        const uint8_t* sdl = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        if (std::memcmp(sdl, vpc::VideoMemory() + size_t(y) * 320, 320) != 0) {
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
