// Shared fixture of the viewer tests: an archive made of the issue's members
// with test articles added (a later member of the same name wins), runs of
// the reader's screens inside this process through the headless backend and
// a script, and reading screen dumps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/article.h"
#include "gfx/artwork.h"
#include "gfxreader/bookmarks.h"
#include "magazine/catalogue.h"
#include "gfxreader/config.h"
#include "archive/directory.h"
#include "tests/support/files.h"
#include "gfx/font.h"
#include "gfxreader/inline_picture.h"
#include "platform/machine.h"
#include "gfxreader/menu.h"
#include "gfx/mouse.h"
#include "tools/bm14pack/pack.h"
#include "gfx/pages.h"
#include "gfxreader/program.h"
#include "tests/support/reader_setup.h"
#include "tests/support/screen_dump.h"
#include "tests/support/scripted_run.h"
#include "gfxreader/screens.h"
#include "gfxreader/settings_screen.h"
#include "gfxreader/state.h"
#include "gfx/vesa.h"
#include "gfxreader/viewer.h"
#include "platform/vpc.h"

namespace bm14::test {

// An article member of the given plain lines (code page 437), CR LF after each.
inline Bytes ArticleMember(const std::vector<std::string>& lines) {
    Bytes out;
    for (const std::string& line : lines) {
        bm14pack::AppendScrambledLine(line, out);
        out.push_back(13);
        out.push_back(10);
    }
    return out;
}

// "Line 1" .. "Line n".
inline std::vector<std::string> NumberedLines(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back("Line " + std::to_string(i));
    return lines;
}

// The members of the issue's BM14.DAT.
inline std::vector<bm14pack::Member> IssueArchiveMembers() {
    const Bytes file = ReadFile(std::filesystem::path(BM14_BIN_DIR) / "BM14.DAT");
    archive::ArchiveDirectory directory;
    EXPECT_EQ(archive::ParseDirectory(file.data(), file.size(), directory), archive::DirectoryStatus::Ok);
    std::vector<bm14pack::Member> members;
    for (int i = 1; i <= directory.count; ++i) {
        const archive::ArchiveEntry& e = directory.entries[i];
        members.push_back({std::string(e.name.View()), Bytes(file.begin() + e.offset, file.begin() + e.offset + e.size)});
    }
    return members;
}

inline Bytes MemberOf(const std::vector<bm14pack::Member>& members, const std::string& name) {
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->name == name) return it->bytes;
    }
    ADD_FAILURE() << "no member " << name;
    return {};
}

// The test articles: item 1 (BEVEZETO.DAT, printable) 100 lines, item 2
// (KREDICC.DAT) none, item 3 (XAVO.DAT, picture 8 at line 1) 16 lines, item 11
// (BOK1F.DAT, not printable) 10 lines, item 12 (BOK2F.DAT) 120 lines, item 26
// (RUNA.DAT) 200 lines.
inline std::vector<bm14pack::Member> TestArchiveMembers() {
    std::vector<bm14pack::Member> members = IssueArchiveMembers();
    members.push_back({"BEVEZETO.DAT", ArticleMember(NumberedLines(100))});
    members.push_back({"KREDICC.DAT", {}});
    members.push_back({"XAVO.DAT", ArticleMember(NumberedLines(16))});
    members.push_back({"BOK1F.DAT", ArticleMember(NumberedLines(10))});
    members.push_back({"BOK2F.DAT", ArticleMember(NumberedLines(120))});
    members.push_back({"RUNA.DAT", ArticleMember(NumberedLines(200))});
    return members;
}

using Dump = ScreenDump;

// A 640 x 400 graphics dump (docs/automation.md); an empty one when the file
// is missing or not such a dump.
inline bool Valid(const Dump& d) { return d.Graphics() && d.width == 640 && d.height == 400; }
inline Dump ReadDump(const std::string& name) {
    const Dump d = ReadScreenDump(name).value_or(Dump{});
    EXPECT_TRUE(Valid(d)) << name;
    return d;
}

// The text drawn with DrawText at (x, y) in the loaded font: ink in colour,
// cell background 0.
inline bool ShowsText(const Dump& d, int x, int y, std::string_view text, uint8_t colour) {
    if (!Valid(d)) return false;
    for (size_t c = 0; c < text.size(); ++c) {
        const uint8_t* glyph = FontTable + 16 * uint8_t(text[c]);
        for (int row = 0; row < 16; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                const bool ink = glyph[row] & (0x80 >> bit);
                if (d.Pixel(x + 8 * int(c) + bit, y + row) != (ink ? colour : 0)) return false;
            }
        }
    }
    return true;
}

// The 16 x 16 shape's nonzero pixels at (x, y).
inline bool ShowsPointer(const Dump& d, int x, int y, const PointerShape& shape) {
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const uint8_t p = shape.pixels()[16 * r + c];
            if (p && d.Pixel(x + c, y + r) != p) return false;
        }
    }
    return true;
}

// An image record's pixels at (x, y), all rows or the first `rows`.
inline bool ShowsImage(const Dump& d, int x, int y, const uint8_t* image, int rows = 0) {
    const int w = ImageWidth(image), h = rows ? rows : ImageHeight(image);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            if (d.Pixel(x + c, y + r) != ImagePixels(image)[r * w + c]) return false;
        }
    }
    return true;
}

// The interface phase as the program's start-up leaves it, without the
// questions and the title picture: the first menu's frame, pointer shown.
inline void StartInterface() {
    ResetReader();
    archive::LoadDirectory();
    MouseReset();
    if (!ReadConfig()) SetDefaultConfig();
    InitScreensState();
    ASSERT_EQ(VesaInit(kVesaMode640x400, true), 0);
    BlackPalette();
    ClearDrawnButtons();
    LoadInterface();
    SetOrderedColour(0, BackgroundColour.data());
    MouseSetPosition(1280, 800);
    ShowPointer();
}


// Every test runs in an empty temporary directory holding the test archive.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Enter("bm14-viewer"));
        static const Bytes archive = bm14pack::WriteArchive(TestArchiveMembers());
        WriteFile("BM14.DAT", archive);
    }
    void TearDown() override {
        ResetReader();
        vpc::ResetMachine();
        scratch_.Leave();
    }

    // Runs body inside the headless backend with the script; the exit code.
    int RunScripted(const std::string& script, std::function<void()> body, std::vector<std::string> options = {}) {
        return bm14::test::RunScripted("bm14", script, std::move(body), std::move(options));
    }

    // Opens catalogue item `item` at startLine, as the main loop or a recall does.
    static void OpenItem(uint8_t item, int16_t startLine = 1) {
        const magazine::CatalogueItem& c = magazine::Catalogue[item];
        OpenArticle(c.key.View(), item, c.kind == magazine::kKindArticle, startLine);
    }

    ScratchDirectory scratch_;
};

// The script's opening: a frame for the interface to come up.
inline constexpr char kSettle[] = "wait 5\n";

// A script of the given lines after the opening.
inline std::string Script(std::initializer_list<std::string> parts) {
    std::string s = kSettle;
    for (const std::string& p : parts) s += p + "\n";
    return s + "wait 5\n";
}

}  // namespace bm14::test
