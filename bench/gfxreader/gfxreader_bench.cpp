// bm14's start-up, full-screen pictures and menu, each against its yardstick:
//   - start-up to the first menu frame (headless, question answered and title
//     picture dismissed at once) against reading the members it needs and
//     decoding the title picture alone: ratio within 3;
//   - ShowPicture of a 640x400 picture against SDL_image's PCX loader on the
//     same member: ratio below 1;
//   - one menu step and one full menu redraw against copying one 640x400
//     page: each ratio within 10.
// Each benchmark reports its yardstick's time per iteration and the ratio as
// counters.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "archive/archive.h"
#include "gfx/artwork.h"
#include "magazine/catalogue.h"
#include "gfxreader/config.h"
#include "tests/support/files.h"
#include "gfx/font.h"
#include "tests/support/issue_archive.h"
#include "tests/support/window_present.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "gfxreader/menu.h"
#include "gfx/mouse.h"
#include "gfx/pages.h"
#include "gfx/pcx.h"
#include "gfxreader/program.h"
#include "tests/support/reader_setup.h"
#include "tests/support/sdl_image_pcx.h"
#include "gfxreader/state.h"
#include "gfx/vesa.h"
#include "platform/vpc.h"

namespace {

using namespace bm14;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A working directory holding the issue archive, for the whole run.
struct WorkDir {
    test::ScratchDirectory scratch;
    const fs::path& path = scratch.path;
    WorkDir() {
        if (!scratch.Enter("bm14-bench")) std::abort();
        fs::copy_file(test::IssueArchive(), path / "BM14.DAT");
    }
    ~WorkDir() { scratch.Leave(); }
};
WorkDir& Work() {
    static WorkDir dir;
    return dir;
}

void ResetEverything() {
    vpc::ResetMachine();
    test::ResetReader();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Standard output is the console's mirror: kept quiet while bm14 runs.
struct QuietStdout {
    int saved;
    QuietStdout() {
        std::fflush(stdout);
        saved = ::dup(1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
};

// ---------------------------------------------------------------- start-up

// bm14 up to its first menu frame: the script's Esc leaves the menu at once.
int StartUpToMenu(int, char**) {
    archive::LoadDirectory();
    StartUp();
    RunMenu(CurrentMenu);
    return 0;
}

// What the start-up cannot do without: the archive's directory, the font and
// artwork members read, the title picture decoded into a frame.
void ReadMembersAndDecodeTitle(std::vector<uint8_t>& frame) {
    vpc::ResetMachine();
    archive::ResetDirectory();
    archive::LoadDirectory();
    static std::vector<uint8_t> buffer;
    for (std::string_view name : {std::string_view("BMCHARS2.DAT"), magazine::kArtworkMember, magazine::kTitlePictures[0]}) {
        int file = -1;
        const uint16_t index = archive::OpenMember(file, name);
        const int32_t size = archive::Directory.entries[index].size;
        buffer.resize(size_t(size));
        vpc::FileRead(file, buffer.data(), size);
        vpc::FileClose(file);
    }
    // The title picture: run-length decoding of 640 x 400 pixels.
    frame.resize(640 * 400);
    size_t at = 128, out = 0;
    while (out < frame.size() && at < buffer.size()) {
        uint8_t b = buffer[at++];
        size_t count = 1;
        if (b > 0xC0 && at < buffer.size()) count = b - 0xC0u, b = buffer[at++];
        for (; count && out < frame.size(); --count) frame[out++] = b;
    }
    benchmark::DoNotOptimize(frame.data());
}

void BM_StartUpToFirstMenu(benchmark::State& state) {
    Work();
    const fs::path script = Work().path / "startup.txt";
    std::ofstream(script) << "text \"i\"\nkey Space\nkey Esc\n";
    std::string arg0 = "bm14", headless = "--headless", scriptOption = "--script", scriptPath = script.string(),
                seedOption = "--seed=1";
    std::vector<uint8_t> frame;
    double startUp = 0, yardstick = 0;
    for (auto _ : state) {
        char* argv[] = {arg0.data(), headless.data(), scriptOption.data(), scriptPath.data(), seedOption.data(),
                        nullptr};
        ResetEverything();
        Clock::time_point t0 = Clock::now();
        {
            QuietStdout quiet;
            vpc::Run(5, argv, StartUpToMenu);
        }
        Clock::time_point t1 = Clock::now();
        ReadMembersAndDecodeTitle(frame);
        Clock::time_point t2 = Clock::now();
        startUp += Seconds(t1 - t0);
        yardstick += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.counters["yardstick_us"] = 1e6 * yardstick / double(state.iterations());
    state.counters["ratio"] = startUp / yardstick;
}
BENCHMARK(BM_StartUpToFirstMenu)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- pictures

void BM_ShowPicture640x400(benchmark::State& state) {
    Work();
    ResetEverything();
    archive::LoadDirectory();
    uint8_t mode = kPictureNone;
    vpc::PushKeystroke(' ', 57);
    ShowPicture(magazine::kTitlePictures[0], mode);  // sets the mode once

    int file = -1;
    const uint16_t index = archive::OpenMember(file, magazine::kTitlePictures[0]);
    std::vector<uint8_t> pcx(size_t(archive::Directory.entries[index].size));
    vpc::FileRead(file, pcx.data(), int32_t(pcx.size()));
    vpc::FileClose(file);

    double ours = 0, theirs = 0;
    for (auto _ : state) {
        vpc::PushKeystroke(' ', 57);  // the wait ends at once
        Clock::time_point t0 = Clock::now();
        ShowPicture(magazine::kTitlePictures[0], mode);
        Clock::time_point t1 = Clock::now();
        SDL_Surface* surface = test::SdlImageLoadPcx(pcx);
        Clock::time_point t2 = Clock::now();
        SDL_FreeSurface(surface);
        ours += Seconds(t1 - t0);
        theirs += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.counters["sdl_image_us"] = 1e6 * theirs / double(state.iterations());
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_ShowPicture640x400)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- menu

// The interface as after start-up, with menu 1 composed once.
void MenuSetUp() {
    Work();
    ResetEverything();
    archive::LoadDirectory();
    SetDefaultConfig();
    VesaInit(kVesaMode640x400, true);
    LoadInterface();
    MouseSetPosition(2400, 1500);
    ShowPointer();
    MenuScreen.menu = 1;
    ComposeMenu();
}

// The yardstick: page 0 copied over page 1.
double PageCopySeconds() {
    uint8_t* video = vpc::VideoMemory();
    constexpr size_t kPage = 640 * 400;
    Clock::time_point t0 = Clock::now();
    std::memcpy(video + kPage, video, kPage);
    benchmark::ClobberMemory();
    return Seconds(Clock::now() - t0);
}

// Argument 1: as the window presents the step on a desktop with a GPU (its
// default there: the rows that changed and the palette handed to the GL
// driver, which copies them); argument 2: on the window's surface (no GPU),
// with the frame's conversion to host pixels (tests/support/window_present.h).
void BM_MenuStep(benchmark::State& state) {
    MenuSetUp();
    const int presented = int(state.range(0));
    bm14::test::GpuPresent gpu;
    bm14::test::SurfacePresent surface;
    double step = 0, page = 0;
    for (auto _ : state) {
        page += PageCopySeconds();
        vpc::PushKeystroke(0, 80);  // Down
        Clock::time_point t0 = Clock::now();
        RunMenuPass();
        if (presented == 1) benchmark::DoNotOptimize(gpu.Present());
        if (presented == 2) benchmark::DoNotOptimize(surface.Present());
        const double took = Seconds(Clock::now() - t0);
        step += took;
        state.SetIterationTime(took);
    }
    state.counters["page_copy_us"] = 1e6 * page / double(state.iterations());
    state.counters["ratio"] = step / page;
}
BENCHMARK(BM_MenuStep)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MenuRedraw(benchmark::State& state) {
    MenuSetUp();
    const int presented = int(state.range(0));
    bm14::test::GpuPresent gpu;
    bm14::test::SurfacePresent surface;
    double redraw = 0, page = 0;
    for (auto _ : state) {
        page += PageCopySeconds();
        Clock::time_point t0 = Clock::now();
        ComposeMenu();
        if (presented == 1) benchmark::DoNotOptimize(gpu.Present());
        if (presented == 2) benchmark::DoNotOptimize(surface.Present());
        const double took = Seconds(Clock::now() - t0);
        redraw += took;
        state.SetIterationTime(took);
    }
    state.counters["page_copy_us"] = 1e6 * page / double(state.iterations());
    state.counters["ratio"] = redraw / page;
}
BENCHMARK(BM_MenuRedraw)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
