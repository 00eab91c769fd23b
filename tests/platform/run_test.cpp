// Whole runs through Run: options, backends, scripts, the headless clock.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <vector>

#include "platform/backend.h"
#include "tests/platform/platform_fixture.h"
#include "platform/script.h"
#include "platform/version.h"
#include "tests/support/child.h"

using namespace vpc;

namespace {

// The test programs report through these three globals, and RunWith resets them at the start of
// each run. A case therefore reads the results of the latest run only and must copy what it wants
// to keep.
std::vector<std::string> seenArgs;
std::string log;
bool ran = false;

void Note(const std::string& line) { log += line + "\n"; }

// Runs the program as main would be run and returns the exit code of Run. Standard output is
// captured and dropped, while standard error is left alone, so a case that checks a message must
// start its own capture first.
int RunWith(std::vector<std::string> args, ProgramMain program) {
    seenArgs.clear();
    log.clear();
    ran = false;
    // The name goes in before the pointers below are taken: an insertion at the front moves the
    // strings, and pointers into them would be left dangling.
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // argv ends with a null pointer as in main, but the count handed to Run leaves it out.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    int code = Run(int(args.size()), argv.data(), program);
    testing::internal::GetCapturedStdout();
    return code;
}

// Records the arguments and the settings that reached the program. Its exit code 7 differs from
// the 2 of a refused command line and the 0 of --help, so the code alone tells whether it was
// entered.
int Arguments(int argc, char** argv) {
    ran = true;
    for (int i = 1; i < argc; ++i) seenArgs.push_back(argv[i]);
    const Machine& m = TheMachine();
    Note("mouse " + std::to_string(MouseResetDriver()) + " heap " + std::to_string(MaxAvail()) +
         " seed " + std::to_string(m.options.seed) + " printer " + m.options.printer);
    return 7;
}

// Reads keys until the close request; ends with code 11.
int KeyReader(int, char**) {
    // The loop has no exit of its own; the CloseRequest thrown out of ReadKey ends it. An extended
    // key takes two passes, so F1 is logged as key 0 and then key 59.
    ran = true;
    try {
        for (;;) {
            uint8_t k = ReadKey();
            Note("key " + std::to_string(k) + " at " + std::to_string(CurrentBackend()->Now()));
        }
    } catch (const CloseRequest&) {
        Note("closed at " + std::to_string(CurrentBackend()->Now()));
        EXPECT_TRUE(Closing());
        EXPECT_EQ(ReadKey(), 27);  // no more blocking
        WaitVerticalRetrace();
        KeyPressed();  // no second throw
    }
    return 11;
}

// A polling loop like the readers' screens: keys, mouse, retrace.
int Poller(int, char**) {
    // Does not catch CloseRequest, so the exception leaves the endless loop through Run, which
    // turns it into exit code 0. The log holds keys with their tick and mouse changes with their
    // frame, which makes a shift in timing show up as a different text.
    ran = true;
    MouseResetDriver();
    MouseShowCursor();
    Randomize();
    Note("random " + std::to_string(Random(1000)));
    uint16_t lastButtons = 0, lastX = 0, lastY = 0;
    for (int pass = 0;; ++pass) {
        if (KeyPressed()) Note("key " + std::to_string(ReadKey()) + " tick " + std::to_string(Ticks()));
        uint16_t b, x, y;
        MouseGetState(b, x, y);
        // Logs changes only. The last values start at zero, so a pointer resting at 0,0 with no
        // button down is not logged at first.
        if (b != lastButtons || x != lastX || y != lastY) {
            Note("mouse " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
                 " frame " + std::to_string(TheMachine().frameCount));
            lastButtons = b, lastX = x, lastY = y;
        }
        // Waits on passes 0, 7, 14 and so on; the passes between move the clock by their polls
        // alone, so input is met at different points within a frame.
        if (pass % 7 == 0) WaitVerticalRetrace();
    }
}

// Ignores the close request and keeps polling.
int Stubborn(int, char**) {
    // The catch sits inside the loop, so the request is swallowed and polling goes on. There is no
    // way out of this function, and the run ends only through the timeout.
    ran = true;
    for (;;) {
        try {
            KeyPressed();
        } catch (const CloseRequest&) {
        }
    }
}

// Ignores the close request and only waits for the retrace or a delay.
int StubbornWaiter(int, char**) {
    ran = true;
    try {
        for (;;) KeyPressed();
    } catch (const CloseRequest&) {
    }
    // The request was used up above, and nothing here polls the keyboard. The timeout must
    // therefore be noticed from within the waits themselves.
    for (;;) {
        WaitVerticalRetrace();
        Delay(10);
    }
}

int Nothing(int, char**) {
    // The return value 1 is a marker: a run that ends with 0 shows that the exception left
    // KeyPressed before the return was reached.
    ran = true;
    KeyPressed();  // the close request of an empty script arrives here
    return 1;
}

// The cases use bare file names such as s.txt, relying on the fixture for a scratch current
// directory.
class RunTest : public ScratchDirTest {};

}  // namespace

