#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/platform/platform_fixture.h"
#include "tests/support/child.h"

using namespace vpc;

namespace {

class PrinterTest : public ScratchDirTest {
protected:
    void UsePrinter(const std::string& destination) {
        Options options;
        options.printer = destination;
        ResetMachine(options);
    }
    // A stand-in spooler named lp, first on PATH while the test runs.
    void StandInLp(const std::string& body) {
        Spit("lp", "#!/bin/sh\nPATH=/usr/bin:/bin\nexec >/dev/null 2>&1\necho $$ >> spoolers\n" + body + "\n");
        ::chmod("lp", 0755);
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (!oldPath_.empty()) ::setenv("PATH", oldPath_.c_str(), 1);
        // Stand-ins that would outlive the test.
        std::istringstream pids(Slurp("spoolers"));
        for (int pid; pids >> pid;) ::kill(pid, SIGKILL);
        ScratchDirTest::TearDown();
    }
    // Polls the printer (as the program's poll points do) until `done`, for
    // up to ten seconds of real time.
    static bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            PrinterPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    std::string oldPath_;
};

// Runs `body` in a child that a blocked printer cannot keep: 0 when it
// finished within ten seconds.
int Unblocked(const std::function<int()>& body) {
    return bm14::test::RunInChild([&] {
        ::alarm(10);
        return body();
    });
}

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
    StandInLp("n=$(ls job* 2>/dev/null | wc -l)\ncat > tmp$$ && mv tmp$$ job$n");
    UsePrinter("lp");
    EXPECT_TRUE(PrinterWriteLine("one \x93"));
    EXPECT_TRUE(PrinterWriteLine("two"));
    PrinterEndJob();
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists("job0"); }));
    EXPECT_TRUE(PrinterWriteLine("three"));
    PrinterEndJob();
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists("job1"); }));
    EXPECT_EQ(Slurp("job0"), "one ő\r\ntwo\r\n");
    EXPECT_EQ(Slurp("job1"), "three\r\n");
}

