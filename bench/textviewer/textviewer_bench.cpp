// The text-mode viewer's costs, each beside its yardstick:
//   - a page redraw (23 rows of 80 cells, each attribute looked up by its
//     character, and the position fields) beside copying the same 1,840
//     cells from a ready buffer into the text screen: at one place (0),
//     scrolling through the article (1), and with the attributes changed
//     before every redraw, so that every row is made anew (2); by the best
//     path the processor has, and held to the codes' groups (AVX2,
//     PageRedrawGroups) and to the plain loop's cached rows (PageRedrawPlain);
//   - scrolling the longest article from its first line to its last with
//     Down in a headless run, beside the same run with a key the viewer
//     ignores, so the difference per step is the scroll's own cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/article.h"
#include "platform/machine.h"
#include "platform/vpc.h"
#include "tests/support/files.h"
#include "tests/support/issue_archive.h"
#include "textreader/appearance.h"
#include "textreader/cell_rows.h"
#include "textreader/mouse.h"
#include "textreader/program.h"
#include "textreader/screen.h"
#include "textreader/state.h"
#include "textreader/viewer.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLongest[] = "PLANES.DAT";
constexpr uint8_t kLongestItem = 42;

// A scratch directory with the issue archive, made the current one.
struct Folder {
    bm14::test::ScratchDirectory dir;
    bool ready = false;
    Folder() {
        const fs::path archive = bm14::test::IssueArchive();
        if (!fs::exists(archive) || !dir.Enter("bm14b-bench")) return;
        fs::copy_file(archive, "BM14.DAT");
        ready = true;
    }
    ~Folder() {
        if (ready) dir.Leave();
    }
};

// The reader as after start-up, with the longest article loaded.
bool SetUpViewer() {
    vpc::ResetMachine();
    bm14b::ResetTextReader();
    archive::LoadDirectory();
    bm14b::MonoMode = 0;
    bm14b::SetDefaultAppearance();
    bm14b::MouseReset();
    bm14b::MouseShow();
    vpc::SetVideoMode(vpc::kModeText);
    archive::LoadArticleText(kLongest, archive::TextReaderLoading);
    return archive::Article.lineCount > 23;
}

void RedrawPages(benchmark::State& state) {
    Folder folder;
    if (!folder.ready || !SetUpViewer()) return state.SkipWithError("no issue archive");
    int16_t top = 1;
    for (auto _ : state) {
        if (state.range(0) == 2) bm14b::AttributeTable[255] ^= 1;
        bm14b::DrawTextPage(top);
        bm14b::DrawPositionFields(top);
        benchmark::ClobberMemory();
        if (state.range(0) == 1 && ++top > archive::Article.lineCount - 22) top = 1;
    }
    archive::FreeArticleText();
}

void PageRedraw(benchmark::State& state) { RedrawPages(state); }

void RedrawPagesBy(benchmark::State& state, bm14b::CellPath path) {
    bm14b::CapCellPath(path);
    if (bm14b::BestCellPath() != path) state.SkipWithError("not on this processor");
    else RedrawPages(state);
    bm14b::CapCellPath(bm14b::CellPath::Lookup);
}
void PageRedrawGroups(benchmark::State& state) { RedrawPagesBy(state, bm14b::CellPath::Groups); }
void PageRedrawPlain(benchmark::State& state) { RedrawPagesBy(state, bm14b::CellPath::Plain); }

void CopyReadyCells(benchmark::State& state) {
    vpc::ResetMachine();
    vpc::SetVideoMode(vpc::kModeText);
    std::vector<uint8_t> ready(23 * 160);
    for (size_t i = 0; i < ready.size(); ++i) ready[i] = uint8_t(i * 7);
    for (auto _ : state) {
        std::memcpy(vpc::TextMemory(0xB800) + 160, ready.data(), ready.size());
        benchmark::ClobberMemory();
    }
}

// A headless run that opens the longest article from bookmark 1 and sends
// `steps` keystrokes of `key`, then leaves.
void HeadlessSteps(benchmark::State& state, const char* key) {
    Folder folder;
    if (!folder.ready) return state.SkipWithError("no issue archive");
    bm14::test::Bytes marks(50, 0);
    marks[0] = kLongestItem, marks[1] = 1;
    const int steps = int(state.range(0));
    std::string script = "key 0\nwait 3\nkey Alt+F1\nwait 3\nkey";
    for (int i = 0; i < steps; ++i) script += std::string(" ") + key;
    script += "\nwait 3\nkey Esc Esc\n";
    std::ofstream("script.txt") << script;
    std::string a0 = "bm14b", a1 = "--headless", a2 = "--script", a3 = "script.txt", a4 = "S", a5 = "N";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), nullptr};
    for (auto _ : state) {
        bm14::test::WriteFile("BM14.KJL", marks);
        const int code = vpc::Run(6, argv, bm14b::ProgramMain);
        benchmark::DoNotOptimize(code);
    }
    state.counters["per_step"] =
        benchmark::Counter(double(steps) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                          benchmark::Counter::kInvert);
}

void ScrollLongestArticle(benchmark::State& state) { HeadlessSteps(state, "Down"); }
void IgnoredKeysInTheViewer(benchmark::State& state) { HeadlessSteps(state, "x"); }

}  // namespace

BENCHMARK(PageRedraw)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(PageRedrawGroups)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(PageRedrawPlain)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(CopyReadyCells);
// PLANES.DAT has 1,153 lines: 1,130 steps from the first line to the last page.
BENCHMARK(ScrollLongestArticle)->Arg(1130)->Unit(benchmark::kMillisecond);
BENCHMARK(IgnoredKeysInTheViewer)->Arg(1130)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
