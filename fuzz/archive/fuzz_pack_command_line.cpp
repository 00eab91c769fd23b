// bm14pack's command line: the arguments, split at NUL bytes. What the parser
// accepts has everything its command needs; what it refuses it says.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bm14pack/command_line.h"

// Builds an argument list from the input, parses it and aborts when the result breaks the parser's
// contract; a refusal returns early, so the switch sees only accepted command lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    // Empty input stays an empty list; otherwise n NULs give n + 1 arguments, so a, NUL, NUL, b
    // becomes "a", "", "b".
    if (size > 0) args.emplace_back();
    // The 64th NUL opens a 65th argument and ends the loop, leaving that one empty and the
    // remaining bytes unread.
    for (size_t i = 0; i < size && args.size() <= 64; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += char(data[i]);
        }
    }
    bm14pack::CommandLine line;
    std::string problem;
    if (!bm14pack::ParseCommandLine(args, line, problem)) {
        if (problem.empty()) std::abort();
        return 0;
    }
    using bm14pack::Command;
    switch (line.command) {
        case Command::Build:
            if (line.manifest.empty() || line.output.empty()) std::abort();
            break;
        case Command::Extract:
            if (line.archive.empty() || line.member.empty()) std::abort();
            break;
        case Command::List:
        case Command::Check:
            // An extra argument must be refused, not silently ignored.
            if (line.archive.empty() || args.size() != 2) std::abort();
            break;
        case Command::Contents:
            if (line.archive.empty()) std::abort();
            break;
        case Command::Export:
            if (line.archive.empty() || line.directory.empty() || args.size() != 3) std::abort();
            break;
        case Command::Help:
        case Command::Version: break;
    }
    return 0;
}