TEST_F(PrinterTest, ASpoolerThatStallsNeverHoldsTheProgram) {
    // It takes its job after a while, or never.
    StandInLp("if [ -e slow ]; then sleep 2; cat > tmp$$ && mv tmp$$ job; else exec sleep 1000; fi");
    UsePrinter("lp");
    Spit("slow", "");
    std::string job;
    for (int i = 0; i < 100; ++i) job += "a line of the article\r\n";
    int code = Unblocked([] {
        for (int i = 0; i < 100; ++i) {
            if (!PrinterWriteLine("a line of the article")) return 1;
        }
        PrinterEndJob();
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists("job"); }));
    EXPECT_EQ(Slurp("job"), job) << "handed over whole";

    std::filesystem::remove("slow");
    code = Unblocked([] {
        // Several jobs, each more than the pipe holds: the lines fail at some
        // point (not ready), none waits.
        for (int job = 0; job < 10; ++job) {
            bool failed = false;
            for (int i = 0; i < 20000 && !failed; ++i) failed = !PrinterWriteLine(std::string(79, 'x'));
            if (!failed) return 2;
            PrinterEndJob();
        }
        PrinterFinish(0.1);
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(PrinterTest, FifoNobodyReadsIsNotReady) {
    ASSERT_EQ(::mkfifo("LPT1.TXT", 0644), 0);
    UsePrinter(Options{}.printer);
    EXPECT_EQ(Unblocked([] { return PrinterWriteLine("x") ? 1 : 0; }), 0);
}

TEST_F(PrinterTest, LpMissingFailsTheFirstLine) {
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir_.c_str(), 1);  // no lp here
    UsePrinter("lp");
    EXPECT_FALSE(PrinterWriteLine("x"));
}

// The program says nothing on screen; standard error tells once per run and
// destination where the printout went, or why it did not.
TEST_F(PrinterTest, StandardErrorTellsOncePerDestination) {
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        std::string destination;
        std::string said;
    } cases[] = {
        {Options{}.printer, "vpc: printed to " + here + "/LPT1.TXT\n"},
        {"raw:OUT.PRN", "vpc: printed to " + here + "/OUT.PRN\n"},
        {"NO/SUCH.TXT", "vpc: cannot print to " + here + "/NO/SUCH.TXT: No such file or directory\n"},
        {"lp", "vpc: printer lp not found\n"},  // PATH without lp
    };
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir_.c_str(), 1);
    for (const Case& c : cases) {
        UsePrinter(c.destination);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) PrinterWriteLine("a line");
        PrinterEndJob();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.destination;
    }

    StandInLp("cat > /dev/null");
    UsePrinter("lp");
    testing::internal::CaptureStderr();
    for (int job = 0; job < 2; ++job) {
        EXPECT_TRUE(PrinterWriteLine("a line"));
        PrinterEndJob();
        PrinterFinish(2.0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vpc: printed, handed to lp\n");
    // The jobs sit in the pipes; the stand-ins may not have started yet.
    EXPECT_TRUE(PumpUntil([&] {
        std::istringstream pids(Slurp("spoolers"));
        int n = 0;
        for (int pid; pids >> pid;) ++n;
        return n == 2;
    }));

    Options headless;
    headless.headless = true;  // a script's run keeps standard error for errors
    ResetMachine(headless);
    testing::internal::CaptureStderr();
    PrinterWriteLine("a line");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A FIFO whose reader went away: the line fails (the program ignores
// SIGPIPE from its start), and standard error says so once.
TEST_F(PrinterTest, ABrokenPipeIsAFailedPrintSaidOnce) {
    ASSERT_EQ(::mkfifo("PRN.FIFO", 0600), 0);
    const int code = Unblocked([this] {
        ::signal(SIGPIPE, SIG_IGN);
        UsePrinter("PRN.FIFO");
        const int reader = ::open("PRN.FIFO", O_RDONLY | O_NONBLOCK);
        testing::internal::CaptureStderr();
        if (!PrinterWriteLine("one")) return 10;
        ::close(reader);
        if (PrinterWriteLine("two") || PrinterWriteLine("three")) return 11;
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string here = std::filesystem::current_path().string();
        return said == "vpc: printed to " + here + "/PRN.FIFO\n"
                       "vpc: cannot print to " + here + "/PRN.FIFO: Broken pipe\n" ? 0 : 12;
    });
    EXPECT_EQ(code, 0);
}

// A terminal as the printer shows an article's control bytes as the terminal
// screen does, as code page glyphs: a hostile article cannot send the
// terminal sequences (here: one that sets its title).
TEST_F(PrinterTest, ATerminalGetsNoControlBytes) {
    for (const char* prefix : {"", "raw:"}) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        termios raw{};
        const std::string slave = ::ptsname(master);
        {
            const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
            ASSERT_GE(fd, 0);
            ::tcgetattr(fd, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(fd, TCSANOW, &raw);
            ::close(fd);  // the master keeps the terminal; the printer opens it anew
        }
        UsePrinter(prefix + slave);
        static const char kHostile[] = "\x1b]0;owned\x07 \x01\x93\x7f\x00z";
        EXPECT_TRUE(PrinterWriteLine(std::string_view(kHostile, sizeof kHostile - 1)));
        PrinterEndJob();
        PrinterCloseLeftovers(TheMachine().printer);
        std::string got;
        char buffer[256];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
            got.append(buffer, size_t(n));
            if (got.find('\n') != std::string::npos) break;
        }
        ::close(master);
        EXPECT_EQ(got, "←]0;owned• ☺ő⌂ z\r\n") << prefix;
    }
}

// A spooler that ends before it has read its whole job: the pipe to it is
// broken, the line fails, and standard error says so once.
TEST_F(PrinterTest, ASpoolerThatEndsUnreadIsAFailedPrintSaidOnce) {
    StandInLp("read -r line; exit 0");  // the first line, then no more
    const int code = Unblocked([this] {
        ::signal(SIGPIPE, SIG_IGN);
        UsePrinter("lp");
        testing::internal::CaptureStderr();
        if (!PrinterWriteLine("one")) return 10;  // into the pipe, before the spooler has ended
        siginfo_t info{};
        if (::waitid(P_PID, id_t(TheMachine().printer.lpProcess), &info, WEXITED | WNOWAIT) != 0) return 11;
        if (PrinterWriteLine("two") || PrinterWriteLine("three")) return 12;
        PrinterEndJob();
        const std::string said = testing::internal::GetCapturedStderr();
        return said == "vpc: printed, handed to lp\nvpc: lp ended before it took the whole print job\n" ? 0 : 13;
    });
    EXPECT_EQ(code, 0);
}
