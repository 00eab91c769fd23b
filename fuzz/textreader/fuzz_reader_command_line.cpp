// The readers' command lines: the platform's options, then bm14b's own
// parameters. The first byte picks the program (bm14, which takes no
// parameters, bm14b, or one without an archive such as the demo); the rest,
// split at NUL bytes, are the arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/vpc.h"
#include "textreader/program.h"
#include "textreader/state.h"

namespace {

std::FILE* sink = nullptr;  // help texts and messages

vpc::ProgramInfo Reader(const char* name, const char* parameters) {
    vpc::ProgramInfo info;
    info.name = name;
    info.parameters = parameters;
    info.archive = "BM14.DAT";
    return info;
}

const vpc::ProgramInfo kBm14 = Reader("bm14", nullptr);
const vpc::ProgramInfo kBm14b = Reader("bm14b", "[M|S] [V|N] [1..4]");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sink = std::fopen("/dev/null", "w");
    return sink ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const vpc::ProgramInfo* info = data[0] % 3 == 0 ? &kBm14 : data[0] % 3 == 1 ? &kBm14b : nullptr;
    std::vector<std::string> args = {"reader", ""};
    for (size_t i = 1; i < size && args.size() <= 64; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += char(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = int(args.size());

    vpc::Options options;
    int first = -1;
    const int code = vpc::ParseOptions(argc, argv.data(), info, options, first, sink, sink);
    if (code != -1) {
        if (code != 0 && code != 2) std::abort();
        return 0;
    }
    if (first < 1 || first > argc) std::abort();
    if (info == &kBm14 && first != argc) std::abort();  // a stray argument is an error
    if (options.headless && options.terminal) std::abort();
    if (options.scale < 0 || options.scale > 16) std::abort();
    if (options.printerGiven && options.printer.empty()) std::abort();
    if (!info && !options.dataDir.empty()) std::abort();  // --data-dir is the readers' own

    if (info == &kBm14b) {
        // What Run hands the program: its name and its own parameters.
        std::vector<char*> own = {argv[0]};
        for (int i = first; i < argc; ++i) own.push_back(argv[size_t(i)]);
        own.push_back(nullptr);
        bm14b::ReadParameters(int(own.size() - 1), own.data());
        if (bm14b::MonoMode > 1 && bm14b::MonoMode != bm14b::kNotYetKnown) std::abort();
        if (bm14b::VgaMode > 1 && bm14b::VgaMode != bm14b::kNotYetKnown) std::abort();
        if (bm14b::FontNumber > 4) std::abort();
    }
    return 0;
}
