// A piece of a reader run in-process as vpc::Run runs the program: inside the
// headless backend, with a script (written to script.txt in the current
// directory) and the seed 1. For the tests that drive a reader's screens
// from their own code rather than from its main.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vpc.h"
#include "tests/support/files.h"

namespace bm14::test {

inline std::function<void()>& ScriptedBody() {
    static std::function<void()> body;
    return body;
}

inline int ScriptedEntry(int, char**) {
    ScriptedBody()();
    return 0;
}

// Runs body as the program `program` with the script and further platform
// options; the exit code.
inline int RunScripted(const std::string& program, const std::string& script, std::function<void()> body,
                       std::vector<std::string> options = {}) {
    WriteFile("script.txt", Bytes(script.begin(), script.end()));
    std::vector<std::string> args = {program, "--headless", "--script", "script.txt", "--seed", "1"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ScriptedBody() = std::move(body);
    return vpc::Run(int(args.size()), argv.data(), ScriptedEntry);
}

}  // namespace bm14::test
