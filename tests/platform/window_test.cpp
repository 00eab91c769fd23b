// The SDL2 window backend on a real X display: opens, shows the screen,
// takes host input, saves screenshots, and runs vpc-demo with a script.
// Without a DISPLAY the suite starts its own Xvfb; without Xvfb it skips.
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop.h"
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
        Reopen(options);
    }
    // A window with other options in place of the test's own.
    void Reopen(const vpc::Options& options) {
        vpc::SetCurrentBackend(nullptr);
        backend_.reset();
        vpc::ResetMachine(options);
        std::string error;
        backend_.reset(vpc::CreateWindowBackend(options, error));
        ASSERT_TRUE(backend_) << error;
        vpc::SetCurrentBackend(backend_.get());
    }
    static SDL_Window* TheWindow() {
        SDL_Window* window = nullptr;
        for (Uint32 id = 1; id < 1000; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) window = w;
        return window;
    }
    static std::string Title() {
        SDL_Window* window = TheWindow();
        return window ? SDL_GetWindowTitle(window) : "";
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

// The screenshots in the scratch directory, by name.
std::vector<std::string> Screenshots() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

TEST_F(WindowTest, F12SavesTheScreenUnscaled) {
    vpc::SetVideoMode(vpc::kMode320x200);
    for (int i = 0; i < 64000; ++i) vpc::VideoMemory()[i] = uint8_t(i % 251);
    Settle();
    testing::internal::CaptureStderr();
    PushKey(SDLK_F12);
    Settle();
    PushKey(SDLK_F12);  // within the same second: a name of its own
    Settle();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(TakeKeys().empty());  // F12 belongs to the window
    std::vector<std::string> names = Screenshots();
    ASSERT_EQ(names.size(), 2u);
    // vpc-YYYYMMDD-HHMMSS.png: the program's name (none here) and the time.
    EXPECT_EQ(names[0].size(), std::string("vpc-20261222-143005.png").size()) << names[0];
    EXPECT_EQ(names[0].rfind("vpc-20", 0), 0u) << names[0];
    std::string full = std::filesystem::current_path().string() + "/";
    EXPECT_NE(said.find("vpc: screenshot " + full + names[0] + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("vpc: screenshot " + full + names[1] + "\n"), std::string::npos) << said;
    vpc::Frame shot, expected;
    ASSERT_TRUE(ReadPng(names[0], shot));
    vpc::RenderScreen(expected);
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 200);
    EXPECT_TRUE(shot.pixels == expected.pixels);

    // A reader working in its data directory gets its screenshots there.
    std::filesystem::create_directory("data");
    vpc::TheMachine().options.dataDirectory = "data";
    PushKey(SDLK_F12);
    Settle();
    EXPECT_EQ(Screenshots().size(), 2u);  // none more here
    size_t inData = 0;
    for (const auto& entry : std::filesystem::directory_iterator("data"))
        inData += entry.path().extension() == ".png" && entry.path().filename().string().rfind("vpc-20", 0) == 0;
    EXPECT_EQ(inData, 1u);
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

TEST_F(WindowTest, TheKeyboardIsGrabbedOnlyOnRequest) {
    Settle();
    EXPECT_EQ(Title().find("grabbed"), std::string::npos);
    EXPECT_FALSE(SDL_GetWindowKeyboardGrab(TheWindow()));
    PushKey(SDLK_g, KMOD_LCTRL | KMOD_LALT);
    PushText("g");
    Settle();
    EXPECT_TRUE(TakeKeys().empty());  // the chord belongs to the window
    EXPECT_NE(Title().find("keyboard grabbed (Ctrl+Alt+G releases)"), std::string::npos) << Title();
    if (SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_INPUT_FOCUS) {
        EXPECT_TRUE(SDL_GetWindowKeyboardGrab(TheWindow()));
    }
    PushKey(SDLK_g, KMOD_LCTRL | KMOD_LALT);
    Settle();
    EXPECT_EQ(Title().find("grabbed"), std::string::npos);
    EXPECT_FALSE(SDL_GetWindowKeyboardGrab(TheWindow()));

    vpc::Options options;
    options.scale = 1;
    options.grabKeyboard = true;
    ASSERT_NO_FATAL_FAILURE(Reopen(options));
    Settle();
    EXPECT_NE(Title().find("keyboard grabbed"), std::string::npos) << Title();
}

TEST_F(WindowTest, TheTitleNamesTheProgramAndTheAnswers) {
    vpc::ProgramInfo info;
    info.name = "prog";
    info.title = "Prog \u2014 a program";
    vpc::Options options;
    options.scale = 1;
    options.programName = "prog";
    options.program = &info;
    ASSERT_NO_FATAL_FAILURE(Reopen(options));
    vpc::ConsoleWrite("Are you sure? ");
    vpc::TheMachine().desktop.question = "Y = yes, N = no";  // as AskQuestion has it while it waits
    Settle();
    EXPECT_EQ(Title(), "Prog \u2014 a program \u2014 Y = yes, N = no");
    vpc::TheMachine().desktop.question.clear();
    vpc::ConsoleWriteLine();
    Settle();
    EXPECT_EQ(Title(), "Prog \u2014 a program");
}

TEST_F(WindowTest, TheWindowStartsAtTheLargestScaleThatFits) {
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    vpc::ProgramInfo info;
    info.name = "prog";
    info.homeMode = 0x100;  // at home in 640x400
    vpc::Options options;
    options.programName = "prog";
    options.program = &info;
    ASSERT_NO_FATAL_FAILURE(Reopen(options));
    int expected = vpc::FittingScale(640, 480, usable.w, usable.h - 40);
    int width, height;
    SDL_GetWindowSize(TheWindow(), &width, &height);
    EXPECT_EQ(width, 640 * expected);  // 1280x960 on a 1280x1024 or a 1920x1080 screen
    EXPECT_EQ(height, 480 * expected);

    options.scale = expected + 1;  // too large: lowered, with a word why
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(Reopen(options));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("prog: --scale " + std::to_string(expected + 1) + " does not fit"), std::string::npos)
        << said;
    SDL_GetWindowSize(TheWindow(), &width, &height);
    EXPECT_EQ(width, 640 * expected);
    vpc::VbeSetMode(0x100);  // the window keeps its size in the mode it was chosen for
    Settle();
    SDL_GetWindowSize(TheWindow(), &width, &height);
    EXPECT_EQ(width, 640 * expected);
    EXPECT_EQ(height, 480 * expected);
}

TEST_F(WindowTest, WheelNotchesBecomeArrowKeys) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;  // away from the user: up
    Push(e);
    e.wheel.y = -1;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // "natural" scrolling: still up
    Push(e);
    Settle();
    // One keystroke at a time, the next once the buffer is empty.
    EXPECT_EQ(vpc::KeyBufferCount(), 1);
    Keys got;
    auto readAll = [&] {
        while (vpc::KeyPressed()) {
            int code = vpc::ReadKey();
            got.emplace_back(code, vpc::ReadKey());
        }
    };
    readAll();
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], std::make_pair(0, 72)) << i;
    e.wheel.y = 1;
    Push(e);  // flipped, towards the user: down
    Settle();
    got.clear();
    readAll();
    EXPECT_EQ(got, Keys(3, std::make_pair(0, 80)));
}

