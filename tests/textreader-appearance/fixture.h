// The text-mode reader's appearance and files, in-process: every test runs in
// an empty scratch directory on a fresh machine and reader state, with an
// archive of its own making; RunScripted runs a body inside the headless
// backend with a script, as the program would run.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/directory.h"
#include "platform/machine.h"
#include "platform/vpc.h"
#include "tests/support/archive_file.h"
#include "tests/support/files.h"
#include "tests/support/program_exit.h"
#include "tests/support/screen_dump.h"
#include "tests/support/scripted_run.h"
#include "tests/support/text_reader_setup.h"
#include "textreader/fonts.h"
#include "textreader/state.h"
#include "tools/bm14pack/pack.h"

namespace bm14b::test {

using bm14::test::Bytes;
using bm14::test::ReadFile;
using bm14::test::WriteFile;

using bm14::test::ExitCodeOf;

// A text screen dump (docs/automation.md), or none when the file is missing
// or holds another kind of screen.
using bm14::test::ScreenDump;
using TextDump = ScreenDump;
inline std::optional<TextDump> ReadTextDump(const std::string& name) {
    std::optional<TextDump> d = bm14::test::ReadScreenDump(name);
    if (d && !d->Text()) return std::nullopt;
    return d;
}


class TextReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Enter("bm14b-appearance"));
        vpc::ResetMachine();
        bm14::test::ResetTextModeReader();
    }
    void TearDown() override {
        bm14::test::ResetTextModeReader();
        vpc::ResetMachine();
        scratch_.Leave();
    }

    // BM14.DAT of these members, its directory loaded.
    static void MakeArchive(const std::vector<archive::ArchiveMember>& members) {
        bm14::test::WriteArchiveFile(members);
        archive::LoadDirectory();
    }

    // Runs body inside the headless backend with the script; the exit code.
    static int RunScripted(const std::string& script, std::function<void()> body,
                           std::vector<std::string> options = {}) {
        return bm14::test::RunScripted("bm14b", script, std::move(body), std::move(options));
    }

    bm14::test::ScratchDirectory scratch_;
};

}  // namespace bm14b::test
