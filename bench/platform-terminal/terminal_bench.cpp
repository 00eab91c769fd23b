// The terminal backend: what one scroll step of an article sends against a
// full redraw (target: under a third), the time of one changed text frame
// against building the same cells from a ready buffer (target: within 5x),
// and a 320x200 picture through chafa into 80x25 and 200x60 cells.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "cp437/cp437.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "platform/backends/terminal/terminal_graphics.h"
#include "platform/backends/terminal/terminal_screen.h"
#include "platform/vpc.h"

namespace {

// An article page from line `first` on: title row, 23 rows of words, status row.
void ArticlePage(int first) {
    uint8_t* cells = vpc::TextMemory(0xB800);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            uint8_t* cell = cells + (row * 80 + column) * 2;
            const int line = first + row - 1;
            if (row == 0 || row == 24) {
                cell[0] = uint8_t(row == 0 ? 'T' : 'S'), cell[1] = 0x0B;
            } else {
                const bool space = (column * 7 + line * 13) % 11 < 2 || column > 60 + line % 17;
                cell[0] = uint8_t(space ? ' ' : 'a' + (line * 3 + column) % 26);
                cell[1] = uint8_t(space ? 0x0D : 0x02 + (cell[0] % 5));
            }
        }
    }
}

void Setup() {
    vpc::ResetMachine();
    vpc::SetCursorShape(0x20, 0);
}

// One scroll step of an article: the bytes it sends against those of a full
// redraw (counters), and the time of that changed frame, built and sent (the
// page copied into text memory within the timing, 4,000 bytes), stepping
// back and forth by one line.
void BM_TerminalChangedTextFrame(benchmark::State& state) {
    Setup();
    vpc::TerminalPicture picture;
    vpc::TerminalPainter painter;
    std::string out;
    uint8_t pages[2][4000];
    for (int i = 0; i < 2; ++i) {
        ArticlePage(1 + i);
        std::memcpy(pages[i], vpc::TextMemory(0xB800), 4000);
    }
    auto paint = [&](int page) {
        std::memcpy(vpc::TextMemory(0xB800), pages[page], 4000);
        out.clear();
        vpc::BuildTextPicture(picture);
        painter.Paint(picture, 0, 0, out);
        return out.size();
    };
    const size_t full = paint(0);
    const size_t step = paint(1);
    int page = 1;
    for (auto _ : state) {
        page ^= 1;
        paint(page);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["step_bytes"] = double(step);
    state.counters["full_bytes"] = double(full);
    state.counters["step_per_full"] = double(step) / double(full);
}
BENCHMARK(BM_TerminalChangedTextFrame);

// The yardstick: the same 2,000 cells from a ready buffer through ready
// character and colour tables.
void BM_TerminalCellsFromReadyBuffer(benchmark::State& state) {
    Setup();
    ArticlePage(1);
    char32_t characters[256];
    for (int code = 0; code < 256; ++code) characters[code] = cp437::HungarianReading(uint8_t(code));
    uint32_t colours[16];
    vpc::BuildTextColours(colours);
    const uint8_t* cells = vpc::TextMemory(0xB800);
    vpc::TerminalPicture picture;
    picture.columns = 80, picture.rows = 25;
    picture.cells.resize(2000);
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            vpc::TerminalCell& c = picture.cells[size_t(i)];
            c.character = characters[cells[i * 2]];
            c.foreground = colours[cells[i * 2 + 1] & 15] & 0xFFFFFF;
            c.background = colours[(cells[i * 2 + 1] >> 4) & 7] & 0xFFFFFF;
        }
        benchmark::DoNotOptimize(picture.cells.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TerminalCellsFromReadyBuffer);

// A 320x200 picture of gradients and fine detail, as mode 13h shows it.
vpc::Frame Picture() {
    vpc::Frame frame;
    frame.width = 320, frame.height = 200;
    frame.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint32_t r = uint32_t(x * 255 / 319), g = uint32_t(y * 255 / 199), b = uint32_t((x ^ y) & 255);
            frame.pixels[size_t(y) * 320 + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return frame;
}

void BM_TerminalChafaPicture(benchmark::State& state) {
    const vpc::Frame frame = Picture();
    vpc::TerminalGraphics graphics;
    graphics.SetPixels(state.range(2) ? vpc::TerminalPixels::Sixels : vpc::TerminalPixels::Symbols);
    const vpc::TerminalArea area = graphics.Fit(int(state.range(0)), int(state.range(1)));
    vpc::TerminalPicture cells;
    std::string out;
    for (auto _ : state) {
        if (state.range(2)) {
            out.clear();
            graphics.DrawPixels(frame, area, out);
            benchmark::DoNotOptimize(out.data());
        } else {
            graphics.DrawCells(frame, area, cells);
            benchmark::DoNotOptimize(cells.cells.data());
        }
    }
    state.SetLabel(std::to_string(area.columns) + "x" + std::to_string(area.rows) +
                   (state.range(2) ? " cells, sixels" : " cells, symbols"));
}
BENCHMARK(BM_TerminalChafaPicture)->Args({80, 25, 0})->Args({200, 60, 0})->Args({200, 60, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
