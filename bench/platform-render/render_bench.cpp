// Converting a 640x400 indexed frame to host pixels should cost within 3x
// of copying the converted frame; the text screen is rendered whole.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "platform/render.h"

namespace {

constexpr int kWidth = 640, kHeight = 400, kPixels = kWidth * kHeight;

void BM_CopyConvertedFrame(benchmark::State& state) {
    // Both vectors are filled here, before the timing, so first touches of their memory don't
    // count as copying.
    std::vector<uint32_t> source(kPixels, 0xFF123456u), destination(kPixels);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kPixels * sizeof(uint32_t));
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    // 640 * 400 * 4 = 1,024,000 output bytes per iteration, counted the same way in the conversion
    // benchmark so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4);
}
BENCHMARK(BM_CopyConvertedFrame);

void BM_ConvertIndexedFrame(benchmark::State& state) {
    vpc::ResetMachine();
    std::vector<uint8_t> indexed(kPixels);
    // The row number keeps rows from merely alternating between two patterns: 640 * 31 is 128
    // modulo 256, so row 1 starts at 128 + 1 = 129.
    for (int i = 0; i < kPixels; ++i) indexed[i] = uint8_t(i * 31 + i / 640);
    std::vector<uint32_t> destination(kPixels);
    for (auto _ : state) {
        uint32_t palette[256];
        // Built inside the loop, so each converted frame also pays for its palette.
        vpc::BuildPalette(palette);
        vpc::ConvertIndexed(indexed.data(), kPixels, palette, destination.data());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4);
}
BENCHMARK(BM_ConvertIndexedFrame);

void BM_RenderVesaScreen(benchmark::State& state) {
    vpc::ResetMachine();
    vpc::VbeSetMode(0x100);
    for (int i = 0; i < kPixels; ++i) vpc::VideoMemory()[i] = uint8_t(i * 7);
    // Kept outside the loop so its pixel storage can be reused between iterations.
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
    // Mode 0x101 has 480 rows, so kPixels would leave the last 80 unfilled.
    for (int i = 0; i < 640 * 480; ++i) vpc::VideoMemory()[i] = uint8_t(i * 7);
    std::vector<uint8_t> snapshot;
    // Nothing changes after the snapshot, so no early difference can cut the comparison short.
    vpc::SnapshotScreen(snapshot);
    for (auto _ : state) benchmark::DoNotOptimize(vpc::ScreenMatchesSnapshot(snapshot));
}
BENCHMARK(BM_CompareVesaScreen);

void BM_RenderTextScreen(benchmark::State& state) {
    vpc::ResetMachine();
    uint8_t* cells = vpc::TextMemory(0xB800);
    for (int i = 0; i < 80 * 25; ++i) {
        // Characters run from 32 to 231 and attributes through all 256 values; no pair repeats
        // within the 2,000 cells.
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

}  // namespace

BENCHMARK_MAIN();
