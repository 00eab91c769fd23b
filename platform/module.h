// Modules: a backend with host libraries of its own is built as a shared
// object that a program opens only when it uses that backend, so that a run
// without it does not load those libraries. A module takes the core's
// symbols from the program that opens it.
#pragma once

#include <string>

namespace vpc {

// The entry point `entry` of the module `fileName` (opened at the first
// call and kept open), looked for beside the program (a build's bin folder),
// then in the installed module directory relative to the program's;
// nullptr with the reason in `error`.
void* ModuleEntry(const char* fileName, const char* entry, std::string& error);

}  // namespace vpc
