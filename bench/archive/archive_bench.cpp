// Loading a 10,000-line article against reading and splitting the same
// member without unscrambling (target: within 3x), and loading a 100-entry
// directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/article.h"
#include "archive/line_splitter.h"
#include "platform/machine.h"
#include "tools/bm14pack/pack.h"

namespace {

void WriteFile(const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen("BM14.DAT", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bm14-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

std::vector<uint8_t> TenThousandLines() {
    std::vector<uint8_t> member;
    for (int i = 0; i < 10000; ++i) {
        std::string line = "Sor " + std::to_string(i) + ": a kalandozok a kocsmaban ultek, es a mesemondo beszelt.";
        line.resize(size_t(40 + i % 41), '.');
        bm14pack::AppendScrambledLine(line, member);
        member.push_back(13);
        member.push_back(10);
    }
    return member;
}

void PrepareArticle() {
    WriteFile(bm14pack::WriteArchive({{"CIKK.DAT", TenThousandLines()}}));
    vpc::ResetMachine();
    bm14::LoadDirectory();
}

void BM_LoadArticle10000Lines(benchmark::State& state) {
    Scratch scratch;
    PrepareArticle();
    for (auto _ : state) {
        bm14::LoadArticleText("CIKK.DAT");
        benchmark::DoNotOptimize(bm14::Article.first);
        state.PauseTiming();  // releasing the lines is not part of loading them
        bm14::FreeArticleText();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadArticle10000Lines);

// The baseline: the same member read in the same blocks and split into lines
// copied out as stored, no unscrambling and no nodes.
void BM_ReadAndSplitOnly(benchmark::State& state) {
    Scratch scratch;
    PrepareArticle();
    static uint8_t block[4096];
    static uint8_t copy[255];
    for (auto _ : state) {
        int file = -1;
        uint16_t index = bm14::OpenMember(file, "CIKK.DAT");
        int32_t total = bm14::Directory.entries[index].size, consumed = 0;
        bm14::LineSplitter splitter;
        int lines = 0;
        auto complete = [&](const uint8_t* bytes, int length) {
            std::memcpy(copy, bytes, size_t(length));
            benchmark::DoNotOptimize(copy);
            ++lines;
        };
        while (consumed < total) {
            int32_t n = vpc::FileRead(file, block, std::min<int32_t>(4096, total - consumed));
            if (n <= 0) break;
            splitter.Feed(block, size_t(n), complete);
            consumed += n;
        }
        splitter.Finish(complete);
        vpc::FileClose(file);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReadAndSplitOnly);

void BM_LoadDirectory100Entries(benchmark::State& state) {
    Scratch scratch;
    std::vector<bm14pack::Member> members;
    for (int i = 1; i <= 100; ++i) members.push_back({"M" + std::to_string(i) + ".DAT", std::vector<uint8_t>(64, 1)});
    WriteFile(bm14pack::WriteArchive(members));
    vpc::ResetMachine();
    for (auto _ : state) {
        bm14::LoadDirectory();
        benchmark::DoNotOptimize(bm14::Directory.count);
    }
}
BENCHMARK(BM_LoadDirectory100Entries);

}  // namespace
BENCHMARK_MAIN();