TEST_F(RunTest, PlatformOptionsAreRemovedAndApplied) {
    // Values are given both as a separate word and after an equals sign. Once M has been met, the
    // unknown --not-ours is passed on, whereas --bogus in front is refused in the next case.
    EXPECT_EQ(RunWith({"--headless", "--no-mouse", "--heap", "5000", "--seed=9", "--printer",
                       "none", "M", "--not-ours", "2"},
                      Arguments),
              7);
    EXPECT_EQ(seenArgs, (std::vector<std::string>{"M", "--not-ours", "2"}));
    EXPECT_EQ(log, "mouse 0 heap 5000 seed 9 printer none\n");

    // The double dash is itself removed, and what follows reaches the program even though it looks
    // like an option.
    EXPECT_EQ(RunWith({"--headless", "--", "--x"}, Arguments), 7);
    EXPECT_EQ(seenArgs, (std::vector<std::string>{"--x"}));
}

TEST_F(RunTest, BadOptionsStopBeforeTheProgram) {
    testing::internal::CaptureStderr();
    // One entry for each way to be refused: unknown name, missing value, not a number, below the
    // range, a value for a switch that takes none, an empty printer target, an unreadable script
    // and a single-dash word.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--bogus"},
             {"--seed"},
             {"--seed", "x"},
             {"--heap", "-1"},
             {"--scale", "0"},
             {"--timeout", "soon"},
             {"--headless=yes"},
             {"--printer", "raw:"},
             {"--headless", "--script", "MISSING.TXT"},
             {"-x"},
         }) {
        EXPECT_EQ(RunWith(args, Arguments), 2) << args[0];
        EXPECT_FALSE(ran) << args[0];
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unknown option --bogus"), std::string::npos);

    testing::internal::CaptureStdout();
    std::vector<std::string> help = {"prog", "--help"};
    std::vector<char*> argv = {help[0].data(), help[1].data(), nullptr};
    // Calls Run directly because RunWith throws the printed text away. The check of ran below
    // relies on the reset made by the last RunWith in the loop above.
    EXPECT_EQ(vpc::Run(2, argv.data(), Arguments), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ran);
    for (const char* option : {"--headless", "--script", "--seed", "--heap", "--printer", "--no-mouse",
                               "--no-vesa", "--fullscreen", "--scale", "--square-pixels",
                               "--timeout"}) {
        EXPECT_NE(out.find(option), std::string::npos) << option;
    }
}

