// bm14b, the text-mode reader of Brindlemoor 14.
#include <cstdio>
#include <cstring>

#include "platform/vpc.h"
#include "textreader/program.h"

namespace {

// --help among the platform options (before a lone "--").
bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool help = AsksForHelp(argc, argv);
    const int code = vpc::Run(argc, argv, bm14b::ProgramMain);
    // The platform has listed its options; the program's own follow.
    if (help && code == 0) std::fwrite(bm14b::kParameterHelp.data(), 1, bm14b::kParameterHelp.size(), stdout);
    return code;
}
