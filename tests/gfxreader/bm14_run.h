// End-to-end runs of the built bm14 (tests/support/reader_run.h), and what
// its tests read in its screens.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/issue_archive.h"
#include "tests/support/reader_run.h"
#include "tests/support/screen_dump.h"
#include "platform/machine.h"
#include "platform/vpc.h"

namespace bm14::test {

// The raw bytes of an archive member.
inline Bytes MemberBytes(const std::string& name) {
    static std::map<std::string, Bytes> cache;
    auto found = cache.find(name);
    if (found != cache.end()) return found->second;
    const fs::path out = fs::temp_directory_path() / ("bm14-member-" + std::to_string(::getpid()) + "-" + name);
    Shell(Quote(fs::path(BM14_BIN_DIR) / "bm14pack") + " extract " + Quote(IssueArchive()) + " " + name + " --raw -o " +
          Quote(out) + " > /dev/null");
    Bytes bytes = ReadFile(out);
    fs::remove(out);
    return cache[name] = bytes;
}

// The DAC a PCX member shows: its last 768 bytes divided by 4.
inline std::array<uint8_t, 768> PictureDac(const std::string& name) {
    const Bytes pcx = MemberBytes(name);
    std::array<uint8_t, 768> dac{};
    if (pcx.size() >= 768) {
        for (size_t i = 0; i < 768; ++i) dac[i] = uint8_t(pcx[pcx.size() - 768 + i] / 4);
    }
    return dac;
}

// ---------------------------------------------------------------- seeds

// The random numbers 1..100 that bm14 draws in turn with --seed `seed`
// (the title picture first, then QuitProgram's), from the platform's generator.
inline std::vector<int> DrawsForSeed(uint32_t seed, int count) {
    vpc::Options options;
    options.haveSeed = true;
    options.seed = seed;
    vpc::ResetMachine(options);
    vpc::Randomize();
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) draws.push_back(int(vpc::Random(100)) + 1);
    vpc::ResetMachine();
    return draws;
}

// The first seed whose draws satisfy `wanted`.
inline uint32_t SeedWhere(const std::function<bool(int title, int quit)>& wanted) {
    for (uint32_t seed = 1; seed < 1000000; ++seed) {
        const std::vector<int> d = DrawsForSeed(seed, 2);
        if (wanted(d[0], d[1])) return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}

// A seed whose quit draw does not show the farewell picture.
inline uint32_t PlainSeed() {
    static const uint32_t seed = SeedWhere([](int, int quit) { return quit > 5; });
    return seed;
}

// ---------------------------------------------------------------- dumps

using Dump = ScreenDump;

// The extent of one menu row's bar (palette entry 230 + row) on the screen.
struct Bar {
    int x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
    int pixels = 0;
};

// The bars of menu rows in a 640x400 dump, by row number 1..16.
inline std::map<int, Bar> MenuBars(const Dump& d) {
    std::map<int, Bar> bars;
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            const int p = d.Pixel(x, y);
            if (p < 231 || p > 246) continue;
            Bar& b = bars[p - 230];
            b.x1 = std::min(b.x1, x), b.x2 = std::max(b.x2, x);
            b.y1 = std::min(b.y1, y), b.y2 = std::max(b.y2, y);
            ++b.pixels;
        }
    }
    return bars;
}

inline constexpr Rgb kDefaultBackground{10, 0, 10};
inline constexpr Rgb kDefaultMenuColour{40, 0, 25};

// The rows whose entry shows `highlight`, among rows 1..16.
inline std::vector<int> RowsInColour(const Dump& d, Rgb highlight = kDefaultMenuColour) {
    std::vector<int> rows;
    for (int r = 1; r <= 16; ++r) {
        if (d.Dac(230 + r) == highlight) rows.push_back(r);
    }
    return rows;
}

// The one highlighted row, or 0 when none or several are.
inline int HighlightedRow(const Dump& d) {
    const std::vector<int> rows = RowsInColour(d);
    return rows.size() == 1 ? rows[0] : 0;
}

// ---------------------------------------------------------------- the runs

// Script lines that answer the question and dismiss the title picture; the
// pointer is then moved off the menu rows (to the bottom panel's right end).
inline const std::string kToMenu =
    "text \"i\"\nwait 5\nkey Space\nwait 10\nmove 630 390\nwait 3\n";

// bm14's runs (ReaderRun, tests/support/reader_run.h).
class Bm14Run : public ReaderRun {
protected:
    // Runs bm14 headless in the working directory with the script and options.
    RunResult Run(const std::string& script, const std::string& options = "") {
        RunResult result = RunProgram("bm14", script, options);
        EXPECT_EQ(result.err, "") << "standard error of: " << script;
        return result;
    }

    // Runs with the usual seed (no farewell picture) and loads the named dumps.
    RunResult RunPlain(const std::string& script, const std::string& options = "") {
        return Run(script, "--seed " + std::to_string(PlainSeed()) + " " + options);
    }
};

}  // namespace bm14::test
