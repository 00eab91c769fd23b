// End-to-end runs of the built bm14b (tests/support/reader_run.h), with an
// archive of the issue with some articles replaced when a test asks, and what
// its tests read in its screens.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cp437/cp437.h"
#include "magazine/catalogue.h"
#include "tests/support/issue_archive.h"
#include "tests/support/reader_run.h"
#include "tests/support/screen_dump.h"
#include "textreader/menu.h"

namespace bm14::test {

// Script lines that answer the font question (after the parameters S N).
inline const std::string kAnswerFont = "key 0\nwait 3\n";
inline const std::string kColourNoVga = "s n";

// Where menu m of the text-mode catalogue stands.
inline bm14b::MenuBox BoxOf(uint8_t menu) {
    static const bool built = [] {
        magazine::BuildTextCatalogue();
        return true;
    }();
    (void)built;
    return bm14b::MenuBoxOf(menu);
}

// The positions of menu m whose bar is switched on: the blank cell at the
// bar's left end carries a background.
inline std::vector<int> BarsOn(const ScreenDump& d, uint8_t menu) {
    const bm14b::MenuBox box = BoxOf(menu);
    std::vector<int> on;
    for (int p = 1; p <= box.n; ++p) {
        const int row = box.top + 2 + p;
        if (d.Char(box.left + 2, row) == 0 && (d.Attribute(box.left + 2, row) & 0x70) != 0) on.push_back(p);
    }
    return on;
}

// The one position whose bar is on, or 0.
inline int Highlighted(const ScreenDump& d, uint8_t menu) {
    const std::vector<int> on = BarsOn(d, menu);
    return on.size() == 1 ? on[0] : 0;
}

// The box of menu m stands on the screen: its four corners.
inline bool ShowsMenu(const ScreenDump& d, uint8_t menu) {
    const bm14b::MenuBox b = BoxOf(menu);
    return d.Char(b.left, b.top + 1) == 218 && d.Char(81 - b.left, b.top + 1) == 183 &&
           d.Char(b.left, b.bottom + 2) == 212 && d.Char(81 - b.left, b.bottom + 2) == 188;
}

// Code page 437 bytes of a UTF-8 text.
inline std::string Cp(const std::string& utf8) {
    std::string out;
    cp437::FromUtf8(utf8, out);
    return out;
}

// bm14b's runs (ReaderRun, tests/support/reader_run.h).
class Bm14bRun : public ReaderRun {
protected:
    // BM14.DAT built from the issue with the named article members holding
    // these texts instead (UTF-8, one line per "\n").
    void UseArticles(const std::map<std::string, std::string>& texts) {
        ASSERT_TRUE(BuildArchiveWithArticles(dir_ / "issue", dir_ / "BM14.DAT", texts));
    }

    // Runs bm14b headless in the working directory: platform options, then
    // the program's parameters.
    RunResult Run(const std::string& script, const std::string& parameters = kColourNoVga,
                  const std::string& options = "") {
        RunResult result = RunProgram("bm14b", script, "--seed 1 " + options + " " + parameters);
        EXPECT_EQ(result.err, "") << "standard error of: " << script;
        return result;
    }

    ScreenDump Dump(const std::string& name) { return LoadDump(name); }
};

}  // namespace bm14::test