// What the window shows now: its surface (Xvfb has no GL to draw with).
vpc::Frame WindowPixels(SDL_Window* window) {
    vpc::Frame out;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return out;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return out;
    out.width = argb->w, out.height = argb->h;
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.pixels[size_t(y) * out.width], static_cast<uint8_t*>(argb->pixels) + size_t(y) * argb->pitch,
                    size_t(out.width) * 4);
    SDL_FreeSurface(argb);
    return out;
}

// The rectangle of pixels that are not black: x, y, width, height.
std::vector<int> Lit(const vpc::Frame& f) {
    int x0 = f.width, y0 = f.height, x1 = -1, y1 = -1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.pixels[size_t(y) * f.width + x] & 0xFFFFFF) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The picture fills the window at the largest size that keeps its shape;
// --integer-scale keeps whole factors with black borders.
TEST_F(WindowTest, ThePictureFillsTheWindowWithItsShapeKept) {
    const struct {
        bool integer, square;
        int width, height;
        std::vector<int> picture;
    } cases[] = {
        {false, false, 1000, 600, {100, 0, 800, 600}},   // 640x400 shown 4:3, as high as the window
        {false, false, 800, 1000, {0, 200, 800, 600}},   // as wide as the window
        {false, true, 1000, 600, {20, 0, 960, 600}},     // square pixels: 16:10
        {true, false, 1000, 600, {180, 60, 640, 480}},   // whole factors: once
        {true, false, 1300, 1000, {10, 20, 1280, 960}},  // twice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.integer ? " integer" : "") +
                     (c.square ? " square" : ""));
        vpc::Options options;
        options.scale = c.integer ? 0 : 1;  // the largest whole factor, not --scale 1
        options.integerScale = c.integer;
        options.squarePixels = c.square;
        ASSERT_NO_FATAL_FAILURE(Reopen(options));
        SDL_SetWindowSize(TheWindow(), c.width, c.height);
        vpc::VbeSetMode(0x100);
        vpc::VbeSetWindow(0);
        std::memset(vpc::VideoMemory(), 15, 65536);  // white over all of the first bank...
        Settle(150);
        int w, h;
        SDL_GetWindowSize(TheWindow(), &w, &h);
        if (w != c.width || h != c.height) GTEST_SKIP() << "the X server did not give the window its size";
        vpc::Frame shown = WindowPixels(TheWindow());
        std::vector<int> lit = Lit(shown);
        // ...which is the top 102 rows of 400: the picture's top and sides.
        EXPECT_EQ(lit[0], c.picture[0]);
        EXPECT_EQ(lit[1], c.picture[1]);
        EXPECT_EQ(lit[2], c.picture[2]);
        EXPECT_NEAR(lit[3], c.picture[3] * 65536 / (640 * 400), 3);  // blended edge rows
    }
}