TEST_F(RunTest, ProgramsTellWhatTheyAreAndRefuseStrayArguments) {
    ProgramInfo info;
    info.name = "prog";
    info.summary = "A test program.";
    info.keys = "  Esc   leave\n";
    // Like RunWith, but hands back the printed text and passes info. It holds info by reference,
    // so the changes made to it between the calls take effect in the next run.
    auto run = [&](std::vector<std::string> args, std::string& out) {
        args.insert(args.begin(), "/some/where/prog");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ran = false;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int code = vpc::Run(int(args.size()), argv.data(), Arguments, info);
        // Both streams are joined, so comparing the whole text also shows that nothing was printed
        // on the other one.
        out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        return code;
    };
    std::string out;
    for (const char* help : {"-h", "--help"}) {
        EXPECT_EQ(run({help}, out), 0);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for a prefix.
        EXPECT_EQ(out.rfind("Usage: prog [OPTION]...\nA test program.\n", 0), 0u) << out;
        EXPECT_NE(out.find("\nKeys:\n  Esc   leave\n"), std::string::npos) << out;
        EXPECT_NE(out.find("  -V, --version "), std::string::npos) << out;
        EXPECT_EQ(out.find("--data-dir"), std::string::npos) << "only for a program with an archive";
    }
    info.archive = "TEST.DAT";
    EXPECT_EQ(run({"--help"}, out), 0);
    EXPECT_NE(out.find("--data-dir DIR"), std::string::npos) << out;
    EXPECT_NE(out.find("\nFiles:\n"), std::string::npos) << out;
    for (const std::string& line : [&] {
             std::vector<std::string> lines;
             std::istringstream in(out);
             for (std::string l; std::getline(in, l);) lines.push_back(l);
             return lines;
         }()) {
        // 79 characters leave the last column of an 80-column terminal free.
        EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_EQ(run({"--version"}, out), 0);
    EXPECT_EQ(out.rfind("prog " + std::string(kVersion) + "\n", 0), 0u) << out;
    info.package = "Progs";  // what it is part of
    for (const char* version : {"-V", "--version"}) {
        EXPECT_EQ(run({version}, out), 0);
        EXPECT_EQ(out.rfind("prog (Progs) " + std::string(kVersion) + "\n", 0), 0u) << out;
    }
    // With info.parameters unset, a word that is not an option is an error, and the program is not
    // entered.
    EXPECT_EQ(run({"--headless", "stray"}, out), 2);
    EXPECT_EQ(out, "prog: unexpected argument stray (--help lists the options)\n");
    EXPECT_FALSE(ran);
    info.parameters = "[M|S]";  // a program with parameters of its own takes them as they come
    info.archive = nullptr;
    // With parameters set, even -x is handed over, although the same word is refused when no
    // ProgramInfo is given.
    EXPECT_EQ(run({"--headless", "m", "-x"}, out), 7);
    EXPECT_EQ(seenArgs, (std::vector<std::string>{"m", "-x"}));
}

TEST_F(RunTest, ScriptErrorStopsTheRunWithItsLine) {
    Spit("bad.txt", "key a\nwait x\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunWith({"--headless", "--script", "bad.txt"}, Arguments), 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ran);
    EXPECT_NE(err.find("bad.txt:2:"), std::string::npos) << err;
}

TEST_F(RunTest, ReadKeyJumpsToTheNextScriptedKey) {
    Spit("s.txt", "wait 700\nkey a F1\n");
    EXPECT_EQ(RunWith({"--headless", "--script", "s.txt"}, KeyReader), 11);
    // The script starts at the first poll (one poll step in); 700 frames are 10
    // virtual seconds; the next key follows a frame later.
    const uint64_t step = kNanosecondsPerSecond / 70 / 20;
    // In numbers: a step is 1000000000 / 70 / 20 = 714285 ns, so the first key arrives at
    // 10000714285 ns.
    const uint64_t t = step + 10 * kNanosecondsPerSecond;
    const uint64_t frame = FrameStart(1);
    // The second byte of F1 costs one poll step more than the first, and the close request follows
    // one frame after the F1 key was due.
    EXPECT_EQ(log, "key 97 at " + std::to_string(t) + "\nkey 0 at " + std::to_string(t + frame) +
                       "\nkey 59 at " + std::to_string(t + frame + step) + "\nclosed at " +
                       std::to_string(t + 2 * frame) + "\n");
}

TEST_F(RunTest, UnhandledCloseRequestEndsWithZero) {
    EXPECT_EQ(RunWith({"--headless"}, Nothing), 0);
    EXPECT_TRUE(ran);
}

TEST_F(RunTest, TimeoutAfterTheScriptEndsWithThree) {
    // The script is over after 10 frames, and the close request is then ignored. What remains is
    // the limit of 2 seconds, counted on the virtual clock.
    Spit("s.txt", "wait 10\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunWith({"--headless", "--script", "s.txt", "--timeout", "2"}, Stubborn), 3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("2 virtual seconds"), std::string::npos) << err;

    // Waits after the close request return at once but still let the
    // virtual clock run out.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunWith({"--headless", "--script", "s.txt", "--timeout", "2"}, StubbornWaiter), 3);
    testing::internal::GetCapturedStderr();
}

TEST_F(RunTest, HeadlessRunsAreDeterministic) {
    Spit("s.txt",
         "wait 3\n"
         "cell 10 5\n"
         "click left\n"
         "key x Alt+F2\n"
         "move 0 399\n"
         "down right\nwait 5\nup right\n"
         "text \"ok\"\n"
         "dump screen.dmp\n"
         "shot screen.png\n"
         "wait 20\n");
    // No --seed: the random generator takes the virtual clock, so it repeats too.
    ASSERT_EQ(RunWith({"--headless", "--script", "s.txt"}, Poller), 0);
    // Log and files are copied now, since the second run clears the log and writes to the same
    // file names.
    std::string first = log;
    std::string dump = Slurp("screen.dmp");
    std::string png = Slurp("screen.png");
    ASSERT_EQ(RunWith({"--headless", "--script", "s.txt"}, Poller), 0);
    EXPECT_EQ(log, first);
    EXPECT_EQ(Slurp("screen.dmp"), dump);
    EXPECT_EQ(Slurp("screen.png"), png);

    // Script cells count from 1 and the pointer lands in the middle of an 8x8 cell: (10 - 1) * 8 +
    // 4 = 76 and (5 - 1) * 8 + 4 = 36.
    EXPECT_NE(first.find("mouse 1 76,36"), std::string::npos) << first;  // cell (10, 5)
    EXPECT_NE(first.find("mouse 0 76,36"), std::string::npos) << first;  // released
    EXPECT_NE(first.find("key 120"), std::string::npos);
    EXPECT_NE(first.find("key 0"), std::string::npos);
    // Alt+F2 arrives as 0 followed by 105.
    EXPECT_NE(first.find("key 105"), std::string::npos);
    // The script moves in screen lines, the mouse reports on a 200-line grid: 399 / 2 = 199. The
    // right button is bit 1, hence 2.
    EXPECT_NE(first.find("mouse 2 0,199"), std::string::npos) << first;
    EXPECT_NE(first.find("key 111"), std::string::npos);
    EXPECT_EQ(dump.substr(0, 8), "VPCDUMP1");
    // The first byte of a PNG signature is not a letter, so the name starts at offset 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(RunTest, HeadlessClockSteps) {
    // Static, so that the lambda can write to it without a capture.
    static uint64_t times[4];
    auto program = [](int, char**) -> int {
        Backend* b = CurrentBackend();
        uint64_t start = b->Now();
        WaitVerticalRetrace();
        times[0] = b->Now();
        WaitVerticalRetrace();
        times[1] = b->Now();
        KeyPressed();
        // The first two entries are points in time; this one and the next are durations, each with
        // the earlier time taken off.
        times[2] = b->Now() - times[1];
        Delay(1000);
        times[3] = b->Now() - times[1] - times[2];
        return start == 0 ? 0 : 1;
    };
    // The script must outlast the program, or a close request would cut the measurement short:
    // 1000 frames are about 14 seconds, and the program uses little more than one.
    Spit("s.txt", "wait 1000\n");
    EXPECT_EQ(RunWith({"--headless", "--script", "s.txt"}, program), 0);
    EXPECT_EQ(times[0], FrameStart(1));
    EXPECT_EQ(times[1], FrameStart(2));
    EXPECT_EQ(times[2], kNanosecondsPerSecond / 70 / 20);  // a poll: a twentieth of a frame
    EXPECT_EQ(times[3], kNanosecondsPerSecond);
}

namespace {

// Prints a line to a FIFO whose reader has gone, then saves a file beyond
// the size limit: both fail, neither ends the program.
int PrintsAndSavesPastTheirLimits(int, char**) {
    // A reader opened without blocking does not wait for a writer, and its presence lets the first
    // line go through. Codes 20, 21 and 22 tell which step went wrong.
    const int reader = ::open("PRN.FIFO", O_RDONLY | O_NONBLOCK);
    if (reader < 0 || !PrinterWriteLine("one")) return 20;
    ::close(reader);
    // With the last reader closed, a write to the FIFO raises SIGPIPE, whose default action ends
    // the process.
    if (PrinterWriteLine("two")) return 21;
    // 1000 bytes exceed the limit of 100 set by the test below, so the write runs into SIGXFSZ.
    const std::string big(1000, 'x');
    if (FileReplace("BIG.CFG", big.data(), int32_t(big.size()))) return 22;
    return 5;
}

}  // namespace

TEST_F(RunTest, ABrokenPrinterPipeAndAFileSizeLimitFailTheOperationOnly) {
    ASSERT_EQ(::mkfifo("PRN.FIFO", 0600), 0);
    // Limits and signal actions belong to the whole process, and a lowered hard limit cannot be
    // raised again without privilege. A child keeps them away from the other tests.
    const int code = bm14::test::RunInChild([] {
        rlimit limit{100, 100};  // what `ulimit -f` leaves: the signal as it was inherited
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        return RunWith({"--headless", "--printer", "PRN.FIFO"}, PrintsAndSavesPastTheirLimits);
    });
    EXPECT_EQ(code, 5) << "128 + 13 is SIGPIPE, 128 + 25 SIGXFSZ";
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(".")) entries.push_back(e.path().filename());
    // BIG.CFG must be missing too: the failed save leaves neither a partial target nor a temporary
    // file.
    EXPECT_EQ(entries, (std::vector<std::string>{"PRN.FIFO"})) << "no temporary file left";
}

// Names from the command line reach the terminal with their control bytes
// shown, not sent: a script or option named with an escape sequence.
TEST_F(RunTest, NamesAreEchoedWithTheirControlBytesShown) {
    // Holds an escape, a bell, the control character U+009B as two UTF-8 bytes, and a byte that is
    // not valid UTF-8. Control characters are shown by code point, the stray byte as hexadecimal.
    const std::string hostile = "x\x1b]0;owned\x07\xc2\x9b\xff";
    const std::string shown = "xU+001B]0;ownedU+0007U+009B\\xFF";
    Spit(hostile, "wait x\n");
    const struct {
        std::vector<std::string> args;
        std::string said;  // how it starts
    } cases[] = {
        {{"--headless", "--script", "no" + hostile}, "prog: cannot read the script no" + shown + "\n"},
        {{"--headless", "--script", hostile}, shown + ":1: "},
        {{"--" + hostile}, "prog: unknown option --" + shown + " (--help lists the options)\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunWith(c.args, Arguments), 2);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.said, 0), 0u) << err;
    }
}
