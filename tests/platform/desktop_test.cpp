// The rules of living on a desktop that need no display: titles, the
// question's answers, the driver refusal, the start size, lingering after
// the end, the notices and the wheel.
#include "platform/desktop.h"
#include "tests/platform/platform_fixture.h"

using namespace vpc;

namespace {

using DesktopTest = PlatformTest;

TEST_F(DesktopTest, TitlesNameTheProgramAndWhatItWaitsFor) {
    EXPECT_EQ(WindowTitle("bm14", {}), "Brindlemoor 14 \u2014 graphical reader");
    EXPECT_EQ(WindowTitle("bm14b", {}), "Brindlemoor 14 \u2014 text reader");
    EXPECT_EQ(WindowTitle("vpc-demo", {}), "vpc-demo");
    TitleState asking{"I = yes, N = no", false, false};
    EXPECT_EQ(WindowTitle("bm14", asking), "Brindlemoor 14 \u2014 graphical reader \u2014 I = yes, N = no");
    TitleState grabbed{"", true, false};
    EXPECT_EQ(WindowTitle("bm14b", grabbed),
              "Brindlemoor 14 \u2014 text reader \u2014 keyboard grabbed (Ctrl+Alt+G releases)");
    TitleState ended{"I = yes, N = no", false, true};  // no question after the end
    EXPECT_EQ(WindowTitle("bm14", ended),
              "Brindlemoor 14 \u2014 graphical reader \u2014 ended: press a key or click to close");
}

TEST_F(DesktopTest, TheAnswersShowWhileTheCursorStandsBehindAPrompt) {
    testing::internal::CaptureStdout();
    const VideoState& video = TheMachine().video;
    EXPECT_EQ(QuestionAnswers(video), "");
    // bm14's question is longer than a row: it continues on the next one.
    ConsoleWrite("Ehhez a v\xA0ltozathoz 512k-s, VESA kompatibilis VGA k\xA0rtya kell. Van ilyened? ");
    EXPECT_EQ(QuestionAnswers(video), "I = yes, N = no");
    ConsoleWriteLine();
    EXPECT_EQ(QuestionAnswers(video), "");  // answered
    ConsoleWriteLine("Akkor pr\xA2\x62\xA0ld a BM14B.EXE-t!");
    EXPECT_EQ(QuestionAnswers(video), "");
    struct Case {
        const char* prompt;
        const char* answers;
    } cases[] = {
        {"  Mono vagy Sz\xA1nes m\xA2\x64? ", "M = monochrome, S = colour"},
        {"  VGA vagy nem? ", "V = VGA, N = no VGA"},
        {"  Melyiket v\xA0lasztod? ", "0\u20135 = font"},
        {"  Van ilyened?", ""},  // only the readers' own prompts
    };
    for (const Case& c : cases) {
        ConsoleWriteLine();
        ConsoleWrite(c.prompt);
        EXPECT_EQ(QuestionAnswers(video), c.answers) << c.prompt;
    }
    SetVideoMode(kMode320x200);
    EXPECT_EQ(QuestionAnswers(video), "");
    testing::internal::GetCapturedStdout();
}

TEST_F(DesktopTest, DriversThatShowNothingAreRefusedUnlessAskedFor) {
    EXPECT_TRUE(RefuseVideoDriver("offscreen", nullptr));
    EXPECT_TRUE(RefuseVideoDriver("dummy", ""));
    EXPECT_FALSE(RefuseVideoDriver("offscreen", "offscreen"));
    EXPECT_FALSE(RefuseVideoDriver("dummy", "dummy"));
    EXPECT_FALSE(RefuseVideoDriver("x11", nullptr));
    EXPECT_FALSE(RefuseVideoDriver("wayland", nullptr));
}

TEST_F(DesktopTest, TheWindowFitsTheProgramsOwnScreen) {
    int w, h;
    HomeScreenSize("bm14", false, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);  // 640x400 shown 4:3
    // On a 1920x1080 desktop: 2x, 1280x960, with room for the title bar.
    EXPECT_EQ(FittingScale(w, h, 1920, 1080 - 40), 2);
    EXPECT_EQ(FittingScale(w, h, 1280, 1024 - 40), 2);
    EXPECT_EQ(FittingScale(w, h, 3840, 2160 - 40), 4);
    EXPECT_EQ(FittingScale(w, h, 800, 500), 1);  // never below 1
    HomeScreenSize("bm14", true, w, h);
    EXPECT_EQ(h, 400);
    HomeScreenSize("bm14b", false, w, h);  // the text screen, 720x400 shown 4:3
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 540);
    HomeScreenSize("vpc-demo", true, w, h);
    EXPECT_EQ(h, 400);
}

