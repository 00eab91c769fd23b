// The viewer's costs, each beside its yardstick:
//   - a scroll redraw of one line (fifteen text rows moved from the shown
//     page, the new row with its picture strip, buttons, counter, page flip)
//     beside copying one 640 x 400 page, alone and as the window presents
//     it (on a desktop with a GPU, and on the window's surface); a page
//     step, every row drawn anew;
//   - opening the longest article (load, unscramble, first full draw) beside
//     reading its member and splitting it into lines;
//   - LoadInlinePicture of a 320 x 200 picture beside SDL_image's PCX loader
//     on the same member and the plain memset-per-run loop (from memory, and
//     after reading the member from the archive file in 4,096-byte blocks).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "archive/article.h"
#include "gfx/artwork.h"
#include "magazine/catalogue.h"
#include "gfxreader/config.h"
#include "tests/support/files.h"
#include "gfx/font.h"
#include "gfxreader/inline_picture.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "gfx/mouse.h"
#include "tools/bm14pack/pack.h"
#include "gfx/pages.h"
#include "tests/support/block_read.h"
#include "tests/support/pcx_bytes.h"
#include "tests/support/pcx_corpus.h"
#include "gfxreader/screens.h"
#include "tests/support/sdl_image_pcx.h"
#include "tests/support/window_present.h"
#include "gfx/vesa.h"
#include "gfxreader/viewer.h"
#include "platform/vpc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 320 x 200 picture of colours 0..70 in runs of varied length, rows coded
// apart, with a full 768-byte palette (SDL_image reads it from the end).
Bytes MakeInlinePicture() {
    const int w = 320, h = 200;
    Bytes pcx = bm14::test::PcxHeader(w - 1, h - 1);
    pcx[68] = 1;
    uint32_t seed = 777;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            seed = seed * 1103515245u + 12345u;
            int n = 1 + int((seed >> 16) % 12);
            if (x + n > w) n = w - x;
            const uint8_t value = uint8_t((seed >> 8) % 71);
            if (n > 1) pcx.push_back(uint8_t(0xC0 + n));
            pcx.push_back(value);
            x += n;
        }
    }
    pcx.push_back(0x0C);
    for (int i = 0; i < 768; ++i) pcx.push_back(uint8_t(i * 5));
    return pcx;
}

// 30,000 lines of 40 to 80 characters, the length the viewer must scroll as
// cheaply at its end as at its start.
Bytes LongArticle() {
    Bytes member;
    for (int i = 1; i <= 30000; ++i) {
        std::string line = "Sor " + std::to_string(i) + ": a kalandozok a kocsmaban ultek, es a mesemondo beszelt.";
        line.resize(size_t(40 + i % 41), '.');
        bm14pack::AppendScrambledLine(line, member);
        member.push_back(13);
        member.push_back(10);
    }
    return member;
}

const Bytes& InlinePictureBytes() {
    static const Bytes picture = MakeInlinePicture();
    return picture;
}

std::string LongestArticle() {
    std::string longest;
    int32_t size = -1;
    for (int i = 1; i <= archive::Directory.count; ++i) {
        const archive::ArchiveEntry& e = archive::Directory.entries[i];
        for (int item = 1; item <= magazine::kCatalogueSize; ++item) {
            const magazine::CatalogueItem& c = magazine::Catalogue[item];
            if ((c.kind == magazine::kKindArticle || c.kind == magazine::kKindArticleNoPrint) && c.key == e.name.View() &&
                e.size > size) {
                size = e.size;
                longest = std::string(e.name.View());
            }
        }
    }
    return longest;
}

uint8_t ItemOf(const std::string& key) {
    for (int item = 1; item <= magazine::kCatalogueSize; ++item) {
        if (magazine::Catalogue[item].key == key) return uint8_t(item);
    }
    return 0;
}

