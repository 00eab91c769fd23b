// Running a piece of a program that may end the program (Halt, RunTimeError,
// a missing member): the platform ends it by throwing vpc::ProgramExit.
#pragma once

#include "platform/vpc.h"

namespace bm14::test {

// Runs body; the exit code when it ended the program, -1 when it returned.
template <typename Body>
int ExitCodeOf(Body&& body) {
    try {
        body();
    } catch (const vpc::ProgramExit& exit) {
        return exit.code;
    }
    return -1;
}

}  // namespace bm14::test
