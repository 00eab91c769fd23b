// A headless run of 70 virtual seconds of a reader-like polling loop (keys,
// mouse, a retrace wait now and then). Target: under 2 real seconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/vpc.h"

namespace {

int PollingLoop(int, char**) {
    vpc::MouseResetDriver();
    for (int pass = 0;; ++pass) {
        if (vpc::KeyPressed()) vpc::ReadKey();
        uint16_t buttons, x, y;
        vpc::MouseGetState(buttons, x, y);
        if (pass % 50 == 0) vpc::WaitVerticalRetrace();
    }
}

void HeadlessSeventySeconds(benchmark::State& state) {
    char path[] = "/tmp/vpc-bench-XXXXXX";
    int fd = ::mkstemp(path);
    const std::string script = "wait 4900\n";  // 70 s of frames, then the close request
    if (fd < 0 || ::write(fd, script.data(), script.size()) != ssize_t(script.size())) {
        state.SkipWithError("cannot write the script");
        return;
    }
    ::close(fd);
    std::string a0 = "bench", a1 = "--headless", a2 = "--script", a3 = path;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    for (auto _ : state) {
        int code = vpc::Run(4, argv, PollingLoop);
        benchmark::DoNotOptimize(code);
    }
    state.counters["virtual_s_per_real_s"] =
        benchmark::Counter(70.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    std::remove(path);
}

}  // namespace

BENCHMARK(HeadlessSeventySeconds)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