// The issue's archive with the bench picture as 1.PCX, in a scratch
// directory, and the interface as start-up leaves it (no backend).
void Prepare() {
    static bool done = false;
    if (done) return;
    const Bytes issue = bm14::test::ReadFile(std::string(BM14_BIN_DIR) + "/BM14.DAT");
    archive::ArchiveDirectory directory;
    if (archive::ParseDirectory(issue.data(), issue.size(), directory) != archive::DirectoryStatus::Ok) std::abort();
    std::vector<bm14pack::Member> members;
    for (int i = 1; i <= directory.count; ++i) {
        const archive::ArchiveEntry& e = directory.entries[i];
        members.push_back({std::string(e.name.View()), Bytes(issue.begin() + e.offset, issue.begin() + e.offset + e.size)});
    }
    members.push_back({"1.PCX", InlinePictureBytes()});
    members.push_back({"HOSSZU.DAT", LongArticle()});
    static bm14::test::ScratchDirectory scratch;  // kept for the whole run
    if (!scratch.Enter("bm14-viewer-bench")) std::abort();
    bm14::test::WriteFile("BM14.DAT", bm14pack::WriteArchive(members));
    vpc::ResetMachine();
    archive::LoadDirectory();
    bm14::MouseReset();
    bm14::SetDefaultConfig();
    bm14::InitScreensState();
    if (bm14::VesaInit(bm14::kVesaMode640x400, true) != 0) std::abort();
    bm14::LoadFont(bm14::FontNumber);
    bm14::LoadArtwork();
    bm14::TextColoursIntoPalette();
    bm14::MouseSetRange(0, 0, bm14::kMouseMaxX, bm14::kMouseMaxY);
    bm14::InstallPointer();
    bm14::SetPointerShape(bm14::PointerShapes[1].data(), 3, 1);
    magazine::BuildCatalogue();
    bm14::MouseSetPosition(1280, 800);
    bm14::ShowPointer();
    done = true;
}

void BM_CopyPage(benchmark::State& state) {
    Prepare();
    uint8_t* video = vpc::VideoMemory();
    for (auto _ : state) {
        std::memcpy(video + 640 * 400, video, 640 * 400);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPage)->Unit(benchmark::kMicrosecond);

// BOOK.DAT drawn at line 60, picture 3 beside the text.
void OpenBookAtLine60() {
    Prepare();
    archive::LoadArticleText("BOOK.DAT");
    bm14::Viewer.item = 23;
    bm14::Viewer.printable = 1;
    bm14::TopLine = 60;
    bm14::DrawArticleScreen();
}

// BOOK.DAT at a line with a picture beside the text, one line down and back.
void BM_ScrollRedraw(benchmark::State& state) {
    OpenBookAtLine60();
    for (auto _ : state) {
        bm14::TopLine = int16_t(bm14::TopLine == 60 ? 61 : 60);
        bm14::ScrollRedraw();
    }
    archive::FreeArticleText();
    bm14::FreeInlinePicture();
}
BENCHMARK(BM_ScrollRedraw)->Unit(benchmark::kMicrosecond);

// A page down and back (PgDn, PgUp) at the same place: every row drawn anew.
void BM_PageScrollRedraw(benchmark::State& state) {
    OpenBookAtLine60();
    for (auto _ : state) {
        bm14::TopLine = int16_t(bm14::TopLine == 60 ? 75 : 60);
        bm14::ScrollRedraw();
    }
    archive::FreeArticleText();
    bm14::FreeInlinePicture();
}
BENCHMARK(BM_PageScrollRedraw)->Unit(benchmark::kMicrosecond);

// The same step as the window presents it (tests/support/window_present.h):
// argument 0 on a desktop with a GPU, the window's default there (the rows
// that changed found and handed to the GL driver, which copies them);
// argument 1 on the window's surface (no GPU), the frame's conversion to host
// pixels (the rows that changed since the last one); argument 2 as 0 without
// the driver's copy.
void BM_ScrollRedrawPresented(benchmark::State& state) {
    OpenBookAtLine60();
    const bool surface = state.range(0) == 1;
    bm14::test::GpuPresent gpu(state.range(0) == 0);
    bm14::test::SurfacePresent converted;
    for (auto _ : state) {
        bm14::TopLine = int16_t(bm14::TopLine == 60 ? 61 : 60);
        bm14::ScrollRedraw();
        if (surface) {
            benchmark::DoNotOptimize(converted.Present());
        } else {
            benchmark::DoNotOptimize(gpu.Present());
        }
    }
    state.SetLabel(surface ? "surface" : state.range(0) == 0 ? "GPU" : "GPU, without the driver's copy");
    archive::FreeArticleText();
    bm14::FreeInlinePicture();
}
BENCHMARK(BM_ScrollRedrawPresented)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A 30,000-line article without pictures, one line down and back at the given
// top line: the cost must not grow with it.
void BM_ScrollRedrawAtLine(benchmark::State& state) {
    Prepare();
    archive::LoadArticleText("HOSSZU.DAT");
    bm14::Viewer.item = 1;
    bm14::Viewer.printable = 1;
    const auto top = int16_t(state.range(0));
    bm14::TopLine = top;
    bm14::DrawArticleScreen();
    for (auto _ : state) {
        bm14::TopLine = int16_t(bm14::TopLine == top ? top + 1 : top);
        bm14::ScrollRedraw();
    }
    archive::FreeArticleText();
}
BENCHMARK(BM_ScrollRedrawAtLine)->Arg(1)->Arg(10000)->Arg(29980)->Unit(benchmark::kMicrosecond);

// The yardstick of opening: the member read in 4096-byte blocks and split at its line ends.
void BM_ReadAndSplitLongestArticle(benchmark::State& state) {
    Prepare();
    const std::string name = LongestArticle();
    std::vector<uint8_t> bytes;
    std::vector<std::string_view> lines;
    for (auto _ : state) {
        int file = -1;
        const uint16_t index = archive::OpenMember(file, name);
        const int32_t size = archive::Directory.entries[index].size;
        bytes.resize(size_t(size));
        for (int32_t done = 0; done < size;) {
            const int32_t n = std::min<int32_t>(4096, size - done);
            vpc::FileRead(file, bytes.data() + done, n);
            done += n;
        }
        vpc::FileClose(file);
        lines.clear();
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == 13) {
                lines.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, i - start);
                while (i + 1 < bytes.size() && bytes[i + 1] == 10) ++i;
                start = i + 1;
            }
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetLabel(name);
}
BENCHMARK(BM_ReadAndSplitLongestArticle)->Unit(benchmark::kMicrosecond);

