// Helpers of the archive tests: a scratch folder as the current directory,
// archives made on the fly, and running code that may end the program.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tools/bm14pack/pack.h"
#include "platform/vpc.h"

namespace testsupport {

// A fresh machine and an empty current directory for one test.
class ScratchFolder {
public:
    ScratchFolder() {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "bm14-archive-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path_);
        vpc::ResetMachine();
    }
    ~ScratchFolder() {
        vpc::ResetMachine();  // closes what a test left open
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_, path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A line as the builder stores it (no line end).
inline std::string Scrambled(std::string_view plain) {
    std::vector<uint8_t> out;
    bm14pack::AppendScrambledLine(plain, out);
    return {out.begin(), out.end()};
}

inline void WriteArchive(const std::vector<bm14pack::Member>& members) {
    WriteBytes("BM14.DAT", bm14pack::WriteArchive(members));
}

// Runs f; the exit code when it ended the program, -1 when it returned.
template <typename F>
int ExitCodeOf(F&& f) {
    try {
        f();
    } catch (const vpc::ProgramExit& exit) {
        return exit.code;
    }
    return -1;
}

// Row `row` (0-based) of the colour text screen, its characters only.
inline std::string TextRow(int row) {
    const uint8_t* memory = vpc::TextMemory(0xB800);
    std::string out;
    for (int column = 0; column < 80; ++column) out += char(memory[(row * 80 + column) * 2]);
    return out;
}

}  // namespace testsupport
