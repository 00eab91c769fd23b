// DrawPicture (ShowPicture without its wait for a key) of pictures from the
// archive: the issue's own pictures and made photo-like, smooth and flat ones
// at 640 x 400 and 320 x 200, and a 1 x 1 picture for the cost that every
// picture pays. Each is drawn as the callers show it (from mode 0, so that
// the mode is set) and in a row (the mode already set), side by side with
// the file-reading yardstick (the member read from the archive file in
// 4,096-byte blocks, then the memset-per-run loop), SDL_image's PCX loader on
// the same member from memory, two plain decoders of the pixel data from
// memory into a page-aligned buffer (one byte at a time; one memset per run),
// and the programs' row decoder alone in that same setting.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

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
#include "tests/support/block_read.h"
#include "tests/support/files.h"
#include "tests/support/issue_pictures.h"
#include "tests/support/pcx_corpus.h"
#include "tests/support/sdl_image_pcx.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bm14::test::Texture;

struct Sample {
    std::string member, label;
    Bytes pcx;
    int width, height;
};

// The made pictures, then the issue's full-screen pictures from the built
// archive; indexed by the benchmarks' argument.
std::vector<Sample>& Samples() {
    static std::vector<Sample> samples;
    if (!samples.empty()) return samples;
    struct Made {
        const char* member;
        Texture texture;
        int width, height;
    };
    static const Made kMade[] = {
        {"PHOTO640.PCX", Texture::Photo, 640, 400}, {"SMOOT640.PCX", Texture::Smooth, 640, 400},
        {"FLAT640.PCX", Texture::Flat, 640, 400},   {"PHOTO320.PCX", Texture::Photo, 320, 200},
        {"SMOOT320.PCX", Texture::Smooth, 320, 200}, {"FLAT320.PCX", Texture::Flat, 320, 200},
        {"ONE.PCX", Texture::Flat, 1, 1},
    };
    for (const Made& m : kMade) {
        samples.push_back({m.member,
                           std::string(bm14::test::TextureName(m.texture)) + " " + std::to_string(m.width) + "x" +
                               std::to_string(m.height),
                           bm14::test::CorpusPicture(m.texture, m.width, m.height), m.width, m.height});
    }
    for (bm14::test::IssuePicture& p : bm14::test::IssuePictures()) {
        samples.push_back({p.member, p.member + " " + std::to_string(p.width) + "x" + std::to_string(p.height),
                           std::move(p.pcx), p.width, p.height});
    }
    return samples;
}

int SampleCount() { return int(Samples().size()); }

// BM14.DAT with the samples, in a scratch directory; `archiveFd` open on it
// for the file-reading yardstick, and each member's offset.
int archiveFd = -1;
std::vector<int64_t> memberOffsets;

void PrepareArchive() {
    static bool done = false;
    if (done) return;
    static bm14::test::ScratchDirectory scratch;  // kept for the whole run
    if (!scratch.Enter("bm14-gfx-bench")) std::abort();
    std::vector<archive::ArchiveMember> members;
    for (const Sample& s : Samples()) members.push_back({s.member, s.pcx});
    bm14::test::WriteArchiveFile(members);
    vpc::ResetMachine();
    archive::LoadDirectory();
    for (const Sample& s : Samples()) {
        bool found = false;
        for (int i = 1; i <= archive::Directory.count; ++i) {
            if (archive::Directory.entries[i].name.View() == s.member) {
                memberOffsets.push_back(archive::Directory.entries[i].offset);
                found = true;
            }
        }
        if (!found) std::abort();
    }
    archiveFd = ::open("BM14.DAT", O_RDONLY);
    if (archiveFd < 0) std::abort();
    done = true;
}

void Label(benchmark::State& state, int i) { state.SetLabel(Samples()[size_t(i)].label); }

// In a row: the mode is set once, as for pictures shown one after another.
void BM_DrawPicture(benchmark::State& state) {
    PrepareArchive();
    const int i = int(state.range(0));
    const std::string& member = Samples()[size_t(i)].member;
    uint8_t mode = bm14::kPictureNone;
    bm14::DrawPicture(member, mode);
    for (auto _ : state) {
        bm14::DrawPicture(member, mode);
        benchmark::DoNotOptimize(vpc::VideoMemory()[0]);
    }
    Label(state, i);
}

