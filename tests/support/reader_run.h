// End-to-end runs of the built readers, shared by the tests of both: each
// test gets an empty working directory with a copy of the issue archive, runs
// a program headless with a script, and looks at its screen dumps, its files
// and its console output.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/issue_archive.h"
#include "tests/support/screen_dump.h"

namespace bm14::test {

struct RunResult {
    int exitCode = -1;
    std::string out;  // standard output: the console mirrored as UTF-8
    std::string err;
};

class ReaderRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = NewScratchPath("reader-run");
        ASSERT_FALSE(dir_.empty());
        const fs::path& archive = IssueArchive();
        ASSERT_TRUE(fs::exists(archive)) << "no issue archive at " << archive;
        fs::copy_file(archive, dir_ / "BM14.DAT");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path File(const std::string& name) const { return dir_ / name; }

    // Runs `program` (a path; a bare name is one of the build's programs)
    // headless in the working directory with the script and the arguments
    // (platform options, then the program's own parameters). HOME is the
    // folder "home" in it, so that nothing outside the test's directory is
    // written.
    RunResult RunProgram(const fs::path& program, const std::string& script, const std::string& arguments = "") {
        std::ofstream(File("script.txt")) << script;
        const fs::path path = program.has_parent_path() ? program : fs::path(BM14_BIN_DIR) / program;
        const std::string command = "cd " + Quote(dir_) + " && HOME=" + Quote(dir_ / "home") +
                                    " XDG_DATA_HOME= " + Quote(path) +
                                    " --headless --timeout 20 --script script.txt " + arguments +
                                    " > out.txt 2> err.txt";
        RunResult result;
        result.exitCode = Shell(command);
        result.out = ReadText(File("out.txt"));
        result.err = ReadText(File("err.txt"));
        return result;
    }

    // The screen dump the script wrote under `name`.
    ScreenDump LoadDump(const std::string& name) {
        std::optional<ScreenDump> d = ReadScreenDump(File(name));
        EXPECT_TRUE(d.has_value()) << "no dump " << name;
        return d.value_or(ScreenDump{});
    }

    fs::path dir_;
};

}  // namespace bm14::test
