// ShowPictureVga's part that shows a 320 x 200 picture from the archive (mode
// 13h, the rows, the palette; without the wait for a key), as the reader
// calls it (it always sets the mode), side by side with SDL_image's PCX
// loader decoding the same member from memory and with the file-reading
// yardstick (the member read from the archive file in 4,096-byte blocks,
// then the memset-per-run loop): a made picture and the issue's 320 x 200
// pictures.
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "magazine/pcx_format.h"
#include "platform/machine.h"
#include "tests/support/block_read.h"
#include "tests/support/files.h"
#include "tests/support/pcx_bytes.h"
#include "tests/support/pcx_corpus.h"
#include "tests/support/sdl_image_pcx.h"
#include "tests/support/issue_pictures.h"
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

// The made picture as "BENCH.PCX", then the issue's 320 x 200 pictures
// from the built archive; indexed by the benchmarks' argument.
struct Sample {
    std::string member;
    Bytes pcx;
};
std::vector<Sample>& Samples() {
    static std::vector<Sample> samples;
    if (!samples.empty()) return samples;
    samples.push_back({"BENCH.PCX", Picture()});
    for (bm14::test::IssuePicture& p : bm14::test::IssuePictures()) {
        if (p.width == 320) samples.push_back({p.member, std::move(p.pcx)});
    }
    return samples;
}

// BM14.DAT with the samples in a scratch directory; `archiveFd` open on it
// for the yardstick.
int archiveFd = -1;
std::vector<int64_t> memberOffsets;

void PrepareArchive() {
    static bool done = false;
    if (done) return;
    static bm14::test::ScratchDirectory scratch;  // kept for the whole run
    if (!scratch.Enter("bm14b-bench")) std::abort();
    std::vector<bm14pack::Member> members;
    for (const Sample& s : Samples()) members.push_back({s.member, s.pcx});
    bm14::test::WriteFile("BM14.DAT", bm14pack::WriteArchive(members));
    vpc::ResetMachine();
    archive::LoadDirectory();
    for (const Sample& s : Samples()) {
        int64_t offset = -1;
        for (int i = 1; i <= archive::Directory.count; ++i) {
            if (archive::Directory.entries[i].name.View() == s.member) offset = archive::Directory.entries[i].offset;
        }
        if (offset < 0) std::abort();
        memberOffsets.push_back(offset);
    }
    archiveFd = ::open("BM14.DAT", O_RDONLY);
    if (archiveFd < 0) std::abort();
    done = true;
}

void Label(benchmark::State& state, int i) { state.SetLabel(Samples()[size_t(i)].member); }

void BM_ShowPictureVga320x200(benchmark::State& state) {
    PrepareArchive();
    const int i = int(state.range(0));
    for (auto _ : state) {
        bm14b::DrawPictureVga(Samples()[size_t(i)].member, 1);
        benchmark::DoNotOptimize(vpc::VideoMemory()[320 * 199]);
    }
    Label(state, i);
}

void BM_FileYardstick320x200(benchmark::State& state) {
    PrepareArchive();
    const int i = int(state.range(0));
    static Bytes member;
    member.resize(Samples()[size_t(i)].pcx.size());
    alignas(4096) static uint8_t out[320 * 200];
    for (auto _ : state) {
        if (!bm14::test::ReadInBlocks(archiveFd, memberOffsets[size_t(i)], member.size(), member.data())) {
            state.SkipWithError("the archive could not be read");
            break;
        }
        benchmark::DoNotOptimize(bm14::test::DecodeMemsetRuns(member.data() + 128, member.size() - 128, out, sizeof out));
        benchmark::ClobberMemory();
    }
    Label(state, i);
}

void BM_SdlImageLoadPcx320x200(benchmark::State& state) {
    const int i = int(state.range(0));
    const Bytes& picture = Samples()[size_t(i)].pcx;
    for (auto _ : state) {
        SDL_Surface* surface = bm14::test::SdlImageLoadPcx(picture);
        if (!surface || surface->w != 320 || surface->h != 200) {
            state.SkipWithError("SDL_image could not decode the picture");
            break;
        }
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
    }
    Label(state, i);
}

void EverySample(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < int(Samples().size()); ++i) b->Arg(i);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_ShowPictureVga320x200)->Apply(EverySample);
BENCHMARK(BM_FileYardstick320x200)->Apply(EverySample);
BENCHMARK(BM_SdlImageLoadPcx320x200)->Apply(EverySample);

// The two decoders must agree on the picture they are compared on.
void CheckSamePixels() {
    PrepareArchive();
    for (const Sample& s : Samples()) {
        bm14b::DrawPictureVga(s.member, 1);
        SDL_Surface* surface = bm14::test::SdlImageLoadPcx(s.pcx);
        if (!surface) std::abort();
        for (int y = 0; y < 200; ++y) {
            const uint8_t* sdl = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
            if (std::memcmp(sdl, vpc::VideoMemory() + size_t(y) * 320, 320) != 0) {
                std::fprintf(stderr, "%s: row %d differs between the decoders\n", s.member.c_str(), y);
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
