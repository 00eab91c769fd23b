// Helpers of the archive tests: a scratch folder as the current directory,
// archives made on the fly, and running code that may end the program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/vpc.h"
#include "tests/support/archive_file.h"
#include "tests/support/files.h"
#include "tests/support/program_exit.h"
#include "tools/bm14pack/pack.h"

namespace testsupport {

// A fresh machine and an empty current directory for one test.
class ScratchFolder {
public:
    ScratchFolder() {
        EXPECT_TRUE(scratch_.Enter("bm14-archive"));
        vpc::ResetMachine();
    }
    ~ScratchFolder() {
        vpc::ResetMachine();  // closes what a test left open
        scratch_.Leave();
    }
    const std::filesystem::path& path() const { return scratch_.path; }

private:
    bm14::test::ScratchDirectory scratch_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    bm14::test::WriteFile(path, bytes);
}

inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A line as the builder stores it (no line end).
inline std::string Scrambled(std::string_view plain) {
    std::vector<uint8_t> out;
    bm14pack::AppendScrambledLine(plain, out);
    return {out.begin(), out.end()};
}

inline void WriteArchive(const std::vector<archive::ArchiveMember>& members) { bm14::test::WriteArchiveFile(members); }

using bm14::test::ExitCodeOf;

// Row `row` (0-based) of the colour text screen, its characters only.
inline std::string TextRow(int row) {
    const uint8_t* memory = vpc::TextMemory(0xB800);
    std::string out;
    for (int column = 0; column < 80; ++column) out += char(memory[(row * 80 + column) * 2]);
    return out;
}

}  // namespace testsupport