// At 2.5 times, each one-pixel line of the program's screen is one line of
// the same width in the window: nearest-neighbour would make them 2 and 3
// pixels wide in turn. Only the edge pixels are blended.
TEST_F(WindowTest, ThePictureStaysSharpBetweenWholeFactors) {
    vpc::Options options;
    options.scale = 1;
    options.squarePixels = true;
    ASSERT_NO_FATAL_FAILURE(Reopen(options));
    SDL_SetWindowSize(TheWindow(), 800, 500);
    vpc::SetVideoMode(vpc::kMode320x200);
    uint8_t* memory = vpc::VideoMemory();
    std::memset(memory, 0, 64000);
    for (int x = 40; x < 280; x += 3)  // vertical lines, 2 pixels apart
        for (int y = 0; y < 100; ++y) memory[y * 320 + x] = 15;
    for (int y = 110; y < 190; y += 3)  // horizontal lines
        for (int x = 0; x < 320; ++x) memory[y * 320 + x] = 15;
    Settle(150);
    int w, h;
    SDL_GetWindowSize(TheWindow(), &w, &h);
    if (w != 800 || h != 500) GTEST_SKIP() << "the X server did not give the window its size";
    vpc::Frame shown = WindowPixels(TheWindow());
    // The lines along one row and one column of the window: runs of lit
    // pixels, each with its width in whole pixels of light.
    auto runs = [&](bool across, int at, int from, int to) {
        std::vector<double> widths;
        std::vector<int> solid;
        bool in = false;
        for (int i = from; i < to; ++i) {
            uint32_t p = across ? shown.pixels[size_t(at) * shown.width + i] : shown.pixels[size_t(i) * shown.width + at];
            double light = double(p & 0xFF) / 255.0;
            if (light > 0 && !in) widths.push_back(0), solid.push_back(0);
            in = light > 0;
            if (in) widths.back() += light, solid.back() += light == 1.0;
        }
        return std::make_pair(widths, solid);
    };
    for (bool across : {true, false}) {
        SCOPED_TRACE(across ? "vertical lines" : "horizontal lines");
        auto [widths, solid] = across ? runs(true, 100, 0, 800) : runs(false, 400, 260, 500);
        ASSERT_EQ(widths.size(), across ? 80u : 27u);
        for (size_t i = 0; i < widths.size(); ++i) {
            EXPECT_NEAR(widths[i], 2.5, 0.2) << i;
            EXPECT_GE(solid[i], 1) << i;
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// What the X server shows of the window now (ImageMagick's import).
bool ShownByTheServer(SDL_Window* window, vpc::Frame& out) {
    int w, h, x, y;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &x, &y);
    vpc::Frame root;
    if (std::system("import -window root shown.png") != 0 || !ReadPng("shown.png", root)) return false;
    if (x < 0 || y < 0 || x + w > root.width || y + h > root.height) return false;
    out.width = w, out.height = h;
    out.pixels.clear();
    for (int row = 0; row < h; ++row) {
        const uint32_t* line = root.pixels.data() + size_t(y + row) * root.width + x;
        out.pixels.insert(out.pixels.end(), line, line + w);
    }
    return true;
}

// The largest difference of a channel between two pictures of one size.
int LargestDifference(const vpc::Frame& a, const vpc::Frame& b) {
    if (a.pixels.size() != b.pixels.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            largest = std::max(largest, std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF)));
        }
    }
    return largest;
}

