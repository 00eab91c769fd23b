// The rules of living on a desktop that need no display: titles, the
// waiting question's answers, the driver refusal, the start size, lingering after
// the end, the notices and the wheel.
#include "platform/desktop.h"
#include "tests/platform/platform_fixture.h"

using namespace vpc;

namespace {

using DesktopTest = PlatformTest;

// What a program says of itself, as a reader's main.cpp fills it in.
ProgramInfo Asker() {
    ProgramInfo info;
    info.name = "asker";
    info.title = "Asker \u2014 the questioning program";
    info.homeMode = 0x100;
    info.questions[0] = "Y = yes, N = no";
    info.questions[2] = "0\u20133 = level";
    info.dataFolder = "askers";
    return info;
}

TEST_F(DesktopTest, TitlesNameTheProgramAndWhatItWaitsFor) {
    const ProgramInfo info = Asker();
    Options options;
    options.programName = "ASKER";  // under any file name
    options.program = &info;
    const std::string title = ProgramTitle(options);
    EXPECT_EQ(title, "Asker \u2014 the questioning program");
    EXPECT_EQ(WindowClass(options), "askers");
    EXPECT_EQ(WindowTitle(title, {}), title);
    TitleState asking{"Y = yes, N = no", false, false};
    EXPECT_EQ(WindowTitle(title, asking), title + " \u2014 Y = yes, N = no");
    TitleState grabbed{"", true, false};
    EXPECT_EQ(WindowTitle(title, grabbed), title + " \u2014 keyboard grabbed (Ctrl+Alt+G releases)");
    TitleState ended{"Y = yes, N = no", false, true};  // no question after the end
    EXPECT_EQ(WindowTitle(title, ended), title + " \u2014 ended: press a key or click to close");

    // A program that says nothing of itself goes by its file name.
    options.program = nullptr;
    options.programName = "vpc-demo";
    EXPECT_EQ(ProgramTitle(options), "vpc-demo");
    EXPECT_EQ(WindowClass(options), "vpc-demo");
    options.programName = "";
    EXPECT_EQ(ProgramTitle(options), "Virtual PC");
}

// Answers keys as a user would, noting the question the title would show
// at each wait.
class AnsweringBackend final : public Backend {
public:
    explicit AnsweringBackend(std::vector<std::pair<uint8_t, uint8_t>> keys) : keys_(std::move(keys)) {}
    void Poll(PollKind kind) override {
        if (kind != PollKind::KeyWait) return;
        shown.push_back(TheMachine().desktop.question);
        if (next_ < keys_.size()) {
            PushKeystroke(keys_[next_].first, keys_[next_].second);
            ++next_;
        } else {
            TheMachine().closeRequested = true;
        }
    }
    void WaitRetrace() override {}
    void Delay(uint32_t) override {}
    uint64_t Now() const override { return 0; }
    std::vector<std::string> shown;

private:
    std::vector<std::pair<uint8_t, uint8_t>> keys_;
    size_t next_ = 0;
};

TEST_F(DesktopTest, TheAnswersShowWhileAQuestionWaits) {
    const ProgramInfo info = Asker();
    Options options;
    options.program = &info;
    ResetMachine(options);
    // A wrong letter, an extended key (F1: 0, then its scan code), the answer.
    AnsweringBackend user({{'x', 45}, {0, 59}, {'N', 49}});
    SetCurrentBackend(&user);
    EXPECT_EQ(AskQuestion(1, "YyNn"), 'N');
    EXPECT_EQ(user.shown, (std::vector<std::string>{"Y = yes, N = no", "Y = yes, N = no", "Y = yes, N = no"}));
    EXPECT_EQ(TheMachine().desktop.question, "");  // answered

    // A key already waiting answers before the title could show anything; a
    // question without answers in the program's record shows none.
    user.shown.clear();
    PushKeystroke('2', 3);
    EXPECT_EQ(AskQuestion(3, "0123"), '2');
    EXPECT_TRUE(user.shown.empty());
    AnsweringBackend other({{'1', 2}});
    SetCurrentBackend(&other);
    EXPECT_EQ(AskQuestion(2, "0123"), '1');
    EXPECT_EQ(other.shown, (std::vector<std::string>{""}));

    // A close request during the wait ends the question as well.
    AnsweringBackend gone({});
    SetCurrentBackend(&gone);
    EXPECT_THROW(AskQuestion(3, "0123"), CloseRequest);
    EXPECT_EQ(gone.shown, (std::vector<std::string>{"0\u20133 = level"}));
    EXPECT_EQ(TheMachine().desktop.question, "");
    SetCurrentBackend(nullptr);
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
    ProgramInfo info = Asker();  // at home in 640x400
    Options options;
    options.program = &info;
    int w, h;
    HomeScreenSize(options, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);  // 640x400 shown 4:3
    // On a 1920x1080 desktop: 2x, 1280x960, with room for the title bar.
    EXPECT_EQ(FittingScale(w, h, 1920, 1080 - 40), 2);
    EXPECT_EQ(FittingScale(w, h, 1280, 1024 - 40), 2);
    EXPECT_EQ(FittingScale(w, h, 3840, 2160 - 40), 4);
    EXPECT_EQ(FittingScale(w, h, 800, 500), 1);  // never below 1
    options.squarePixels = true;
    HomeScreenSize(options, w, h);
    EXPECT_EQ(h, 400);
    options.squarePixels = false;
    info.homeMode = kModeText;  // the text screen, 720x400 shown 4:3
    HomeScreenSize(options, w, h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 540);
    options.program = nullptr;  // a program that names no screen: the text screen
    options.squarePixels = true;
    HomeScreenSize(options, w, h);
    EXPECT_EQ(w, 720);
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
    std::vector<int> scans;
    auto readAll = [&] {
        while (KeyPressed()) {
            EXPECT_EQ(ReadKey(), 0);
            scans.push_back(ReadKey());
        }
    };
    HostWheel(1);
    readAll();
    HostWheel(-2);
    readAll();
    EXPECT_EQ(scans, (std::vector<int>{72, 72, 72, 80, 80, 80, 80, 80, 80}));
    // They come one at a time, each once the buffer is empty: a program that
    // drops all but the last waiting keystroke still reads them all.
    HostWheel(-1);
    EXPECT_EQ(KeyBufferCount(), 1);
    PushKeystroke(0, 0x48);  // typed meanwhile: before the wheel's next
    int drained = 0;
    while (KeyBufferCount() > 1) ReadKey(), ReadKey(), ++drained;
    EXPECT_EQ(drained, 1);
    scans.clear();
    readAll();
    EXPECT_EQ(scans, (std::vector<int>{72, 80, 80}));
    // A turn the other way drops the rest; a fast spin keeps ten notches' worth.
    HostWheel(1);  // its first keystroke is in the buffer at once
    HostWheel(-20);
    scans.clear();
    readAll();
    ASSERT_EQ(scans.size(), size_t(1 + kMostPendingNotches * kKeysPerNotch));
    EXPECT_EQ(scans[0], 72);
    EXPECT_EQ(std::count(scans.begin(), scans.end(), 80), kMostPendingNotches * kKeysPerNotch);
}

}  // namespace
