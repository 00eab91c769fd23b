// Converting a 640x400 indexed frame to host pixels should cost within 3x
// of copying the converted frame; the text screen is rendered whole.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "platform/render.h"
#include "platform/sharp_scale.h"

namespace {

// Times how fast emulated screens become host pixels, and how fast a finished frame is scaled for
// the window. The copy loop is the yardstick for the indexed conversion, and the nearest-neighbour
// loop is the one for sharp scaling. Input is prepared before each timed loop. The machine state
// behind video and text memory is shared, so each benchmark that uses it resets it first, then
// sets any mode, then fills the memory.
constexpr int kWidth = 640, kHeight = 400, kPixels = kWidth * kHeight;

void BM_CopyConvertedFrame(benchmark::State& state) {
    std::vector<uint32_t> source(kPixels, 0xFF123456u), destination(kPixels);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kPixels * sizeof(uint32_t));
        benchmark::DoNotOptimize(destination.data());
        // Makes the compiler treat the copied pixels as read, so it can't drop the copy as a dead
        // store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4);
}
BENCHMARK(BM_CopyConvertedFrame);

void BM_ConvertIndexedFrame(benchmark::State& state) {
    vpc::ResetMachine();
    std::vector<uint8_t> indexed(kPixels);
    // The row number shifts the pattern: pixel 0 gets 0, while pixel 640 gets 19840 + 1, which is
    // 129 as a byte.
    for (int i = 0; i < kPixels; ++i) indexed[i] = uint8_t(i * 31 + i / 640);
    std::vector<uint32_t> destination(kPixels);
    for (auto _ : state) {
        uint32_t palette[256];
        // Built inside the timed loop, so the palette's cost counts towards every frame.
        vpc::BuildPalette(palette);
        vpc::ConvertIndexed(indexed.data(), kPixels, palette, destination.data());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    // Counts the four bytes written per pixel, not the index byte read, so the rate compares
    // directly with the plain copy.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4);
}
BENCHMARK(BM_ConvertIndexedFrame);

void BM_RenderVesaScreen(benchmark::State& state) {
    vpc::ResetMachine();
    vpc::VbeSetMode(0x100);
    for (int i = 0; i < kPixels; ++i) vpc::VideoMemory()[i] = uint8_t(i * 7);
    vpc::Frame frame;
    for (auto _ : state) {
        vpc::RenderScreen(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_RenderVesaScreen);

// What the window backend does at every retrace while the program waits.
void BM_CompareVesaScreen(benchmark::State& state) {
    vpc::ResetMachine();
    vpc::VbeSetMode(0x101);
    for (int i = 0; i < 640 * 480; ++i) vpc::VideoMemory()[i] = uint8_t(i * 7);
    std::vector<uint8_t> snapshot;
    // Nothing writes to video memory after this, so the timed comparison finds no difference to
    // stop at early.
    vpc::SnapshotScreen(snapshot);
    for (auto _ : state) benchmark::DoNotOptimize(vpc::ScreenMatchesSnapshot(snapshot));
}
BENCHMARK(BM_CompareVesaScreen);

void BM_RenderTextScreen(benchmark::State& state) {
    vpc::ResetMachine();
    uint8_t* cells = vpc::TextMemory(0xB800);
    for (int i = 0; i < 80 * 25; ++i) {
        // Codes run from 32 to 231, so the sum fits a byte; cell 200 starts again at 32 with
        // attribute 200.
        cells[2 * i] = uint8_t(32 + i % 200);
        cells[2 * i + 1] = uint8_t(i % 256);
    }
    vpc::Frame frame;
    for (auto _ : state) {
        vpc::RenderScreen(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_RenderTextScreen);

// The window's scaling of a whole 640x400 frame to 1440x1080 (4:3 on a
// 1080-line screen): sharp (sharp_scale.h) against plain nearest-neighbour
// through a column table, as the window scaled before.
vpc::Frame ScaledSource() {
    vpc::Frame frame;
    frame.width = 640, frame.height = 400;
    frame.pixels.resize(640 * 400);
    // Pixel 1 becomes 0xFF9E3779: the product shifted right by 8, with the top byte forced to FF.
    for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return frame;
}
constexpr int kShownWidth = 1440, kShownHeight = 1080;

void BM_ScaleSharp(benchmark::State& state) {
    vpc::Frame frame = ScaledSource();
    std::vector<uint32_t> out(size_t(kShownWidth) * kShownHeight);
    // Worked out once, outside the timing, as is the nearest-neighbour column table.
    auto columns = vpc::SharpScaleTaps(frame.width, kShownWidth), rows = vpc::SharpScaleTaps(frame.height, kShownHeight);
    for (auto _ : state) {
        vpc::SharpScale(frame, columns, rows, 0, 0, kShownWidth, kShownHeight, reinterpret_cast<uint8_t*>(out.data()),
                        kShownWidth * 4);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScaleSharp);

void BM_ScaleNearest(benchmark::State& state) {
    vpc::Frame frame = ScaledSource();
    std::vector<uint32_t> out(size_t(kShownWidth) * kShownHeight);
    std::vector<int> columns(kShownWidth);
    // Multiplying first keeps the fraction until the division: x = 3 gives column 1, and x = 1439
    // gives 639, the last one.
    for (int x = 0; x < kShownWidth; ++x) columns[size_t(x)] = x * frame.width / kShownWidth;
    for (auto _ : state) {
        for (int y = 0; y < kShownHeight; ++y) {
            const uint32_t* source = frame.pixels.data() + size_t(y * frame.height / kShownHeight) * frame.width;
            uint32_t* line = out.data() + size_t(y) * kShownWidth;
            for (int x = 0; x < kShownWidth; ++x) line[x] = source[columns[size_t(x)]];
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScaleNearest);

}  // namespace

BENCHMARK_MAIN();
