// Both readers on a 1920x1080 desktop with a window manager (openbox), as a
// user meets them: started as programs, driven from outside with xdotool
// (keys and the wheel go through the X server and the window manager), seen
// with xdotool and xprop. Skips without Xvfb, openbox or xdotool.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/png_files.h"
#include "tests/support/screen_dump.h"

namespace fs = std::filesystem;

namespace {

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// What the command wrote on standard output, without the last newline.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Asks `done` every 50 ms for up to `seconds`.
bool Within(double seconds, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pause(50);
    }
    return true;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, const fs::path& dir,
            const std::string& out, const std::string& err) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    // Under LeakSanitizer: the GL driver's leaks are recognised (and let
    // go, window_sdl.cpp) only with full stacks.
    ::setenv("LSAN_OPTIONS", "fast_unwind_on_malloc=0", 0);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0), ::dup2(o, 1), ::dup2(e, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// The desktop: Xvfb at 1920x1080 and openbox on it, once per test program.
struct Desktop {
    pid_t server = 0, manager = 0;
    std::string display;
    bool ready = false;

    bool Start(const std::string& size = "1920x1080") {
        if (!Installed("Xvfb") || !Installed("openbox") || !Installed("xdotool") || !Installed("xprop")) {
            return false;
        }
        for (int attempt = 0; attempt < 4 && display.empty(); ++attempt) {
            int fds[2];
            if (::pipe(fds) != 0) return false;
            server = ::fork();
            if (server == 0) {
                ::close(fds[0]);
                std::string fd = std::to_string(fds[1]);
                int quiet = ::open("/dev/null", O_WRONLY);
                ::dup2(quiet, 2);
                ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", (size + "x24").c_str(), "-nolisten",
                         "tcp", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::close(fds[1]);
            char number[32] = {};
            ssize_t n = ::read(fds[0], number, sizeof number - 1);
            ::close(fds[0]);
            if (n > 0) {
                std::string d = ":" + std::string(number, size_t(n));
                while (!d.empty() && (d.back() == '\n' || d.back() == ' ')) d.pop_back();
                Pause(200);
                if (::waitpid(server, nullptr, WNOHANG) == 0) display = d;
            }
            if (display.empty()) Stop();
        }
        if (display.empty()) return false;
        ready = false;
        manager = Spawn({"openbox", "--sm-disable"}, display, "", "/dev/null", "/dev/null");
        // The manager is there when it has named its check window.
        ready = Within(20, [&] {
            return X("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
        });
        return ready;
    }
    void Stop() {
        display.clear();
        ready = false;
        for (pid_t* pid : {&manager, &server}) {
            if (*pid > 0) {
                ::kill(*pid, SIGTERM);
                ::waitpid(*pid, nullptr, 0);
            }
            *pid = 0;
        }
    }
    // A command of the X tools, on this desktop.
    std::string X(const std::string& command) const {
        return Output("DISPLAY=" + display + " " + command + " 2>/dev/null");
    }
};

Desktop desktop;

std::string ReadText(const fs::path& path) {
    bm14::test::Bytes bytes = bm14::test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool Read(const fs::path& path) { return bm14::test::ReadPngArgb(path.string(), width, height, pixels); }
    // The rectangle of what is not black: x, y, width, height.
    std::vector<int> Lit() const {
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[size_t(y) * width + x] & 0xFFFFFF) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
};

// One run of a reader in its own directory (with the issue archive),
// standard output and standard error to files, as from the desktop.
class Reader {
public:
    Reader(const fs::path& dir, const std::string& program, std::vector<std::string> arguments)
        : dir_(dir), name_(program) {
        std::vector<std::string> argv{std::string(BM14_BIN_DIR) + "/" + program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_ = Spawn(argv, desktop.display, dir, (dir / (program + ".out")).string(),
                     (dir / (program + ".err")).string());
    }
    ~Reader() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The program's window, once it is shown; "" when none came.
    const std::string& Window() {
        if (window_.empty()) {
            Within(20, [&] {
                window_ = desktop.X("xdotool search --onlyvisible --pid " + std::to_string(pid_));
                window_ = window_.substr(0, window_.find('\n'));
                return !window_.empty();
            });
        }
        return window_;
    }
    std::string Title() { return desktop.X("xprop -id " + Window() + " -notype _NET_WM_NAME"); }
    bool TitleHas(const std::string& text, double seconds = 10) {
        return Within(seconds, [&] { return Title().find(text) != std::string::npos; });
    }
    // xdotool, aimed at this window where the command takes one.
    std::string Do(const std::string& command) { return desktop.X("xdotool " + command); }
    bool Alive() {
        if (pid_ <= 0) return false;
        int status;
        pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == 0) return true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = 0;
        return false;
    }
    // The exit code once it has ended within `seconds`, or nothing.
    std::optional<int> Ended(double seconds) {
        if (!Within(seconds, [&] { return !Alive(); })) return std::nullopt;
        return code_;
    }
    // What the desktop's quit request does (SDL takes SIGTERM as one).
    void Close() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    std::string Err() const { return ReadText(dir_ / (name_ + ".err")); }
    std::string Out() const { return ReadText(dir_ / (name_ + ".out")); }

private:
    fs::path dir_;
    std::string name_;
    pid_t pid_ = 0;
    int code_ = -1;
    std::string window_;
};

class OnADesktop : public ::testing::Test {
public:
    static void SetUpTestSuite() { desktop.Start(); }
    static void TearDownTestSuite() { desktop.Stop(); }

protected:
    void SetUp() override {
        if (!desktop.ready) GTEST_SKIP() << "no Xvfb, openbox or xdotool";
        char pattern[] = "/tmp/bm14-desktop-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_symlink(fs::path(BM14_BIN_DIR) / "BM14.DAT", dir_ / "BM14.DAT");
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    std::string Active() { return desktop.X("xdotool getactivewindow"); }
    fs::path dir_;
};

TEST_F(OnADesktop, TheWindowIsSizedForTheReadersScreenAndTitledWithTheAnswers) {
    Reader bm14(dir_, "bm14", {});
    ASSERT_NE(bm14.Window(), "") << (bm14.Alive() ? "running, no window; " : "ended; ") << bm14.Err();
    // 640x400 shown 4:3, twice: 1280x960 fits 1080 lines with a title bar.
    EXPECT_NE(bm14.Do("getwindowgeometry " + bm14.Window()).find("Geometry: 1280x960"), std::string::npos);
    EXPECT_TRUE(bm14.TitleHas("\"Brindlemoor 14 \u2014 graphical reader \u2014 I = yes, N = no\""))
        << bm14.Title();
    // Each reader its own class, its desktop entry's name: a dock tells them apart.
    EXPECT_NE(desktop.X("xprop -id " + bm14.Window() + " WM_CLASS").find("\"example.brindlemoor.bm14\""),
              std::string::npos);

    Reader bm14b(dir_, "bm14b", {});
    ASSERT_NE(bm14b.Window(), "") << (bm14b.Alive() ? "running, no window; " : "ended; ") << bm14b.Err();
    // The text screen, 720x540, once: twice would be 1080 lines.
    EXPECT_NE(bm14b.Do("getwindowgeometry " + bm14b.Window()).find("Geometry: 720x540"), std::string::npos);
    EXPECT_TRUE(bm14b.TitleHas("\"Brindlemoor 14 \u2014 text reader \u2014 M = monochrome, S = colour\""))
        << bm14b.Title();
    EXPECT_NE(desktop.X("xprop -id " + bm14b.Window() + " WM_CLASS").find("\"example.brindlemoor.bm14b\""),
              std::string::npos);
}

// Alt+Tab belongs to the window manager unless the user asked for the grab.
TEST_F(OnADesktop, AltTabSwitchesWindowsUnlessTheKeyboardIsGrabbed) {
    Reader other(dir_, "bm14b", {});
    ASSERT_NE(other.Window(), "") << (other.Alive() ? "running, no window; " : "ended; ") << other.Err();
    for (bool grab : {false, true}) {
        SCOPED_TRACE(grab ? "--grab-keyboard" : "by default");
        Reader bm14(dir_, "bm14", grab ? std::vector<std::string>{"--grab-keyboard"} : std::vector<std::string>{});
        ASSERT_NE(bm14.Window(), "") << (bm14.Alive() ? "running, no window; " : "ended; ") << bm14.Err();
        bm14.Do("windowactivate --sync " + bm14.Window());
        ASSERT_TRUE(Within(5, [&] { return Active() == bm14.Window(); }));
        if (grab) {
            EXPECT_TRUE(bm14.TitleHas("keyboard grabbed (Ctrl+Alt+G releases)")) << bm14.Title();
        } else {
            EXPECT_EQ(bm14.Title().find("grabbed"), std::string::npos) << bm14.Title();
        }
        Pause(300);  // the grab follows the focus
        bm14.Do("key alt+Tab");
        // The switch may take a while on a loaded desktop (a sanitizer build,
        // the other tests); a grabbed keyboard is given two seconds to show
        // that nothing happens.
        bool switched = Within(grab ? 2 : 10, [&] { return Active() == other.Window(); });
        EXPECT_EQ(switched, !grab);
        if (grab) {
            // Ctrl+Alt+G lets go: Alt+Tab reaches the desktop again.
            bm14.Do("key ctrl+alt+g");
            EXPECT_TRUE(Within(5, [&] { return bm14.Title().find("grabbed") == std::string::npos; }))
                << bm14.Title();
            bm14.Do("key alt+Tab");
            EXPECT_TRUE(Within(10, [&] { return Active() == other.Window(); }));
        }
    }
}

// The first question answered N, or I without a VESA BIOS: the reader's
// last words stay on the screen until the user has seen them.
TEST_F(OnADesktop, TheLastWordsStayUntilAKey) {
    const struct {
        std::vector<std::string> options;
        const char* answer;
        const char* said;  // part of the last words, on standard output too
    } cases[] = {
        {{}, "n", "BM14B"},
        {{"--no-vesa"}, "i", "VESA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Reader bm14(dir_, "bm14", c.options);
        ASSERT_NE(bm14.Window(), "") << bm14.Err();
        ASSERT_TRUE(bm14.TitleHas("I = yes, N = no"));
        bm14.Do("windowactivate --sync " + bm14.Window());
        bm14.Do(std::string("key ") + c.answer);
        EXPECT_TRUE(bm14.TitleHas("ended: press a key or click to close")) << bm14.Title();
        Pause(500);
        EXPECT_TRUE(bm14.Alive());
        EXPECT_NE(bm14.Out().find(c.said), std::string::npos) << bm14.Out();
        bm14.Do("key space");
        EXPECT_EQ(bm14.Ended(10), std::optional<int>(0)) << bm14.Err();
    }
}

// bm14's exit screen says in the title which keys leave it.
TEST_F(OnADesktop, TheExitScreensTitleSaysWhichKeysLeave) {
    Reader bm14(dir_, "bm14", {});
    ASSERT_NE(bm14.Window(), "");
    ASSERT_TRUE(bm14.TitleHas("I = yes, N = no"));
    bm14.Do("windowactivate --sync " + bm14.Window());
    bm14.Do("key i");
    ASSERT_TRUE(bm14.TitleHas("\"Brindlemoor 14 \u2014 graphical reader\""));
    bm14.Do("key space");
    Pause(1500);
    bm14.Do("key Escape");  // leaving menu 1 leaves the program
    EXPECT_TRUE(bm14.TitleHas("\"Brindlemoor 14 \u2014 graphical reader \u2014 Enter, Esc, Space or a click leaves\"",
                              20))
        << bm14.Title();
    bm14.Do("key Return");
    EXPECT_EQ(bm14.Ended(10), std::optional<int>(0));
}

// The pointer bm14 puts in the middle of its screen when its interface
// starts, and the host pointer where the user left it over the window: the
// host pointer is moved there, and moves with the picture into fullscreen
// and back.
TEST_F(OnADesktop, TheHostPointerStaysWhereTheDrawnOneIs) {
    Reader bm14(dir_, "bm14", {});
    ASSERT_NE(bm14.Window(), "") << (bm14.Alive() ? "running, no window; " : "ended; ") << bm14.Err();
    ASSERT_TRUE(bm14.TitleHas("I = yes, N = no"));
    bm14.Do("windowactivate --sync " + bm14.Window());
    bm14.Do("mousemove --window " + bm14.Window() + " 100 100");
    bm14.Do("key i");  // the title picture, then the interface
    ASSERT_TRUE(bm14.TitleHas("\"Brindlemoor 14 \u2014 graphical reader\"", 10)) << bm14.Title();
    bm14.Do("key space");
    auto numbers = [](const std::string& text, const char* first, const char* second) {
        size_t a = text.find(first), b = text.find(second);
        if (a == std::string::npos || b == std::string::npos) return std::make_pair(-1, -1);
        return std::make_pair(std::atoi(text.c_str() + a + std::strlen(first)),
                              std::atoi(text.c_str() + b + std::strlen(second)));
    };
    // The middle of the window's inside: pixel (320, 200) of 640x400.
    auto middle = [&] {
        std::string info = desktop.X("xwininfo -id " + bm14.Window());
        auto [x, y] = numbers(info, "Absolute upper-left X:", "Absolute upper-left Y:");
        auto [w, h] = numbers(info, "Width:", "Height:");
        return std::make_pair(x + w / 2, y + h / 2);
    };
    auto host = [&] { return numbers(bm14.Do("getmouselocation --shell"), "X=", "Y="); };
    auto near = [](std::pair<int, int> a, std::pair<int, int> b) {
        return std::abs(a.first - b.first) <= 2 && std::abs(a.second - b.second) <= 2;
    };
    EXPECT_TRUE(Within(5, [&] { return near(host(), middle()); }))
        << host().first << "," << host().second << " not at " << middle().first << "," << middle().second;
    for (const char* state : {"fullscreen", "back in the window"}) {
        SCOPED_TRACE(state);
        bm14.Do("key alt+Return");
        Pause(300);
        EXPECT_TRUE(Within(5, [&] { return near(host(), middle()); }))
            << host().first << "," << host().second << " not at " << middle().first << "," << middle().second;
    }
}

// bm14b in an article, its dumps taken by a script (which also runs in a
// window, at real time) while the wheel turns over the window; then F12, P
// and the end with a settings file that cannot be written.
TEST_F(OnADesktop, WheelNotchesScrollThreeLinesAndStandardErrorTellsWhatWentWhere) {
    // Font 0, then the first item of the first menu, an article; then the
    // screen dumped twice a second, so that the test reads what the wheel did
    // however late the desktop delivers it.
    std::string script = "wait 35\nkey 0\nwait 35\nkey Enter\nwait 70\n";
    for (int i = 0; i < 120; ++i) script += "dump now.dmp\nwait 35\n";
    script += "wait 1000\n";
    bm14::test::WriteFile(dir_ / "script.txt", bm14::test::Bytes(script.begin(), script.end()));
    fs::create_directory(dir_ / "BM14.KJL");  // the bookmarks cannot be saved
    Reader bm14b(dir_, "bm14b", {"--script", "script.txt", "s", "n"});
    ASSERT_NE(bm14b.Window(), "") << (bm14b.Alive() ? "running, no window; " : "ended; ") << bm14b.Err();
    // The status line's line number.
    std::string line = "no dump";
    auto shows = [&](const std::string& expected) {
        Within(20, [&] {
            std::optional<bm14::test::ScreenDump> d = bm14::test::ReadScreenDump(dir_ / "now.dmp");
            if (d) line = d->Chars(25, 59, 67);
            return line == expected;
        });
        return line;
    };
    // Over the window, where the wheel turns: 1, 1 + 2 x 3, 7 - 3.
    bm14b.Do("mousemove --window " + bm14b.Window() + " 360 270");
    ASSERT_EQ(shows("Sor:    1"), "Sor:    1");
    bm14b.Do("click --repeat 2 --delay 50 5");  // two notches towards the user
    EXPECT_EQ(shows("Sor:    7"), "Sor:    7");
    bm14b.Do("click 4");  // one away
    EXPECT_EQ(shows("Sor:    4"), "Sor:    4");

    bm14b.Do("windowactivate --sync " + bm14b.Window());
    // The notice over the picture, at the bottom left: its grey frame (no
    // colour of the text screen) in the window for a few seconds, then gone.
    auto noticeShown = [&] {
        fs::remove(dir_ / "window.png");
        desktop.X("import -window " + bm14b.Window() + " " + (dir_ / "window.png").string());
        Picture window;
        if (!window.Read(dir_ / "window.png")) return false;
        for (int y = window.height * 3 / 4; y < window.height; ++y) {
            int run = 0;
            for (int x = 0; x < window.width / 2; ++x) {
                run = (window.pixels[size_t(y) * window.width + x] & 0xFFFFFF) == 0x808080 ? run + 1 : 0;
                if (run >= 200) return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(noticeShown());
    bm14b.Do("key F12");
    EXPECT_TRUE(Within(3, noticeShown));
    EXPECT_TRUE(Within(8, [&] { return !noticeShown(); }));
    fs::remove(dir_ / "window.png");  // the screenshot is the only picture left
    bm14b.Do("key p");
    const std::string here = fs::canonical(dir_).string();
    const std::string printed = "bm14b: printed to " + here + "/LPT1.TXT\n";
    EXPECT_TRUE(Within(10, [&] { return bm14b.Err().find(printed) != std::string::npos; })) << bm14b.Err();
    std::string shot;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        if (entry.path().extension() == ".png") shot = entry.path().filename().string();
    }
    EXPECT_EQ(shot.rfind("bm14b-20", 0), 0u) << shot;
    EXPECT_NE(bm14b.Err().find("bm14b: screenshot " + here + "/" + shot + "\n"), std::string::npos) << bm14b.Err();
    bm14b.Close();  // a close request: the reader ends and saves its bookmarks
    EXPECT_EQ(bm14b.Ended(10), std::optional<int>(0));
    EXPECT_NE(bm14b.Err().find("bm14b: cannot save BM14.KJL: Is a directory\n"), std::string::npos) << bm14b.Err();
}

}  // namespace

namespace {

bool SamePicture(const Picture& a, const Picture& b, int skipX, int skipY, int skipSize) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (std::abs(x - skipX) < skipSize && std::abs(y - skipY) < skipSize) continue;
            if ((a.pixels[size_t(y) * a.width + x] ^ b.pixels[size_t(y) * a.width + x]) & 0xFFFFFF) return false;
        }
    return true;
}

// A script that waits `frames`, then shoots now.png twice a second.
std::string ShootingScript(const std::string& start) {
    std::string script = start;
    for (int i = 0; i < 160; ++i) script += "shot now.png\nwait 35\n";
    return script;
}

void WriteText(const fs::path& path, const std::string& text) {
    bm14::test::WriteFile(path, bm14::test::Bytes(text.begin(), text.end()));
}

const char* const kToBm14Menu = "wait 35\nkey i\nwait 210\nkey Space\nwait 140\n";

// The wheel in bm14's menu and article viewer and in bm14b's menu: one notch
// towards the user does what three Down keys do (the viewer keeps only the
// last of the keystrokes waiting, so they must come one at a time).
TEST_F(OnADesktop, AWheelNotchScrollsThreeLinesInMenusAndViewers) {
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string start;
        std::vector<const char*> steps;  // in order: "wheel" or a key; the screen after each wheel is compared
        int pointerX, pointerY;          // where the program's pointer is (left out of the comparison)
    } cases[] = {
        {"bm14", {}, kToBm14Menu, {"wheel", "Return", "wheel"}, 320, 200},
        {"bm14b", {"s", "n"}, "wait 35\nkey 0\nwait 105\n", {"wheel"}, 360, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // The same with keys, headless: the screens to expect.
        std::string reference = c.start;
        int shots = 0;
        for (const char* step : c.steps) {
            if (std::string(step) == "wheel") {
                reference += "key Down\nwait 10\nkey Down\nwait 10\nkey Down\nwait 70\nshot expected" +
                             std::to_string(shots++) + ".png\n";
            } else {
                reference += std::string("key ") + (std::string(step) == "Return" ? "Enter" : step) + "\nwait 140\n";
            }
        }
        WriteText(dir_ / "reference.txt", reference);
        std::string args;
        for (const std::string& a : c.args) args += " " + a;
        ASSERT_EQ(std::system(("cd " + dir_.string() + " && " + BM14_BIN_DIR + "/" + c.program +
                               " --headless --script reference.txt" + args + " >/dev/null 2>&1")
                                  .c_str()),
                  0);
        // In the window, the wheel turned by the X server.
        fs::remove(dir_ / "now.png");
        fs::remove(dir_ / "BM14.CFG");  // as the reference started
        WriteText(dir_ / "script.txt", ShootingScript(c.start));
        std::vector<std::string> argv{"--script", "script.txt"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Reader reader(dir_, c.program, argv);
        ASSERT_NE(reader.Window(), "");
        // Over the window's middle, where the program puts its pointer.
        std::string size = reader.Do("getwindowgeometry " + reader.Window());
        int w = 0, h = 0;
        size_t at = size.find("Geometry: ");
        ASSERT_NE(at, std::string::npos);
        std::sscanf(size.c_str() + at, "Geometry: %dx%d", &w, &h);
        reader.Do("mousemove --window " + reader.Window() + " " + std::to_string(w / 2) + " " +
                  std::to_string(h / 2));
        // The start script has run once the first shot is there.
        ASSERT_TRUE(Within(30, [&] { return fs::exists(dir_ / "now.png"); }));
        Pause(300);
        shots = 0;
        for (const char* step : c.steps) {
            SCOPED_TRACE(step);
            if (std::string(step) != "wheel") {
                reader.Do("windowactivate --sync " + reader.Window());
                reader.Do(std::string("key ") + step);
                Pause(1500);
                continue;
            }
            fs::remove(dir_ / "now.png");
            reader.Do("click 5");  // one notch towards the user
            Picture expected, now;
            ASSERT_TRUE(expected.Read(dir_ / ("expected" + std::to_string(shots++) + ".png")));
            EXPECT_TRUE(Within(15, [&] {
                return now.Read(dir_ / "now.png") && SamePicture(now, expected, c.pointerX, c.pointerY, 24);
            })) << "the screen after one notch is not the screen after three Down keys";
        }
    }
}

// The picture on the screens of today, maximised and fullscreen: as high
// as the window's inside, 4:3, centred; the readers' screens as the program
// drew them (their shots), scaled to that.
class OnScreensOfToday : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Installed("wmctrl") || !Installed("import")) GTEST_SKIP() << "no wmctrl or ImageMagick's import";
        char pattern[] = "/tmp/bm14-screens-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_symlink(fs::path(BM14_BIN_DIR) / "BM14.DAT", dir_ / "BM14.DAT");
    }
    void TearDown() override {
        desktop.Stop();
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_F(OnScreensOfToday, ThePictureFillsTheHeightMaximisedAndFullscreen) {
    for (const char* screen : {"1366x768", "1920x1080", "3840x2160"}) {
        SCOPED_TRACE(screen);
        desktop.Stop();
        if (!desktop.Start(screen)) GTEST_SKIP() << "no Xvfb, openbox or xdotool";
        const struct {
            const char* program;
            std::vector<std::string> args;
            std::string start;
        } readers[] = {
            {"bm14", {}, kToBm14Menu},
            {"bm14b", {"s", "n"}, "wait 35\nkey 0\nwait 105\n"},
        };
        for (const auto& r : readers) {
            SCOPED_TRACE(r.program);
            fs::remove(dir_ / "now.png");
            WriteText(dir_ / "script.txt", ShootingScript(r.start));
            std::vector<std::string> argv{"--script", "script.txt"};
            argv.insert(argv.end(), r.args.begin(), r.args.end());
            Reader reader(dir_, r.program, argv);
            ASSERT_NE(reader.Window(), "");
            Picture shot;
            ASSERT_TRUE(Within(30, [&] { return shot.Read(dir_ / "now.png"); }));
            const std::vector<int> drawn = shot.Lit();
            for (const char* state : {"maximised", "fullscreen"}) {
                SCOPED_TRACE(state);
                if (std::string(state) == "maximised") {
                    desktop.X("wmctrl -i -r " + reader.Window() + " -b add,maximized_vert,maximized_horz");
                } else {
                    reader.Do("windowactivate --sync " + reader.Window());
                    reader.Do("key alt+Return");
                }
                Pause(1500);
                fs::remove(dir_ / "window.png");
                desktop.X("import -window " + reader.Window() + " " + (dir_ / "window.png").string());
                Picture window;
                ASSERT_TRUE(window.Read(dir_ / "window.png"));
                if (std::string(state) == "fullscreen") {
                    EXPECT_EQ(std::to_string(window.width) + "x" + std::to_string(window.height), screen);
                } else {
                    EXPECT_GT(window.width * 10, std::atoi(screen) * 9) << window.width;  // the screen's width
                }
                // Wider than 4:3: the picture is as high as the window, 4:3, centred.
                const int height = window.height, width = height * 4 / 3, left = (window.width - width) / 2;
                const std::vector<int> lit = window.Lit();
                const double fx = double(width) / shot.width, fy = double(height) / shot.height;
                EXPECT_NEAR(lit[0], left + drawn[0] * fx, 2);
                EXPECT_NEAR(lit[1], drawn[1] * fy, 2);
                EXPECT_NEAR(lit[2], drawn[2] * fx, 3);
                EXPECT_NEAR(lit[3], drawn[3] * fy, 3);
            }
        }
    }
}

}  // namespace
