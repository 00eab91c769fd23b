// Loading an article of 1,000, 10,000 and 30,000 lines against reading the
// same member and splitting it into lines without unscrambling (target:
// within 2x), and loading a 100-entry directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/article.h"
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

std::vector<uint8_t> ArticleOfLines(int count) {
    std::vector<uint8_t> member;
    for (int i = 0; i < count; ++i) {
        std::string line = "Sor " + std::to_string(i) + ": a kalandozok a kocsmaban ultek, es a mesemondo beszelt.";
        line.resize(size_t(40 + i % 41), '.');
        bm14pack::AppendScrambledLine(line, member);
        member.push_back(13);
        member.push_back(10);
    }
    return member;
}

void PrepareArticle(int lines) {
    WriteFile(bm14pack::WriteArchive({{"CIKK.DAT", ArticleOfLines(lines)}}));
    vpc::ResetMachine();
    archive::LoadDirectory();
}

void BM_LoadArticle(benchmark::State& state) {
    Scratch scratch;
    PrepareArticle(int(state.range(0)));
    for (auto _ : state) {
        archive::LoadArticleText("CIKK.DAT");
        benchmark::DoNotOptimize(archive::Article.first);
        state.PauseTiming();  // releasing the lines is not part of loading them
        archive::FreeArticleText();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadArticle)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);

// The yardstick: the same member read in the same 4096-byte blocks, then
// split at CR (LF after it skipped) with each line copied out as stored; no
// unscrambling and no nodes. Written plainly, apart from the loader's code.
void BM_ReadAndSplitOnly(benchmark::State& state) {
    Scratch scratch;
    PrepareArticle(int(state.range(0)));
    std::vector<uint8_t> bytes;
    static uint8_t copy[255];
    for (auto _ : state) {
        int file = -1;
        uint16_t index = archive::OpenMember(file, "CIKK.DAT");
        const int32_t total = archive::Directory.entries[index].size;
        bytes.resize(size_t(total));
        for (int32_t consumed = 0; consumed < total;) {
            int32_t n = vpc::FileRead(file, bytes.data() + consumed, std::min<int32_t>(4096, total - consumed));
            if (n <= 0) break;
            consumed += n;
        }
        vpc::FileClose(file);
        int lines = 0;
        const uint8_t* at = bytes.data();
        const uint8_t* end = at + bytes.size();
        while (at < end) {
            const auto* cr = static_cast<const uint8_t*>(std::memchr(at, 13, size_t(end - at)));
            const uint8_t* stop = cr ? cr : end;
            std::memcpy(copy, at, std::min<size_t>(size_t(stop - at), sizeof copy));
            benchmark::DoNotOptimize(copy);
            ++lines;
            at = stop + 1;
            while (at < end && *at == 10) ++at;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReadAndSplitOnly)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);

void BM_LoadDirectory100Entries(benchmark::State& state) {
    Scratch scratch;
    std::vector<bm14pack::Member> members;
    for (int i = 1; i <= 100; ++i) members.push_back({"M" + std::to_string(i) + ".DAT", std::vector<uint8_t>(64, 1)});
    WriteFile(bm14pack::WriteArchive(members));
    vpc::ResetMachine();
    for (auto _ : state) {
        archive::LoadDirectory();
        benchmark::DoNotOptimize(archive::Directory.count);
    }
}
BENCHMARK(BM_LoadDirectory100Entries);

}  // namespace
BENCHMARK_MAIN();
