// The program entry of the virtual PC: platform options, backend, exit code.
#include <cstdio>

#include "machine.h"

namespace vpc {

int Run(int argc, char** argv, ProgramMain main) {
    ResetMachine(Options{});
    int code = 0;
    try {
        code = main(argc, argv);
    } catch (const ProgramExit& exit) {
        code = exit.code;
    } catch (const CloseRequest&) {
        code = 0;
    }
    PrinterEndJob();
    std::fflush(stdout);
    return code;
}

}  // namespace vpc
