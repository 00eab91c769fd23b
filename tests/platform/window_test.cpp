// The SDL2 window backend on a real X display: opens, shows the screen,
// takes host input, saves screenshots, and runs vpc-demo with a script.
// Without a DISPLAY the suite starts its own Xvfb; without Xvfb it skips.
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/backend.h"
#include "tests/platform/platform_fixture.h"
#include "platform/render.h"
#include "tests/support/png_files.h"

// The GL driver's start-up allocations are only recognised (and suppressed,
// see window_sdl.cpp) with full stacks.
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

pid_t xvfbPid = 0;
bool haveDisplay = false;

bool Installed(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Starts Xvfb on a free display number; true when it answers. Under a heavily
// loaded machine a server now and then gives up right after choosing its
// number, so a server that is gone again shortly after is started anew.
bool StartXvfbOnce();
bool StartXvfb() {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (StartXvfbOnce()) {
            ::usleep(200 * 1000);
            if (::waitpid(xvfbPid, nullptr, WNOHANG) == 0) return true;
        } else if (xvfbPid > 0) {
            ::kill(xvfbPid, SIGTERM);
            ::waitpid(xvfbPid, nullptr, 0);
        }
        xvfbPid = 0;
        ::unsetenv("DISPLAY");
    }
    return false;
}

bool StartXvfbOnce() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    xvfbPid = ::fork();
    if (xvfbPid == 0) {
        ::close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char number[32] = {};
    ssize_t n = xvfbPid > 0 ? ::read(fds[0], number, sizeof number - 1) : -1;
    ::close(fds[0]);
    if (n <= 0) return false;
    std::string display = ":" + std::string(number, size_t(n));
    while (!display.empty() && (display.back() == '\n' || display.back() == ' ')) display.pop_back();
    ::setenv("DISPLAY", display.c_str(), 1);
    return true;
}

class WindowTest : public ScratchDirTest {
public:
    static void SetUpTestSuite() {
        const char* display = std::getenv("DISPLAY");
        haveDisplay = (display && *display) || (Installed("Xvfb") && StartXvfb());
    }
    static void TearDownTestSuite() {
        if (xvfbPid > 0) {
            ::kill(xvfbPid, SIGTERM);
            ::waitpid(xvfbPid, nullptr, 0);
            xvfbPid = 0;
            ::unsetenv("DISPLAY");
        }
    }

protected:
    void SetUp() override {
        if (!haveDisplay) GTEST_SKIP() << "no X display and no Xvfb to start one";
        ScratchDirTest::SetUp();
        vpc::Options options;
        options.scale = 1;
        std::string error;
        backend_.reset(vpc::CreateWindowBackend(options, error));
        ASSERT_TRUE(backend_) << error;
        vpc::SetCurrentBackend(backend_.get());
    }
    void TearDown() override {
        if (!haveDisplay) return;
        vpc::SetCurrentBackend(nullptr);
        backend_.reset();
        ScratchDirTest::TearDown();
    }

    // Lets the backend take what was pushed and present what is due.
    void Settle(uint32_t milliseconds = 60) { backend_->Delay(milliseconds); }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    static void PushKey(SDL_Keycode key, Uint16 mod = 0, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.keysym.mod = mod;
        Push(e);
    }
    static void PushText(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        Push(e);
    }
    // The waiting keystrokes as (code, scan) pairs, emptying the buffer.
    static std::vector<std::pair<int, int>> TakeKeys() {
        std::vector<std::pair<int, int>> keys;
        vpc::KeyboardState& k = vpc::TheMachine().keyboard;
        while (k.head != k.tail) {
            uint16_t entry = k.buffer[k.head];
            keys.emplace_back(entry & 0xFF, entry >> 8);
            k.head = (k.head + 1) % (vpc::KeyboardState::kCapacity + 1);
        }
        return keys;
    }

    std::unique_ptr<vpc::Backend> backend_;
};

using Keys = std::vector<std::pair<int, int>>;

TEST_F(WindowTest, KeysArriveOnceWithTheirCodes) {
    PushKey(SDLK_a);  // a printable key: its character comes as text input
    PushText("a");
    PushText("\xC5\x91");  // ő is stored as ô
    PushKey(SDLK_F3, KMOD_LCTRL);
    PushKey(SDLK_F10, KMOD_LALT);
    PushKey(SDLK_RETURN);
    PushKey(SDLK_DOWN);
    PushKey(SDLK_DOWN, 0, 1);  // host key repeat types again, like typematic
    Settle();
    Keys expected = {{'a', 30}, {0x93, 0}, {0, 96}, {0, 113}, {13, 28}, {0, 80}, {0, 80}};
    Keys got = TakeKeys();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << i;
        if (expected[i].first == 0) {
            EXPECT_EQ(got[i].second, expected[i].second) << i;
        }
    }
}

TEST_F(WindowTest, DigitChordsStandForFunctionKeyChords) {
    PushKey(SDLK_3, KMOD_LCTRL);
    PushText("3");  // the host's text for the chord is not typed as well
    PushKey(SDLK_0, KMOD_LALT);
    Settle();
    Keys got = TakeKeys();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(0, 96));   // Ctrl+F3
    EXPECT_EQ(got[1], std::make_pair(0, 113));  // Alt+F10
}

