#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

#include "tests/platform/platform_fixture.h"
#include "tests/support/child.h"

using namespace vpc;

using FilesTest = ScratchDirTest;

TEST_F(FilesTest, CreateWriteReadSeekSize) {
    int h = FileCreate("BM14.KJL");
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileWrite(h, "hello world", 11), 11);
    EXPECT_EQ(FileSize(h), 11);
    ASSERT_TRUE(FileSeek(h, 6));
    char buffer[16] = {};
    // Position 6 of 11 leaves five bytes, so a request for 16 comes back short. The zeroed buffer
    // supplies the terminator that the string comparison needs.
    EXPECT_EQ(FileRead(h, buffer, 16), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(FilePosition(h), 11);
    EXPECT_EQ(FileRead(h, buffer, 4), 0);  // at the end: nothing, no error
    EXPECT_TRUE(FileClose(h));
    EXPECT_FALSE(FileClose(h));
    EXPECT_EQ(FileRead(h, buffer, 1), -1);

    h = FileOpenReadWrite("BM14.KJL");
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileRead(h, buffer, 5), 5);
    // The read left the position at 5, so this one byte replaces the space and nothing else.
    EXPECT_EQ(FileWrite(h, "_", 1), 1);  // reading then writing in one handle
    FileClose(h);
    EXPECT_EQ(Slurp("BM14.KJL"), "hello_world");

    h = FileCreate("BM14.KJL");  // truncates
    EXPECT_EQ(FileSize(h), 0);
    FileClose(h);
}

TEST_F(FilesTest, ReadOnlyHandleRefusesWrites) {
    Spit("A.DAT", "abc");
    int h = FileOpenRead("A.DAT");
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileWrite(h, "x", 1), -1);
    FileClose(h);
    EXPECT_EQ(Slurp("A.DAT"), "abc");
}

TEST_F(FilesTest, NamesAreCaseInsensitivePlainNames) {
    Spit("BM14.DAT", "x");
    EXPECT_TRUE(FileExists("bm14.dat"));
    int h = FileOpenRead("Bm14.Dat");
    EXPECT_GE(h, 0);
    FileClose(h);
    h = FileCreate("bm14.dat");  // the existing file, not a second one
    FileClose(h);
    // These two checks tell the names apart only on a host file system that is case-sensitive.
    EXPECT_TRUE(std::filesystem::exists("BM14.DAT"));
    EXPECT_FALSE(std::filesystem::exists("bm14.dat"));

    std::filesystem::create_directory("SUB");
    Spit("SUB/IN.DAT", "x");
    // Separators of either kind, dot-dot, the empty name, a name of 16 characters and a directory
    // all get the same refusal. SUB/IN.DAT really exists, so it is refused for its form and not
    // because it is missing.
    for (const char* bad : {"SUB/IN.DAT", "../x", "..", "", "LONGERTHAN12.DAT", "SUB", "a\\b"}) {
        EXPECT_EQ(FileOpenRead(bad), -1) << bad;
        EXPECT_EQ(FileCreate(bad), -1) << bad;
        EXPECT_FALSE(FileExists(bad)) << bad;
    }
    EXPECT_EQ(FileOpenRead("MISSING.DAT"), -1);
}

TEST_F(FilesTest, RenameReplacesAndDeleteRemoves) {
    Spit("NEW.CFG", "new");
    Spit("OLD.CFG", "old");
    EXPECT_TRUE(FileRename("new.cfg", "OLD.CFG"));
    EXPECT_EQ(Slurp("OLD.CFG"), "new");
    EXPECT_FALSE(FileExists("NEW.CFG"));
    // The first rename used up NEW.CFG, so there is no source left.
    EXPECT_FALSE(FileRename("NEW.CFG", "X.CFG"));
    EXPECT_TRUE(FileDelete("old.cfg"));
    EXPECT_FALSE(FileDelete("OLD.CFG"));
}

TEST_F(FilesTest, ResetClosesOpenFiles) {
    int first = FileCreate("A.TXT");
    ASSERT_GE(first, 0);
    ResetMachine();
    // This has to be asked before the next create, which gets the same handle number and would
    // make it valid again.
    EXPECT_EQ(FileSize(first), -1);
    int again = FileCreate("B.TXT");
    EXPECT_EQ(again, first);  // the handle is free again
    FileClose(again);
}

