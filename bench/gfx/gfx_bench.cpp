// DrawPicture (ShowPicture without its wait for a key) of pictures from the
// archive, side by side with SDL_image's PCX loader decoding the same member
// from memory and with two plain decoders of the same pixel data into a
// buffer (one byte at a time; one memset per run): photo-like, smooth and
// flat pictures at 640 x 400 and 320 x 200, and a 1 x 1 picture for the cost
// that every picture pays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "gfx/pcx.h"
#include "gfx/vesa.h"
#include "magazine/pcx_format.h"
#include "platform/machine.h"
#include "tests/support/archive_file.h"
#include "tests/support/files.h"
#include "tests/support/pcx_corpus.h"
#include "tests/support/sdl_image_pcx.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bm14::test::Texture;

struct Sample {
    const char* member;
    Texture texture;
    int width, height;
};
// Indexed by the benchmarks' argument.
const Sample kSamples[] = {
    {"PHOTO640.PCX", Texture::Photo, 640, 400}, {"SMOOT640.PCX", Texture::Smooth, 640, 400},
    {"FLAT640.PCX", Texture::Flat, 640, 400},   {"PHOTO320.PCX", Texture::Photo, 320, 200},
    {"SMOOT320.PCX", Texture::Smooth, 320, 200}, {"FLAT320.PCX", Texture::Flat, 320, 200},
    {"ONE.PCX", Texture::Flat, 1, 1},
};
constexpr int kSampleCount = int(sizeof kSamples / sizeof kSamples[0]);

const Bytes& Picture(int i) {
    static std::vector<Bytes> pictures;
    if (pictures.empty()) {
        for (const Sample& s : kSamples) {
            Bytes pcx = bm14::test::CorpusPicture(s.texture, s.width, s.height);
            pictures.push_back(std::move(pcx));
        }
    }
    return pictures[size_t(i)];
}

// BM14.DAT with the samples, in a scratch directory.
void PrepareArchive() {
    static bool done = false;
    if (done) return;
    static bm14::test::ScratchDirectory scratch;  // kept for the whole run
    if (!scratch.Enter("bm14-gfx-bench")) std::abort();
    std::vector<archive::ArchiveMember> members;
    for (int i = 0; i < kSampleCount; ++i) members.push_back({kSamples[i].member, Picture(i)});
    bm14::test::WriteArchiveFile(members);
    vpc::ResetMachine();
    archive::LoadDirectory();
    done = true;
}

void Label(benchmark::State& state, int i) {
    const Sample& s = kSamples[i];
    state.SetLabel(std::string(bm14::test::TextureName(s.texture)) + " " + std::to_string(s.width) + "x" +
                   std::to_string(s.height));
}

void BM_DrawPicture(benchmark::State& state) {
    PrepareArchive();
    const int i = int(state.range(0));
    uint8_t mode = bm14::kPictureNone;
    bm14::DrawPicture(kSamples[i].member, mode);  // the mode is set once, as for pictures in a row
    for (auto _ : state) {
        bm14::DrawPicture(kSamples[i].member, mode);
        benchmark::DoNotOptimize(vpc::VideoMemory()[0]);
    }
    Label(state, i);
}

void BM_SdlImageLoadPcx(benchmark::State& state) {
    const int i = int(state.range(0));
    const Bytes& picture = Picture(i);
    for (auto _ : state) {
        SDL_Surface* surface = bm14::test::SdlImageLoadPcx(picture);
        if (!surface) {
            state.SkipWithError("SDL_image could not decode the picture");
            break;
        }
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
    }
    Label(state, i);
}

// The plain loops decode the pixel data held in memory into a page-aligned
// buffer (glibc's copies are slow at some distances between buffers).
template <size_t (*Decode)(const uint8_t*, size_t, uint8_t*, size_t)>
void BM_PlainLoop(benchmark::State& state) {
    const int i = int(state.range(0));
    const Bytes& picture = Picture(i);
    const size_t total = size_t(kSamples[i].width + (kSamples[i].width & 1)) * size_t(kSamples[i].height);
    alignas(4096) static uint8_t out[640 * 480];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Decode(picture.data() + 128, picture.size() - 128, out, total));
        benchmark::ClobberMemory();
    }
    Label(state, i);
}

// The readers' row decoder alone, in the plain loops' setting: the pixel data
// from memory, rows one after the other into the same buffer.
void BM_RowDecoderAlone(benchmark::State& state) {
    const int i = int(state.range(0));
    const Bytes& picture = Picture(i);
    const uint32_t rowLength = uint32_t(kSamples[i].width + (kSamples[i].width & 1));
    alignas(4096) static uint8_t out[640 * 480];
    for (auto _ : state) {
        uint8_t* next = out;
        magazine::PcxRowDecoder decoder(rowLength, rowLength, uint32_t(kSamples[i].height), out);
        decoder.Feed(picture.data() + 128, picture.size() - 128, [&] { return next += rowLength; });
        benchmark::DoNotOptimize(decoder.PixelsPut());
        benchmark::ClobberMemory();
    }
    Label(state, i);
}

void Samples(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < kSampleCount; ++i) b->Arg(i);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_DrawPicture)->Apply(Samples);
BENCHMARK(BM_SdlImageLoadPcx)->Apply(Samples);
BENCHMARK(BM_PlainLoop<bm14::test::DecodeByteLoop>)->Name("BM_ByteLoop")->Apply(Samples);
BENCHMARK(BM_PlainLoop<bm14::test::DecodeMemsetRuns>)->Name("BM_MemsetPerRun")->Apply(Samples);
BENCHMARK(BM_RowDecoderAlone)->Apply(Samples);

// Every decoder must agree with SDL_image on every sample before anything is
// measured.
void CheckSamePixels() {
    PrepareArchive();
    for (int i = 0; i < kSampleCount; ++i) {
        const Sample& s = kSamples[i];
        uint8_t mode = bm14::kPictureNone;
        bm14::DrawPicture(s.member, mode);
        SDL_Surface* surface = bm14::test::SdlImageLoadPcx(Picture(i));
        if (!surface || surface->w != s.width || surface->h != s.height) std::abort();
        const int screenWidth = mode == bm14::kPicture320x200 ? 320 : 640;
        const int x0 = bm14::PictureXOffset(mode, uint32_t(s.width + (s.width & 1)));
        static uint8_t plain[2][640 * 480];
        const size_t rowLength = size_t(s.width + (s.width & 1));
        const size_t total = rowLength * size_t(s.height);
        bm14::test::DecodeByteLoop(Picture(i).data() + 128, Picture(i).size() - 128, plain[0], total);
        bm14::test::DecodeMemsetRuns(Picture(i).data() + 128, Picture(i).size() - 128, plain[1], total);
        for (int y = 0; y < s.height; ++y) {
            const uint8_t* sdl = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
            const uint8_t* ours = vpc::VideoMemory() + size_t(y) * size_t(screenWidth) + x0;
            if (std::memcmp(sdl, ours, size_t(s.width)) != 0 ||
                std::memcmp(sdl, plain[0] + size_t(y) * rowLength, size_t(s.width)) != 0 ||
                std::memcmp(sdl, plain[1] + size_t(y) * rowLength, size_t(s.width)) != 0) {
                std::fprintf(stderr, "%s: row %d differs between the decoders\n", s.member, y);
                std::abort();
            }
        }
        SDL_FreeSurface(surface);
    }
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