// As the callers show a picture: from mode 0, so that the mode is set (and
// the screen cleared) every time, over what the last picture left.
void BM_ShowAsCalled(benchmark::State& state) {
    PrepareArchive();
    const int i = int(state.range(0));
    const std::string& member = Samples()[size_t(i)].member;
    for (auto _ : state) {
        uint8_t mode = bm14::kPictureNone;
        bm14::DrawPicture(member, mode);
        benchmark::DoNotOptimize(vpc::VideoMemory()[0]);
    }
    Label(state, i);
}

// The yardstick: the member from the archive file in 4,096-byte blocks, then
// the memset-per-run loop over its pixel data into a page-aligned buffer.
void BM_FileYardstick(benchmark::State& state) {
    PrepareArchive();
    const int i = int(state.range(0));
    const Sample& s = Samples()[size_t(i)];
    const size_t total = size_t(s.width + (s.width & 1)) * size_t(s.height);
    static Bytes member;
    member.resize(s.pcx.size());
    alignas(4096) static uint8_t out[640 * 480];
    for (auto _ : state) {
        if (!bm14::test::ReadInBlocks(archiveFd, memberOffsets[size_t(i)], member.size(), member.data())) {
            state.SkipWithError("the archive could not be read");
            break;
        }
        benchmark::DoNotOptimize(
            bm14::test::DecodeMemsetRuns(member.data() + 128, member.size() - 128, out, total));
        benchmark::ClobberMemory();
    }
    Label(state, i);
}

void BM_SdlImageLoadPcx(benchmark::State& state) {
    const int i = int(state.range(0));
    const Bytes& picture = Samples()[size_t(i)].pcx;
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
    const Sample& s = Samples()[size_t(i)];
    const Bytes& picture = s.pcx;
    const size_t total = size_t(s.width + (s.width & 1)) * size_t(s.height);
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
    const Sample& s = Samples()[size_t(i)];
    const Bytes& picture = s.pcx;
    const uint32_t rowLength = uint32_t(s.width + (s.width & 1));
    alignas(4096) static uint8_t out[640 * 480];
    for (auto _ : state) {
        uint8_t* next = out;
        magazine::PcxRowDecoder decoder(rowLength, rowLength, uint32_t(s.height), out);
        decoder.Feed(picture.data() + 128, picture.size() - 128, [&] { return next += rowLength; });
        benchmark::DoNotOptimize(decoder.PixelsPut());
        benchmark::ClobberMemory();
    }
    Label(state, i);
}

void EverySample(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < SampleCount(); ++i) b->Arg(i);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_ShowAsCalled)->Apply(EverySample);
BENCHMARK(BM_DrawPicture)->Apply(EverySample);
BENCHMARK(BM_FileYardstick)->Apply(EverySample);
BENCHMARK(BM_SdlImageLoadPcx)->Apply(EverySample);
BENCHMARK(BM_PlainLoop<bm14::test::DecodeByteLoop>)->Name("BM_ByteLoop")->Apply(EverySample);
BENCHMARK(BM_PlainLoop<bm14::test::DecodeMemsetRuns>)->Name("BM_MemsetPerRun")->Apply(EverySample);
BENCHMARK(BM_RowDecoderAlone)->Apply(EverySample);

// Every decoder must agree with SDL_image on every sample before anything is
// measured.
void CheckSamePixels() {
    PrepareArchive();
    for (const Sample& s : Samples()) {
        uint8_t mode = bm14::kPictureNone;
        bm14::DrawPicture(s.member, mode);
        SDL_Surface* surface = bm14::test::SdlImageLoadPcx(s.pcx);
        if (!surface || surface->w != s.width || surface->h != s.height) std::abort();
        const int screenWidth = mode == bm14::kPicture320x200 ? 320 : 640;
        const int x0 = bm14::PictureXOffset(mode, uint32_t(s.width + (s.width & 1)));
        static uint8_t plain[2][640 * 480];
        const size_t rowLength = size_t(s.width + (s.width & 1));
        const size_t total = rowLength * size_t(s.height);
        bm14::test::DecodeByteLoop(s.pcx.data() + 128, s.pcx.size() - 128, plain[0], total);
        bm14::test::DecodeMemsetRuns(s.pcx.data() + 128, s.pcx.size() - 128, plain[1], total);
        for (int y = 0; y < s.height; ++y) {
            const uint8_t* sdl = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
            const uint8_t* ours = vpc::VideoMemory() + size_t(y) * size_t(screenWidth) + x0;
            if (std::memcmp(sdl, ours, size_t(s.width)) != 0 ||
                std::memcmp(sdl, plain[0] + size_t(y) * rowLength, size_t(s.width)) != 0 ||
                std::memcmp(sdl, plain[1] + size_t(y) * rowLength, size_t(s.width)) != 0) {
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