// A file closed after reading stays open for the next open of it; it must
// read as a fresh open would, and follow the name when the file is replaced.
TEST_F(FilesTest, AReopenedFileReadsAsAFreshOpen) {
    Spit("BM14.DAT", "0123456789");
    char buffer[16] = {};
    int h = FileOpenRead("BM14.DAT");
    ASSERT_TRUE(FileSeek(h, 7));
    EXPECT_EQ(FileRead(h, buffer, 2), 2);
    EXPECT_TRUE(FileClose(h));

    h = FileOpenRead("bm14.dat");  // from its start, though the last one stopped at 9
    EXPECT_EQ(FilePosition(h), 0);
    EXPECT_EQ(FileRead(h, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    FileClose(h);
    h = FileOpenRead("BM14.DAT");
    EXPECT_EQ(FileRead(h, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "01");
    EXPECT_EQ(FileWrite(h, "x", 1), -1);  // still read-only
    FileClose(h);

    Spit("NEW.DAT", "abcdef");  // replaced under the same name
    ASSERT_TRUE(FileRename("NEW.DAT", "BM14.DAT"));
    h = FileOpenRead("BM14.DAT");
    // Six bytes and not ten: a descriptor kept from before the rename would still lead to the old
    // contents.
    EXPECT_EQ(FileSize(h), 6);
    EXPECT_EQ(FileRead(h, buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    FileClose(h);

    Spit("OTHER.DAT", "zz");  // another file is not the kept one
    h = FileOpenRead("OTHER.DAT");
    EXPECT_EQ(FileRead(h, buffer, 16), 2);
    FileClose(h);
    // Removed through std::filesystem, so no File call hears of it, and the open must still fail.
    std::filesystem::remove("BM14.DAT");
    EXPECT_EQ(FileOpenRead("BM14.DAT"), -1);

    h = FileOpenReadWrite("OTHER.DAT");  // read-write opens never take the kept one
    // Written at position 0 without truncating: "zz" becomes "yz".
    EXPECT_EQ(FileWrite(h, "y", 1), 1);
    FileClose(h);
    EXPECT_EQ(Slurp("OTHER.DAT"), "yz");
}

TEST_F(FilesTest, ResetClosesTheKeptFile) {
    // Counts this process's descriptors through Linux's /proc. The iterator's own descriptor is in
    // each count alike, so differences between counts are exact.
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    Spit("A.DAT", "abc");
    const auto before = openDescriptors();
    FileClose(FileOpenRead("A.DAT"));
    EXPECT_EQ(openDescriptors(), before + 1);
    ResetMachine();
    EXPECT_EQ(openDescriptors(), before);
}

// The budget is a plain sum of bytes: 1000 - 600 - 400 = 0, then 600 and 1000 again as blocks go
// back. A refused request takes nothing, or the 400 after the failed 401 would not fit. HeapFree
// is told the size, which must match the allocation for the sum to come out.
TEST_F(PlatformTest, HeapAnswersFromItsBudget) {
    Options options;
    options.heapBytes = 1000;
    ResetMachine(options);
    EXPECT_EQ(MaxAvail(), 1000u);
    void* a = HeapAllocate(600);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MaxAvail(), 400u);
    EXPECT_EQ(HeapAllocate(401), nullptr);
    void* b = HeapAllocate(400);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MaxAvail(), 0u);
    HeapFree(a, 600);
    EXPECT_EQ(MaxAvail(), 600u);
    HeapFree(b, 400);
    EXPECT_EQ(MaxAvail(), 1000u);
}

TEST_F(PlatformTest, RandomIsRepeatableForASeed) {
    Options options;
    options.haveSeed = true;
    options.seed = 12345;
    ResetMachine(options);
    Randomize();
    uint16_t first[20];
    for (auto& r : first) {
        r = Random(100);
        EXPECT_LT(r, 100);
    }
    // With a seed given, this goes back to the start of the sequence, so the same twenty numbers
    // follow.
    Randomize();
    for (auto r : first) EXPECT_EQ(Random(100), r);
    EXPECT_EQ(Random(0), 0);
    // Every value of a small range comes up.
    bool seen[6] = {};
    // The fixed seed makes these 200 draws the same on each run, so the check cannot fail by
    // chance.
    for (int i = 0; i < 200; ++i) seen[Random(6)] = true;
    for (bool s : seen) EXPECT_TRUE(s);
}

TEST_F(PlatformTest, HaltAndRunTimeErrorEndThroughProgramExit) {
    try {
        Halt(4);
        // Reached only if Halt returns instead of throwing.
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 4);
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        RunTimeError(100);
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 100);
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Runtime error 100"), std::string::npos);
    EXPECT_NE(err.find("Runtime error 100: disk read error"), std::string::npos);
}

// ---------------------------------------------------------------- writing safely

namespace {

// Old and new have equal length but different letters, so a comparison of contents also catches a
// mixture of the two.
const std::string kOld(75, 'o');
const std::string kNew(75, 'n');

// Sorted because directory order is unspecified. A leftover temporary file would show up here as
// an extra name.
std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(FilesTest, WriteReportsWhatReachedTheFile) {
    // Under a 40-byte file-size limit: 40 of 75 bytes, then nothing at all.
    int code = bm14::test::RunInChild([] {
        // Set in the child so that the limit does not stay on the test program. The codes 10 to 13
        // tell which step failed.
        bm14::test::LimitFileSize(40);
        int h = FileCreate("BM14.CFG");
        if (h < 0) return 10;
        if (FileWrite(h, kNew.data(), 75) != 40) return 11;
        if (FileWrite(h, kNew.data(), 1) != -1) return 12;
        return FileClose(h) ? 0 : 13;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Slurp("BM14.CFG"), kNew.substr(0, 40));
}

TEST_F(FilesTest, ReplaceSwapsInTheWholeFile) {
    Spit("bm14.cfg", kOld);
    // Permissions unlike the usual 0644, so that a replacement which did not carry them over would
    // be noticed.
    ASSERT_EQ(::chmod("bm14.cfg", 0640), 0);
    EXPECT_TRUE(FileReplace("BM14.CFG", kNew.data(), 75));  // the existing name, whatever its case
    EXPECT_EQ(Entries(), std::vector<std::string>{"bm14.cfg"});
    EXPECT_EQ(Slurp("bm14.cfg"), kNew);
    EXPECT_EQ(std::filesystem::status("bm14.cfg").permissions(),
              std::filesystem::perms(0640));

    EXPECT_TRUE(FileReplace("FRESH.CFG", "x", 1));
    EXPECT_EQ(Slurp("FRESH.CFG"), "x");
    std::filesystem::create_directory("SUB.CFG");
    EXPECT_FALSE(FileReplace("SUB.CFG", "x", 1));
    EXPECT_FALSE(FileReplace("../X.CFG", "x", 1));
}

TEST_F(FilesTest, ReplaceThatCannotFinishLeavesTheOldFile) {
    Spit("BM14.CFG", kOld);
    // From no byte at all to one short of the 75 needed. Each round must leave the old file whole,
    // which is also the next round's starting point.
    for (rlim_t limit : {0, 10, 40, 74}) {
        int code = bm14::test::RunInChild([limit] {
            bm14::test::LimitFileSize(limit);
            return FileReplace("BM14.CFG", kNew.data(), 75) ? 1 : 0;
        });
        EXPECT_EQ(code, 0) << limit;
        EXPECT_EQ(Slurp("BM14.CFG"), kOld) << limit;
        EXPECT_EQ(Entries(), std::vector<std::string>{"BM14.CFG"}) << limit;  // no temporary left
    }
}

TEST_F(FilesTest, ReplaceOnAFullDiskLeavesTheOldFile) {
    // A 64 KB tmpfs in a mount namespace of the child's own: needs root.
    int code = bm14::test::RunInChild([] {
        // 77 means the set-up was not permitted and turns into a skip; 20 to 23 are real failures.
        if (::unshare(CLONE_NEWNS) != 0) return 77;
        // Made private first, so that the tmpfs mount does not spread to the parent's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        ::mkdir("disk", 0755);
        if (::mount("tmpfs", "disk", "tmpfs", 0, "size=64k") != 0) return 77;
        if (::chdir("disk") != 0) return 20;
        if (!FileReplace("BM14.CFG", kOld.data(), 75)) return 21;
        int filler = FileCreate("FILLER");
        std::string block(4096, 'f');
        // Ends at the first short or failed write, when the disk has no room for another whole
        // block.
        while (FileWrite(filler, block.data(), 4096) == 4096) {
        }
        FileClose(filler);
        if (FileReplace("BM14.CFG", kNew.data(), 75)) return 22;
        int h = FileOpenRead("BM14.CFG");
        char got[76] = {};
        // Asking for 76 would reveal a file that is too long. With exactly 75 read, the last zero
        // byte ends the string.
        if (FileRead(h, got, 76) != 75 || std::string(got) != kOld) return 23;
        return 0;
    });
    if (code == 77) GTEST_SKIP() << "no tmpfs of our own (not root)";
    EXPECT_EQ(code, 0);
}

// The file's own permission holds, even for root: a write-protected file is
// kept, and standard error says so once.
TEST_F(FilesTest, ReplaceKeepsAWriteProtectedFile) {
    Spit("BM14.CFG", kOld);
    ASSERT_EQ(::chmod("BM14.CFG", 0444), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FileReplace("BM14.CFG", kNew.data(), 75));
    EXPECT_FALSE(FileReplace("BM14.CFG", kNew.data(), 75));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vpc: not saving BM14.CFG: the file is write-protected\n");
    EXPECT_EQ(Slurp("BM14.CFG"), kOld);
    EXPECT_EQ(Entries(), std::vector<std::string>{"BM14.CFG"});
}

// Loading reads through a link; saving writes where it leads, in that
// file's own folder, and the link stays. Someone else's link is refused.
TEST_F(FilesTest, ReplaceSavesThroughTheUsersOwnLinks) {
    std::filesystem::create_directory("real");
    Spit("real/kept.cfg", kOld);
    std::filesystem::create_symlink("real/kept.cfg", "BM14.CFG");
    std::filesystem::create_symlink("../real/new.kjl", "real/link.kjl");
    std::filesystem::create_symlink("real/link.kjl", "BM14.KJL");  // two links to a file yet to be
    EXPECT_TRUE(FileReplace("BM14.CFG", kNew.data(), 75));
    EXPECT_TRUE(FileReplace("bm14.kjl", "k", 1));
    EXPECT_TRUE(std::filesystem::is_symlink("BM14.CFG"));
    EXPECT_TRUE(std::filesystem::is_symlink("BM14.KJL"));
    EXPECT_EQ(Slurp("real/kept.cfg"), kNew);
    EXPECT_EQ(Slurp("real/new.kjl"), "k");
    const std::vector<std::string> here = {"BM14.CFG", "BM14.KJL", "real"};
    EXPECT_EQ(Entries(), here);

    if (::geteuid() != 0) GTEST_SKIP() << "a link of someone else's needs root to make";
    ASSERT_EQ(::lchown("BM14.CFG", 4321, 4321), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FileReplace("BM14.CFG", kOld.data(), 75));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vpc: cannot save BM14.CFG: it is a link owned by someone else\n");
    EXPECT_TRUE(std::filesystem::is_symlink("BM14.CFG"));
    EXPECT_EQ(Slurp("real/kept.cfg"), kNew);
    EXPECT_EQ(Entries(), here);
}

// A save of a record that another run saved meanwhile: the fields this run
// changed are its own, the others as the file holds them now.
TEST_F(FilesTest, ReplaceChangedKeepsWhatAnotherRunSaved) {
    const uint8_t fields[] = {1, 2, 3};
    struct Case {
        const char* base;
        const char* ours;
        std::string now;  // the file at the save
        std::string written;
    } cases[] = {
        {"abbccc", "abbccc", "xyyzzz", "xyyzzz"},  // nothing changed here
        {"abbccc", "AbbcCc", "xyyzzz", "AyycCc"},  // a field changed here: all of it ours
        {"abbccc", "ABBccc", "aBBzzz", "ABBzzz"},  // both changed one: the later save wins
        {"abbccc", "Abbccc", "xyyzz", "Abbccc"},   // the file cut short: ours whole
        {"abbccc", "Abbccc", "xyyzzz++", "Ayyzzz"},
    };
    for (const Case& c : cases) {
        Spit("BM14.KJL", c.now);
        EXPECT_TRUE(FileReplaceChanged("BM14.KJL", c.base, c.ours, 6, fields)) << c.ours;
        EXPECT_EQ(Slurp("BM14.KJL"), c.written) << c.ours << " over " << c.now;
    }
    std::filesystem::remove("BM14.KJL");
    EXPECT_TRUE(FileReplaceChanged("BM14.KJL", "abbccc", "abbccC", 6, fields));
    EXPECT_EQ(Slurp("BM14.KJL"), "abbccC");
}