void BM_OpenLongestArticle(benchmark::State& state) {
    Prepare();
    const std::string name = LongestArticle();
    bm14::Viewer.item = ItemOf(name);
    for (auto _ : state) {
        archive::LoadArticleText(name);
        bm14::TopLine = 1;
        bm14::DrawArticleScreen();
        state.PauseTiming();
        archive::FreeArticleText();
        bm14::FreeInlinePicture();
        state.ResumeTiming();
    }
    state.SetLabel(name);
}
BENCHMARK(BM_OpenLongestArticle)->Unit(benchmark::kMicrosecond);

void BM_LoadInlinePicture320x200(benchmark::State& state) {
    Prepare();
    magazine::ArticlePictures[1] = {1, 13, 1, 0, 0};
    for (auto _ : state) {
        bm14::LoadInlinePicture(1);
        benchmark::DoNotOptimize(bm14::InlinePicture.strip[13]);
    }
    bm14::FreeInlinePicture();
}
BENCHMARK(BM_LoadInlinePicture320x200)->Unit(benchmark::kMicrosecond);

// The plain loop: the same member's pixel data from memory, one memset per
// run, into a page-aligned buffer; then the file-reading yardstick, the member
// read from the archive file in 4,096-byte blocks before that loop.
void BM_InlinePlainLoop320x200(benchmark::State& state) {
    const Bytes& picture = InlinePictureBytes();
    alignas(4096) static uint8_t out[320 * 200];
    const bool fromFile = state.range(0) != 0;
    Prepare();
    int64_t offset = -1;
    for (int i = 1; i <= archive::Directory.count; ++i) {
        if (archive::Directory.entries[i].name.View() == "1.PCX") offset = archive::Directory.entries[i].offset;
    }
    const int fd = ::open("BM14.DAT", O_RDONLY);
    static Bytes member(picture.size());
    for (auto _ : state) {
        const uint8_t* data = picture.data();
        if (fromFile) {
            if (!bm14::test::ReadInBlocks(fd, offset, member.size(), member.data())) std::abort();
            data = member.data();
        }
        benchmark::DoNotOptimize(bm14::test::DecodeMemsetRuns(data + 128, picture.size() - 128, out, sizeof out));
        benchmark::ClobberMemory();
    }
    ::close(fd);
    state.SetLabel(fromFile ? "read from the file" : "from memory");
}
BENCHMARK(BM_InlinePlainLoop320x200)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SdlImageLoadPcx320x200(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Surface* surface = bm14::test::SdlImageLoadPcx(InlinePictureBytes());
        benchmark::DoNotOptimize(surface);
        SDL_FreeSurface(surface);
    }
}
BENCHMARK(BM_SdlImageLoadPcx320x200)->Unit(benchmark::kMicrosecond);

// The two decoders must agree on the picture they are compared on.
void CheckSamePixels() {
    Prepare();
    magazine::ArticlePictures[1] = {1, 13, 1, 0, 0};
    bm14::LoadInlinePicture(1);
    SDL_Surface* surface = bm14::test::SdlImageLoadPcx(InlinePictureBytes());
    if (!surface) std::abort();
    for (int y = 0; y < 200; ++y) {
        const uint8_t* sdl = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        const uint8_t* strip = bm14::ImagePixels(bm14::InlinePicture.strip[y / 16 + 1]) + 320 * (y % 16);
        for (int x = 0; x < 320; ++x) {
            if (uint8_t(sdl[x] + 160) != strip[x]) {
                std::fprintf(stderr, "pixel %d,%d differs between the decoders\n", x, y);
                std::abort();
            }
        }
    }
    SDL_FreeSurface(surface);
    bm14::FreeInlinePicture();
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