TEST_F(DesktopTest, TheWindowStaysForLastWordsTheUserHasNotSeen) {
    Machine& m = TheMachine();
    testing::internal::CaptureStdout();
    auto say = [] { ConsoleWriteLine("Neked nincs is egered!"); };

    // Ended in the console phase with a message: stays, unless on a terminal.
    say();
    EXPECT_TRUE(ShouldLinger(m, 0, false));
    EXPECT_FALSE(ShouldLinger(m, 0, true));

    // An answered question and a message, without any graphics: stays.
    PushKeystroke('N', 49);
    ReadKey();
    EXPECT_TRUE(ShouldLinger(m, 0, false));

    // The exit screen after the graphics, dismissed with a key: closes.
    VbeSetMode(0x100);
    EXPECT_FALSE(ShouldLinger(m, 0, false));  // not in text mode
    SetVideoMode(kModeText);
    say();
    EXPECT_TRUE(ShouldLinger(m, 0, false));  // a message after the graphics
    PushKeystroke(13, 28);
    ReadKey();
    say();  // "Exiting..."
    EXPECT_FALSE(ShouldLinger(m, 0, false));
    EXPECT_TRUE(ShouldLinger(m, 203, false));  // a run-time error's words stay

    // An empty screen has nothing to show; a close or a script needs no wait.
    SetVideoMode(kModeText);
    EXPECT_FALSE(ShouldLinger(m, 0, false));
    say();
    m.closeRequested = true;
    EXPECT_FALSE(ShouldLinger(m, 0, false));
    m.closeRequested = false;
    m.options.scriptPath = "run.script";
    EXPECT_FALSE(ShouldLinger(m, 0, false));
    testing::internal::GetCapturedStdout();
}

TEST_F(DesktopTest, NoticesComeOncePerDestination) {
    Options options;
    options.programName = "bm14";
    ResetMachine(options);
    testing::internal::CaptureStderr();
    Notice("print /tmp/LPT1.TXT", "printed to /tmp/LPT1.TXT");
    Notice("print /tmp/LPT1.TXT", "printed to /tmp/LPT1.TXT");
    Notice("print lp", "printed, handed to lp");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bm14: printed to /tmp/LPT1.TXT\nbm14: printed, handed to lp\n");
    ResetMachine(options);  // a new run tells again
    testing::internal::CaptureStderr();
    Notice("print /tmp/LPT1.TXT", "printed to /tmp/LPT1.TXT");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bm14: printed to /tmp/LPT1.TXT\n");
}

// A settings file that cannot be written: the program reports nothing, the
// line on standard error gives the host's reason, once.
using SaveNoticeTest = ScratchDirTest;

TEST_F(SaveNoticeTest, AFailedSaveIsToldOnStandardError) {
    Options options;
    options.programName = "bm14";
    options.dataDirectory = "gone";  // removed while the program ran
    ResetMachine(options);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FileReplace("BM14.CFG", "x", 1));
    EXPECT_FALSE(FileReplace("BM14.CFG", "x", 1));
    std::filesystem::create_directories("gone/BM14.KJL");
    EXPECT_FALSE(FileReplace("BM14.KJL", "x", 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bm14: cannot save BM14.CFG: No such file or directory\n"
              "bm14: cannot save BM14.KJL: Is a directory\n");
}

TEST_F(DesktopTest, WheelNotchesScrollThreeLinesEach) {
    HostWheel(1);
    HostWheel(-2);
    std::vector<int> scans;
    while (KeyPressed()) {
        EXPECT_EQ(ReadKey(), 0);
        scans.push_back(ReadKey());
    }
    EXPECT_EQ(scans, (std::vector<int>{72, 72, 72, 80, 80, 80, 80, 80, 80}));
    HostWheel(-10);  // more than the buffer holds: the rest is dropped
    EXPECT_EQ(KeyBufferCount(), KeyboardState::kCapacity);
}

}  // namespace