TEST_F(WindowTest, PointerMapsToTheProgramsScreen) {
    Settle();  // the first picture fixes where the screen lies in the window
    int width = 0, height = 0;
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) window = w;
    ASSERT_NE(window, nullptr);
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 720);   // the text screen at scale 1, shown 4:3
    EXPECT_EQ(height, 540);

    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = width - 1, e.motion.y = height - 1;
    Push(e);
    Settle();
    vpc::Machine& m = vpc::TheMachine();
    EXPECT_EQ(m.mouse.x, 639);  // text mode: virtual 640x200
    EXPECT_EQ(m.mouse.y, 199);

    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 360, e.button.y = 270;
    Push(e);
    e.type = SDL_MOUSEBUTTONUP;
    Push(e);
    Settle();
    uint16_t buttons, x, y;
    vpc::MouseGetState(buttons, x, y);  // pressed and released between polls: still seen once
    EXPECT_EQ(buttons & 1, 1);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 100);
}

bool ReadPng(const std::string& path, vpc::Frame& out) {
    return bm14::test::ReadPngArgb(path, out.width, out.height, out.pixels);
}

TEST_F(WindowTest, F12SavesTheScreenUnscaled) {
    vpc::SetVideoMode(vpc::kMode320x200);
    for (int i = 0; i < 64000; ++i) vpc::VideoMemory()[i] = uint8_t(i % 251);
    Settle();
    PushKey(SDLK_F12);
    Settle();
    EXPECT_TRUE(TakeKeys().empty());  // F12 belongs to the window
    vpc::Frame shot, expected;
    ASSERT_TRUE(ReadPng("vpc0001.png", shot));
    vpc::RenderScreen(expected);
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 200);
    EXPECT_TRUE(shot.pixels == expected.pixels);
}

// A mode of another size must not leave the old picture in the window's
// margins: white text cells, then 640x400 (shown 640x480 inside the text
// mode's 720x540 window), and the corner of the window is black.
TEST_F(WindowTest, AModeChangeClearsTheMargins) {
    if (!Installed("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    vpc::SetVideoMode(vpc::kModeText);
    uint8_t* cells = vpc::TextMemory(0xB800);
    for (int i = 0; i < 80 * 25; ++i) cells[2 * i] = 219, cells[2 * i + 1] = 0x0F;
    Settle(120);
    vpc::VbeSetMode(0x100);
    Settle(120);
    ASSERT_EQ(std::system("import -window root margins.png"), 0);
    vpc::Frame root;
    ASSERT_TRUE(ReadPng("margins.png", root));
    int left = (root.width - 720) / 2, top = (root.height - 540) / 2;  // centred, no WM
    EXPECT_EQ(root.pixels[size_t(top + 5) * root.width + left + 5] & 0xFFFFFF, 0u);
    EXPECT_EQ(root.pixels[size_t(top + 270) * root.width + left + 715] & 0xFFFFFF, 0u);
}

TEST_F(WindowTest, ClosingTheWindowIsACloseRequest) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    Settle();
    EXPECT_TRUE(vpc::TheMachine().closeRequested);
    EXPECT_THROW(vpc::KeyPressed(), vpc::CloseRequest);
}

// The whole road: vpc-demo in a window, driven by a script at real time,
// and what the X server shows compared with the screenshot.
TEST_F(WindowTest, DemoRunsAScriptInTheWindow) {
    if (!Installed("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    std::string script =
        "wait 10\n"
        "key Ctrl+F3 x\n"
        "text \"\xC5\xB1\"\n"
        "cell 41 13\n"
        "wait 20\n"
        "shot demo.png\n"
        "dump demo.dump\n"
        "wait 140\n";
    Spit("demo.script", script);
    backend_.reset();  // one window at a time
    vpc::SetCurrentBackend(nullptr);
    std::string demo = std::string(BM14_BIN_DIR) + "/vpc-demo";
    std::string command = "(LSAN_OPTIONS=fast_unwind_on_malloc=0 " + demo + " --scale 1 --script demo.script > demo.out 2>&1 &" +
                          " for i in $(seq 300); do [ -f demo.dump ] && break; sleep 0.1; done;"
                          " sleep 0.3; import -window root root.png; wait)";
    ASSERT_EQ(std::system(command.c_str()), 0);

    // The program got the keys: its key line shows the codes.
    std::string dump = Slurp("demo.dump");
    ASSERT_EQ(dump.size(), 8u + 1 + 4 + 768 + 4000);
    std::string row21;
    for (int c = 0; c < 80; ++c) row21 += dump[781 + (21 * 80 + c) * 2];
    EXPECT_NE(row21.find("Keys: 0,96 120 150"), std::string::npos) << row21;

    // The window shows the screenshot, 4:3: each of the 400 rows is 1.35 rows
    // high; the middle of every source row must match exactly.
    vpc::Frame shot, root;
    ASSERT_TRUE(ReadPng("demo.png", shot));
    ASSERT_TRUE(ReadPng("root.png", root));
    ASSERT_EQ(shot.width, 720);
    int left = (root.width - 720) / 2, top = (root.height - 540) / 2;  // centred, no WM
    int mismatches = 0;
    for (int y = 0; y < 400; ++y) {
        int wy = top + int((y + 0.5) * 540 / 400);
        for (int x = 0; x < 720; ++x) {
            uint32_t a = shot.pixels[size_t(y) * 720 + x] & 0xFFFFFF;
            uint32_t b = root.pixels[size_t(wy) * root.width + left + x] & 0xFFFFFF;
            mismatches += a != b;
        }
    }
    // Only the blinking cells and the cursor may have changed phase in between.
    EXPECT_LT(mismatches, 720 * 400 / 20);
}

}  // namespace