// Where SDL would draw with OpenGL (asked for by name here: Xvfb's GL is
// software, which the window otherwise leaves for its surface) the GPU looks
// the colours up and scales: what the X server shows must be what the
// surface shows, blended edges included.
TEST_F(WindowTest, DrawnWithOpenGlTheWindowShowsWhatItsSurfaceShows) {
    if (!Installed("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    const struct {
        const char* what;
        int mode;
        bool square;
        int width, height;
        bool notice;
    } cases[] = {
        {"640x400 at 1.125 x 1.35", 0x100, false, 720, 540, false},
        {"320x200 at 2.5", vpc::kMode320x200, true, 800, 500, false},
        {"640x400 at 1.5 x 1.8, a notice over it", 0x100, false, 960, 720, true},
        {"640x400 made smaller", 0x100, true, 500, 300, false},
        {"text at 1 x 1.35", vpc::kModeText, false, 720, 540, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vpc::Frame surface;
        for (int gl = 0; gl < 2; ++gl) {
            if (gl) {
                ::setenv("SDL_RENDER_DRIVER", "opengl", 1);
                // Under the sanitizer Mesa's interpreting driver: llvmpipe's
                // compiler registers its code's unwind tables through malloc,
                // which deadlocks in the full-stack unwinding of this suite.
                if (kSanitized) ::setenv("GALLIUM_DRIVER", "softpipe", 1);
            }
            vpc::Options options;
            options.scale = 1;
            options.squarePixels = c.square;
            Reopen(options);
            ::unsetenv("SDL_RENDER_DRIVER");
            ::unsetenv("GALLIUM_DRIVER");
            if (HasFatalFailure()) return;
            if (gl && (SDL_GetRenderer(TheWindow()) || !SDL_GL_GetCurrentContext())) {
                GTEST_SKIP() << "no OpenGL on this display";
            }
            SDL_SetWindowSize(TheWindow(), c.width, c.height);
            SDL_SetWindowPosition(TheWindow(), 0, 0);
            if (c.mode == vpc::kModeText) {
                vpc::SetVideoMode(vpc::kModeText);
                uint8_t* cells = vpc::TextMemory(0xB800);
                for (int i = 0; i < 80 * 25; ++i) cells[2 * i] = uint8_t(i * 7), cells[2 * i + 1] = uint8_t(i % 127);
                vpc::SetCursorShape(0x20, 0);  // no cursor to blink between the two
            } else {
                if (c.mode == vpc::kMode320x200) {
                    vpc::SetVideoMode(vpc::kMode320x200);
                } else {
                    vpc::VbeSetMode(uint16_t(c.mode));
                }
                for (int i = 0; i < 256; ++i) vpc::SetDac(uint8_t(i), uint8_t(i % 64), uint8_t(i * 5 % 64), uint8_t(i * 11 % 64));
                uint8_t* memory = vpc::VideoMemory();
                const int size = c.mode == vpc::kMode320x200 ? 64000 : 65536;  // the first bank of 640x400
                uint32_t seed = 1;
                for (int i = 0; i < size; ++i) {
                    if (i % 3 == 0) seed = seed * 1103515245u + 12345u;
                    memory[i] = uint8_t(seed >> 16);
                }
            }
            if (c.notice) vpc::ShowNotice("screenshot /tmp/x.png");
            Settle(200);
            int w, h;
            SDL_GetWindowSize(TheWindow(), &w, &h);
            if (w != c.width || h != c.height) GTEST_SKIP() << "the X server did not give the window its size";
            if (!gl) {
                ASSERT_TRUE(ShownByTheServer(TheWindow(), surface));
                continue;
            }
            // A software GL may take a while over its first frames.
            vpc::Frame shown;
            int largest = 256;
            for (int look = 0; look < 40 && largest > 1; ++look) {
                if (look > 0) Settle(250);
                ASSERT_TRUE(ShownByTheServer(TheWindow(), shown));
                largest = LargestDifference(surface, shown);
            }
            EXPECT_LE(largest, 1);
        }
    }
}

// When the program sets its pointer, the host pointer goes there too, so
// that the next motion continues from where the drawn pointer is.
TEST_F(WindowTest, TheHostPointerFollowsTheProgramsPointer) {
    vpc::VbeSetMode(0x100);
    vpc::MouseResetDriver();
    Settle();
    SDL_WarpMouseInWindow(TheWindow(), 10, 10);  // over the window, somewhere else
    Settle();
    if (SDL_GetMouseFocus() != TheWindow()) GTEST_SKIP() << "the pointer is not over the window";
    vpc::MouseSetPosition(1280, 800);  // pixel (320, 200)
    Settle();
    int px, py;  // the host pointer over the window, as the X server reported it
    SDL_GetMouseState(&px, &py);
    // 640x400 shown 640x480 in the 720x540 window: from (40, 30).
    EXPECT_EQ(px, 40 + 320);
    EXPECT_EQ(py, 30 + 240);
    vpc::Machine& m = vpc::TheMachine();
    EXPECT_EQ(m.mouse.x, 1280);  // the warp's own motion leaves the driver alone
    EXPECT_EQ(m.mouse.y, 800);

    // Fullscreen moves the picture: the host pointer moves with it.
    PushKey(SDLK_RETURN, KMOD_LALT);
    Settle(500);
    ASSERT_TRUE(SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    int w, h;
    SDL_GetWindowSize(TheWindow(), &w, &h);
    SDL_GetMouseState(&px, &py);
    int scale = std::min(w / 640, h / 480);
    EXPECT_NEAR(px, (w - 640 * scale) / 2 + 320 * scale, scale);
    EXPECT_NEAR(py, (h - 480 * scale) / 2 + 240 * scale, scale);
    EXPECT_EQ(m.mouse.x, 1280);
    EXPECT_EQ(m.mouse.y, 800);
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

namespace {

// The readers' own runs in a window: the end without a display, and the
// window that stays for the last words.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        out += "rc=" + std::to_string(WEXITSTATUS(::pclose(p)));
    }
    return out;
}

TEST(WindowStart, WithoutADisplayTheProgramEndsWithItsMessage) {
    for (const char* reader : {"bm14", "bm14b"}) {
        std::string program = std::string(BM14_BIN_DIR) + "/" + reader;
        // SDL would settle for its offscreen driver, and the question would
        // wait for a key nobody can press (timeout tells a hang).
        std::string out = Shell("cd " + std::string(BM14_BIN_DIR) +
                                " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 " + program +
                                " </dev/null 2>&1 >/dev/null");
        EXPECT_NE(out.find(std::string(reader) + ": cannot open the window: no display"), std::string::npos) << out;
        EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
    }
    // A display that does not open is named, with the program's name in front
    // however it was started, and nothing of SDL's or Wayland's own.
    std::string out69 = Shell("cd " + std::string(BM14_BIN_DIR) +
                              " && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:69"
                              " ASAN_OPTIONS=detect_leaks=0 timeout 20 ./bm14 </dev/null 2>&1 >/dev/null");
    EXPECT_EQ(out69, "bm14: cannot open the window: cannot open display :69 (--headless runs without one)\nrc=1");
    // Asked for by name, the offscreen driver is taken (scripts may want it).
    std::string out = Shell("cd " + std::string(BM14_BIN_DIR) +
                            " && f=$(mktemp) && echo close > $f && env -u DISPLAY -u WAYLAND_DISPLAY"
                            " ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen timeout 20 ./bm14 --script $f </dev/null 2>&1 >/dev/null;"
                            " rc=$?; rm -f $f; exit $rc");
    EXPECT_EQ(out, "rc=0");
}

class LingerTest : public WindowTest {};

TEST_F(LingerTest, TheWindowStaysForTheLastWordsUntilClosed) {
    if (!Installed("xwininfo") || !Installed("xprop")) GTEST_SKIP() << "x11-utils is not installed";
    backend_.reset();  // one window at a time
    vpc::SetCurrentBackend(nullptr);
    std::filesystem::create_symlink(std::string(BM14_BIN_DIR) + "/BM14.DAT", "BM14.DAT");
    std::string bm14 = std::string(BM14_BIN_DIR) + "/bm14";
    // Standard output to a file, as when started from the desktop: "no mouse"
    // and the end, but the window stays.
    // Without the window class this process's windows put in the
    // environment: bm14 names its own.
    std::string command = "env -u SDL_VIDEO_X11_WMCLASS -u SDL_VIDEO_WAYLAND_WMCLASS LSAN_OPTIONS=fast_unwind_on_malloc=0 " + bm14 +
                          " --no-mouse > out.txt 2> err.txt & pid=$!; sleep 2;"
                          " kill -0 $pid && echo alive;"
                          " id=$(xwininfo -root -tree | grep -F 'Brindlemoor 14' | awk '{print $1}' | head -1);"
                          " xprop -id \"$id\" -notype WM_CLASS _NET_WM_NAME;"
                          " xprop -id \"$id\" _NET_WM_ICON | head -n 1;"
                          " kill -TERM $pid; wait $pid; echo ended $?";
    std::string out = Shell("(" + command + ")");
    EXPECT_NE(out.find("alive"), std::string::npos) << out;
    EXPECT_NE(out.find("\"example.brindlemoor.bm14\""), std::string::npos) << out;
    EXPECT_NE(out.find("graphical reader \u2014 ended: press a key or click to close"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Icon (64 x 64)"), std::string::npos) << out;
    EXPECT_NE(out.find("ended 0"), std::string::npos) << out;  // a close ends it as before
    EXPECT_NE(Slurp("out.txt").find("Neked nincs is egered!"), std::string::npos);
}

}  // namespace
