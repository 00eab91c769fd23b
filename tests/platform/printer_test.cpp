#include <sys/stat.h>

#include "tests/platform/platform_fixture.h"

using namespace vpc;

namespace {

class PrinterTest : public ScratchDirTest {
protected:
    void UsePrinter(const std::string& destination) {
        Options options;
        options.printer = destination;
        ResetMachine(options);
    }
};

}  // namespace

TEST_F(PrinterTest, DefaultFileIsAppendedAsUtf8WithCrLf) {
    Spit("LPT1.TXT", "old\r\n");
    UsePrinter(Options{}.printer);
    EXPECT_TRUE(PrinterWriteLine("Gy\x94ny\x94r\x96"));
    EXPECT_TRUE(PrinterWriteLine(""));
    PrinterEndJob();
    EXPECT_EQ(Slurp("LPT1.TXT"), "old\r\nGyönyörű\r\n\r\n");
}

TEST_F(PrinterTest, RawFileGetsTheBytes) {
    UsePrinter("raw:OUT.PRN");
    EXPECT_TRUE(PrinterWriteLine("\x93\x96"));
    PrinterEndJob();
    EXPECT_EQ(Slurp("OUT.PRN"), "\x93\x96\r\n");
}

TEST_F(PrinterTest, NoneFailsTheFirstLine) {
    UsePrinter("none");
    EXPECT_FALSE(PrinterWriteLine("x"));
}

TEST_F(PrinterTest, UnwritableFileFails) {
    UsePrinter("NO/SUCH/DIR.TXT");
    EXPECT_FALSE(PrinterWriteLine("x"));
}

TEST_F(PrinterTest, LpGetsOneJobPerEndJob) {
    // A stand-in spooler on PATH that stores each job it is handed.
    Spit("lp", "#!/bin/sh\nPATH=/usr/bin:/bin\nn=$(ls job* 2>/dev/null | wc -l)\ncat > job$n\n");
    ::chmod("lp", 0755);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir_.c_str(), 1);
    UsePrinter("lp");
    EXPECT_TRUE(PrinterWriteLine("one \x93"));
    EXPECT_TRUE(PrinterWriteLine("two"));
    PrinterEndJob();
    EXPECT_TRUE(PrinterWriteLine("three"));
    PrinterEndJob();
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(Slurp("job0"), "one ő\r\ntwo\r\n");
    EXPECT_EQ(Slurp("job1"), "three\r\n");
}

TEST_F(PrinterTest, LpMissingFailsTheFirstLine) {
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir_.c_str(), 1);  // no lp here
    UsePrinter("lp");
    EXPECT_FALSE(PrinterWriteLine("x"));
    ::setenv("PATH", oldPath.c_str(), 1);
}
