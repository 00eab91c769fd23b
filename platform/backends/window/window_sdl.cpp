// The SDL2 window backend: presents the machine's screen in a window and
// feeds it the host's keyboard and mouse. Everything happens inside Poll and
// the waits, on the program's own thread.
#include <SDL.h>
#include <SDL_syswm.h>
// Xlib's macros that collide with our names.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cp437/utf8.h"
#include "platform/backends/window/gl_presenter.h"
#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/machine.h"
#include "platform/paced_backend.h"
#include "platform/render.h"
#include "platform/script.h"
#include "platform/sharp_scale.h"

namespace vpc {

namespace {

constexpr uint64_t kSecond = 1'000'000'000;
constexpr uint64_t kBusyInterval = kSecond / 1000;
constexpr uint64_t kPumpInterval = kSecond / 1000;
constexpr uint64_t kRealPumpInterval = kSecond / 10;  // SDL's own upkeep
// What a desktop's title bar and frame take off the usable height.
constexpr int kDecorationHeight = 40;
// How long a window takes to settle after a change of size (fullscreen).
constexpr uint64_t kResizeSettle = kSecond / 7;
// How long a new window may wait to hear that the pointer is over it.
constexpr uint64_t kStartSettle = kSecond;

bool IsPrintableKeycode(SDL_Keycode key) {
    return key >= 32 && key < SDLK_CAPSLOCK && key != SDLK_DELETE && !(key & SDLK_SCANCODE_MASK);
}

HostKey MapKey(SDL_Keycode key, bool numLock) {
    switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return HostKey::Enter;
    case SDLK_ESCAPE: return HostKey::Escape;
    case SDLK_BACKSPACE: return HostKey::Backspace;
    case SDLK_TAB: return HostKey::Tab;
    case SDLK_UP: return HostKey::Up;
    case SDLK_DOWN: return HostKey::Down;
    case SDLK_LEFT: return HostKey::Left;
    case SDLK_RIGHT: return HostKey::Right;
    case SDLK_HOME: return HostKey::Home;
    case SDLK_END: return HostKey::End;
    case SDLK_PAGEUP: return HostKey::PageUp;
    case SDLK_PAGEDOWN: return HostKey::PageDown;
    case SDLK_INSERT: return HostKey::Insert;
    case SDLK_DELETE: return HostKey::Delete;
    case SDLK_F1: return HostKey::F1;
    case SDLK_F2: return HostKey::F2;
    case SDLK_F3: return HostKey::F3;
    case SDLK_F4: return HostKey::F4;
    case SDLK_F5: return HostKey::F5;
    case SDLK_F6: return HostKey::F6;
    case SDLK_F7: return HostKey::F7;
    case SDLK_F8: return HostKey::F8;
    case SDLK_F9: return HostKey::F9;
    case SDLK_F10: return HostKey::F10;
    case SDLK_F11: return HostKey::F11;
    case SDLK_F12: return HostKey::F12;
    default: break;
    }
    if (numLock) return HostKey::None;  // the keypad types digits (text input)
    switch (key) {
    case SDLK_KP_8: return HostKey::Up;
    case SDLK_KP_2: return HostKey::Down;
    case SDLK_KP_4: return HostKey::Left;
    case SDLK_KP_6: return HostKey::Right;
    case SDLK_KP_7: return HostKey::Home;
    case SDLK_KP_1: return HostKey::End;
    case SDLK_KP_9: return HostKey::PageUp;
    case SDLK_KP_3: return HostKey::PageDown;
    case SDLK_KP_0: return HostKey::Insert;
    case SDLK_KP_PERIOD: return HostKey::Delete;
    default: return HostKey::None;
    }
}

// Xlib's error report, as laid out in <X11/Xlib.h> (nothing of libX11 is
// linked; SDL loads it).
struct X11ErrorEvent {
    int type;
    void* display;
    unsigned long resourceId, serial;
    unsigned char errorCode, requestCode, minorCode;
};
using X11ErrorHandler = int (*)(void*, X11ErrorEvent*);
X11ErrorHandler previousX11ErrorHandler = nullptr;

// SDL wakes its event wait by sending an event to the window over a second
// connection; when the window is destroyed before the server takes that
// event, the error comes back when SDL closes the connection, and Xlib's
// default handler ends the program with status 1. An event sent to a window
// that is gone is lost harmlessly; every other error goes on as before.
int IgnoreEventsSentToGoneWindows(void* display, X11ErrorEvent* error) {
    const unsigned char kBadWindow = 3, kSendEvent = 25;
    if (error->errorCode == kBadWindow && error->requestCode == kSendEvent) return 0;
    return previousX11ErrorHandler ? previousX11ErrorHandler(display, error) : 0;
}

// Before SDL starts: SDL puts its own handler in front of the one it finds
// and, when it closes its connections, puts the one it found back, so only
// a handler in place before it is still there at that moment.
void InstallX11ErrorHandler() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || previousX11ErrorHandler) return;
    void* lib = ::dlopen("libX11.so.6", RTLD_LAZY);  // the one SDL loads; kept
    if (!lib) return;
    using SetErrorHandler = X11ErrorHandler (*)(X11ErrorHandler);
    auto set = reinterpret_cast<SetErrorHandler>(::dlsym(lib, "XSetErrorHandler"));
    if (!set) return;
    X11ErrorHandler previous = set(IgnoreEventsSentToGoneWindows);
    if (previous != IgnoreEventsSentToGoneWindows) previousX11ErrorHandler = previous;
}

class WindowBackend final : public PacedBackend {
public:
    ~WindowBackend() override {
        gl_.reset();
        if (prescaled_) SDL_DestroyTexture(prescaled_);
        if (noticeTexture_) SDL_DestroyTexture(noticeTexture_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (SDL_WasInit(0) == 0) SDL_Quit();  // also ends SDL's D-Bus connection
    }

    bool Open(const Options& options, std::string& error) {
        squarePixels_ = options.squarePixels;
        noticeSerial_ = TheMachine().desktop.noticeSerial;
        fixedScale_ = options.scale > 0 ? options.scale : 0;
        integerScale_ = options.integerScale;
        programName_ = options.programName;
        programTitle_ = ProgramTitle(options);
        icon_ = options.program ? options.program->icon : nullptr;
        grabWanted_ = options.grabKeyboard;
        // The desktop groups and names our windows by this class (X11's
        // WM_CLASS, Wayland's app id); SDL reads it from the environment.
        const std::string windowClass = WindowClass(options);
        ::setenv("SDL_VIDEO_X11_WMCLASS", windowClass.c_str(), 0);
        ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", windowClass.c_str(), 0);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // Our own close path handles Alt+F4 (it reaches the program when grabbed).
        SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
        // SDL's own log (its warnings) is not the user's business.
        SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
        InstallX11ErrorHandler();
        // Only the displays the environment names are tried: SDL would go
        // on to Wayland after an X display that does not open (and
        // libwayland complain about XDG_RUNTIME_DIR), and the user would not
        // hear that it was the display.
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* requested = SDL_getenv("SDL_VIDEODRIVER");
        const bool haveX11 = x11 && *x11, haveWayland = wayland && *wayland;
        if (!(requested && *requested) && (haveX11 || haveWayland)) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, haveX11 && haveWayland ? "x11,wayland" : haveX11 ? "x11" : "wayland");
        }
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            if (attempt > 0) SDL_Delay(50);  // a busy server now and then refuses the first connection
            started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        }
        if (!started) {
            error = requested && *requested ? SDL_GetError()
                    : haveX11 && !haveWayland ? std::string("cannot open display ") + x11
                    : haveWayland && !haveX11 ? std::string("cannot connect to the Wayland display ") + wayland
                                              : SDL_GetError();
            return false;
        }
        if (!RealDisplay(error)) return false;
        start_ = SDL_GetPerformanceCounter();
        frequency_ = SDL_GetPerformanceFrequency();
        // The window fits the screen the program spends its time on, at the
        // largest whole factor the desktop has room for; it keeps its size
        // when the program changes mode.
        int width, height;
        HomeScreenSize(options, width, height);
        int scale = fixedScale_;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            // Room for the window's title bar and frame.
            int fits = FittingScale(width, height, usable.w, usable.h - kDecorationHeight);
            if (scale == 0) {
                scale = fits;
            } else if (scale > fits && !options.fullscreen) {
                std::fprintf(stderr, "%s: --scale %d does not fit the desktop (%dx%d); using %d\n",
                             programName_.empty() ? "vpc" : programName_.c_str(), scale, usable.w,
                             usable.h, fits);
                scale = fixedScale_ = fits;
            }
        }
        if (scale == 0) scale = 1;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        title_ = WindowTitle(programTitle_, TitleState{});
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width * scale, height * scale, flags);
        if (!window_) {
            error = SDL_GetError();
            return false;
        }
        // Where GL can only be software, the renderer is not even tried: making
        // one loads the whole GL stack (tens of MB) only to throw it away.
        const bool renderDriverChosen = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
        renderer_ = !renderDriverChosen && X11WithoutDirectRendering() ? nullptr : SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_ && !renderDriverChosen && X11WithoutDirectRendering()) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (!SDL_GetWindowSurface(window_)) {
                error = std::string("no window surface: ") + SDL_GetError();
                return false;
            }
        } else if (renderer_ && !renderDriverChosen && SoftwareGl()) {
            // A GL without a GPU (Xvfb, llvmpipe) costs far more CPU per frame
            // than scaling into the window's own surface and sending only
            // what changed.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (!SDL_GetWindowSurface(window_)) {
                error = std::string("no window surface: ") + SDL_GetError();
                return false;
            }
        } else if (!renderer_) {
            error = std::string("no renderer: ") + SDL_GetError();
            return false;
        } else if (const char* kind = GlRenderer()) {
            // SDL chose OpenGL: the picture is drawn with a context of our
            // own (gl_presenter.h), SDL's renderer only where that fails.
            const bool es = std::strcmp(kind, "opengles2") == 0;
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            std::string glError;
            gl_ = GlPresenter::Open(window_, es, glError);
            if (!gl_ && !(renderer_ = SDL_CreateRenderer(window_, -1, 0))) {
                error = std::string("no renderer: ") + SDL_GetError();
                return false;
            }
        }
        SDL_DisplayMode mode;
        presentInterval_ = kTick;
        int display = SDL_GetWindowDisplayIndex(window_);
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 &&
            mode.refresh_rate > 0 && mode.refresh_rate < 70) {
            presentInterval_ = kSecond / uint64_t(mode.refresh_rate);
        }
        FindX11Connection();
        NameX11Window(title_);
        SDL_ShowCursor(SDL_DISABLE);  // the host pointer is hidden over our window
        SDL_StartTextInput();
        SetIcon();
        ApplyGrab();
        nextPresent_ = 0;
        return true;
    }

    uint64_t Now() const override {
        uint64_t ticks = SDL_GetPerformanceCounter() - start_;
        return uint64_t(double(ticks) * double(kSecond) / double(frequency_));
    }

    // The desktop's clipboard; standard error says so once.
    void Copy(const std::string& utf8) override {
        if (SDL_SetClipboardText(utf8.c_str()) == 0) {
            Notice("copied", "Ctrl+Shift+C copied the text to the clipboard");
        } else {
            Notice("copy failed", std::string("cannot copy to the clipboard: ") + SDL_GetError());
        }
    }

    void Linger() override {
        lingering_ = true;
        redraw_ = true;
        Service();
        UpdateTitle();
        for (;;) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, int(kTick / 1'000'000) + 1)) {
                if (EndsLingering(event)) break;
                if (event.type == SDL_WINDOWEVENT && event.window.event != SDL_WINDOWEVENT_CLOSE) {
                    Handle(event);  // focus, exposure, size
                }
            }
            Service();
        }
        lingering_ = false;
    }

    // For tests: the picture last presented (unscaled) and the rectangle it
    // fills in the window's drawable.
    const Frame& Shown() const { return frame_; }
    SDL_Window* Window() const { return window_; }

private:
    // An X server that offers no direct rendering (Xvfb, most remote
    // displays) gives GL only in software.
    bool X11WithoutDirectRendering() const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
        void* lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib) return false;
        using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
        auto query = reinterpret_cast<QueryExtension>(::dlsym(lib, "XQueryExtension"));
        if (!query) return false;
        int opcode, event, error;
        return !query(info.info.x11.display, "DRI3", &opcode, &event, &error) &&
               !query(info.info.x11.display, "DRI2", &opcode, &event, &error);
    }

    // "opengl" or "opengles2" when the renderer SDL chose draws with them.
    const char* GlRenderer() const {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) != 0) return nullptr;
        if (std::strcmp(info.name, "opengl") == 0) return "opengl";
        if (std::strcmp(info.name, "opengles2") == 0) return "opengles2";
        return nullptr;
    }

    bool SoftwareGl() const {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
            return false;
        }
        using GetString = const unsigned char* (*)(unsigned);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* name = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
        if (!name) return false;
        std::string renderer(reinterpret_cast<const char*>(name));
        for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
            if (renderer.find(soft) != std::string::npos) return true;
        }
        return false;
    }

    // Without a display SDL settles for a driver that shows nothing. Now and
    // then it does so with a display there too (its first connection
    // failed): the display's own driver is then tried again.
    static bool RealDisplay(std::string& error) {
        const char* requested = SDL_getenv("SDL_VIDEODRIVER");
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || !RefuseVideoDriver(driver, requested)) return true;
        std::string refused = driver;
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (const char* own : {wayland && *wayland ? "wayland" : nullptr, x11 && *x11 ? "x11" : nullptr}) {
                if (!own) continue;
                SDL_VideoQuit();
                if (SDL_VideoInit(own) == 0) return true;
            }
            if (!(x11 && *x11) && !(wayland && *wayland)) break;
            SDL_Delay(50);
        }
        error = "no display to show it on (SDL offers only its " + refused + " driver)";
        return false;
    }

    static bool EndsLingering(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
        case SDL_MOUSEBUTTONDOWN: return true;
        case SDL_WINDOWEVENT: return event.window.event == SDL_WINDOWEVENT_CLOSE;
        case SDL_KEYDOWN: {
            // A modifier alone starts a desktop chord (Alt+Tab), not an answer.
            SDL_Keycode k = event.key.keysym.sym;
            bool modifier = k == SDLK_LSHIFT || k == SDLK_RSHIFT || k == SDLK_LCTRL || k == SDLK_RCTRL ||
                            k == SDLK_LALT || k == SDLK_RALT || k == SDLK_LGUI || k == SDLK_RGUI ||
                            k == SDLK_MODE || k == SDLK_CAPSLOCK || k == SDLK_NUMLOCKCLEAR;
            return !event.key.repeat && !modifier;
        }
        default: return false;
        }
    }

    bool TakeHostInput() override { return PumpEvents(); }
    uint64_t PresentInterval() const override { return presentInterval_; }

    // The shown shape of an unscaled picture: the text screen, 640x400 and
    // 320x200 fill a 4:3 screen; 640x480 has square pixels already.
    void ShownSize(int width, int height, int& shownWidth, int& shownHeight) const {
        shownWidth = width, shownHeight = height;
        if (!squarePixels_ && width * 3 != height * 4) shownHeight = width * 3 / 4;
    }

    // Where the picture goes in the window: as large as the window allows
    // with its shape kept, centred; with --integer-scale at the largest whole
    // factor (or --scale's), with black borders.
    SDL_Rect Destination() const {
        int outputWidth = 0, outputHeight = 0;
        OutputSize(outputWidth, outputHeight);
        int width, height;
        ShownSize(frame_.width, frame_.height, width, height);
        SDL_Rect r{0, 0, width, height};
        if (width <= 0 || height <= 0 || outputWidth <= 0 || outputHeight <= 0) return r;
        int scale = integerScale_ ? fixedScale_ : 0;
        int fits = std::min(outputWidth / width, outputHeight / height);
        if (integerScale_ && (scale == 0 || scale > fits)) scale = fits;
        if (scale >= 1) {
            r.w = width * scale, r.h = height * scale;
        } else if (int64_t(outputWidth) * height <= int64_t(outputHeight) * width) {
            r.w = outputWidth, r.h = std::max(1, int(int64_t(outputWidth) * height / width));
        } else {
            r.h = outputHeight, r.w = std::max(1, int(int64_t(outputHeight) * width / height));
        }
        r.x = (outputWidth - r.w) / 2, r.y = (outputHeight - r.h) / 2;
        return r;
    }

    // Takes all waiting host events into the machine; true when one of them
    // was input for the program.
    // A program polling in a tight loop asks far more often than the host
    // can have anything new; reading the display connection at most once a
    // millisecond keeps that cheap.
    bool PumpEvents(bool force = false) {
        uint64_t now = Now();
        if (!force && now - lastPump_ < kPumpInterval) return false;
        lastPump_ = now;
        bool input = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) input |= Handle(event);
        return input;
    }

    bool Handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            HostCloseRequest();
            return true;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: HostCloseRequest(); return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST: ApplyGrab(); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                // The picture moves under the host pointer: the host pointer
                // goes to where the drawn pointer now is.
                HoldPointer();
                redraw_ = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED: redraw_ = true; break;
            default: break;
            }
            return false;
        case SDL_KEYDOWN: return KeyDown(event.key);
        case SDL_TEXTINPUT: return TextInput(event.text);
        case SDL_MOUSEMOTION:
            if (Now() < holdPointerUntil_) return false;  // the window moves, not the pointer
            if (event.motion.x == warpedX_ && event.motion.y == warpedY_) {
                warpedX_ = warpedY_ = -1;  // our own warp: the driver is there already
                return false;
            }
            warpedX_ = warpedY_ = -1;
            PointerAt(event.motion.x, event.motion.y);
            return true;
        case SDL_MOUSEWHEEL: {
            int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            if (notches == 0) return false;
            HostWheel(notches);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                         : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                   : -1;
            if (button < 0) return false;
            if (Now() >= holdPointerUntil_) PointerAt(event.button.x, event.button.y);
            HostMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
            return true;
        }
        default: return false;
        }
    }

    bool KeyDown(const SDL_KeyboardEvent& key) {
        SDL_Keycode code = key.keysym.sym;
        Uint16 mod = key.keysym.mod;
        KeyModifiers mods;
        mods.shift = mod & KMOD_SHIFT;
        mods.ctrl = mod & KMOD_CTRL;
        mods.alt = mod & KMOD_ALT;
        // Right Alt is AltGr on many layouts: it types characters, so only
        // the left Alt makes letter and digit chords.
        bool chord = (mod & KMOD_CTRL) || (mod & KMOD_LALT);
        textAfterChord_ = false;
        if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && mods.alt) {
            if (!key.repeat) ToggleFullscreen();
            return false;
        }
        if (code == SDLK_F12 && !mods.alt && !mods.ctrl && !mods.shift) {
            if (!key.repeat) SaveScreenshot();
            return false;
        }
        if (code == kGrabToggleLetter && mods.ctrl && mods.alt) {
            if (!key.repeat) {
                grabWanted_ = !grabWanted_;
                ApplyGrab();
            }
            textAfterChord_ = true;
            return false;
        }
        HostKey host = MapKey(code, mod & KMOD_NUM);
        if (host != HostKey::None) {
            HostKeyPress(host, 0, mods);
            return true;
        }
        if (!chord || !IsPrintableKeycode(code)) return false;  // typed keys come as text
        textAfterChord_ = true;  // the host may still send the chord's character as text
        if (code >= '0' && code <= '9') {
            // The alternative chords: Ctrl+1..0 and Alt+1..0 stand for
            // Ctrl+F1..F10 and Alt+F1..F10, which desktops often claim.
            int n = code == '0' ? 9 : int(code - '1');
            HostKeyPress(HostKey(int(HostKey::F1) + n), 0, mods);
            return true;
        }
        if (code >= 'a' && code <= 'z') {
            HostKeyPress(HostKey::Character, char32_t(code), mods);
            return true;
        }
        return false;
    }

    bool TextInput(const SDL_TextInputEvent& text) {
        if (textAfterChord_) {  // already handled as a chord by its keydown
            textAfterChord_ = false;
            return false;
        }
        SDL_Keymod mod = SDL_GetModState();
        if ((mod & KMOD_CTRL) || (mod & KMOD_LALT)) return false;
        bool input = false;
        const std::string_view typed = text.text;
        for (size_t i = 0; i < typed.size();) {
            char32_t c = cp437::DecodeUtf8Replacing(typed, i);
            if (c == U' ') {
                HostKeyPress(HostKey::Space, 0, {});
            } else {
                HostKeyPress(HostKey::Character, c, {});
            }
            input = true;
        }
        return input;
    }

    void PointerAt(int windowX, int windowY) {
        if (frame_.width <= 0) return;
        // Mouse events come in window coordinates, the picture is placed in
        // drawable pixels (they differ on HiDPI displays).
        int windowWidth, windowHeight, outputWidth, outputHeight;
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        OutputSize(outputWidth, outputHeight);
        double px = windowWidth > 0 ? double(windowX) * outputWidth / windowWidth : windowX;
        double py = windowHeight > 0 ? double(windowY) * outputHeight / windowHeight : windowY;
        SDL_Rect r = Destination();
        int width, height;
        PointerSpace(width, height);
        int x = int((px - r.x) * width / r.w), y = int((py - r.y) * height / r.h);
        HostPointerMoved(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
    }

    // While the window changes size, the host pointer seems to move over it
    // (crossing and motion events from the old and the in-between shapes).
    // The drawn pointer stays; once the window has settled, the host pointer
    // is put where it is.
    void HoldPointer() {
        holdPointerUntil_ = std::max(holdPointerUntil_, Now() + kResizeSettle);
        TheMachine().mouse.warpPending = true;
    }

    void ToggleFullscreen() {
        HoldPointer();
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        redraw_ = true;
    }

    // Into the data directory, named by the program and the time
    // (prog-20261222-143005.png), never over an earlier one.
    void SaveScreenshot() {
        Frame frame;
        RenderScreen(frame);
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        std::string base = (programName_.empty() ? std::string("vpc") : programName_) + "-" + stamp;
        for (int n = 1; n < 1000; ++n) {
            // In the data directory (the current directory the DOS way).
            const std::string name = DataPath(base + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".png");
            // The name is taken exclusively first: never over another file.
            int claimed = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (claimed < 0 && errno == EEXIST) continue;
            int error = claimed < 0 ? errno : 0;
            if (claimed >= 0) ::close(claimed);
            std::string path = FullPath(name);
            errno = 0;
            if (claimed >= 0 && WritePng(name, frame)) {
                Notice("screenshot " + path, "screenshot " + path);
            } else {
                if (!error) error = errno;
                if (claimed >= 0) ::unlink(name.c_str());
                Notice("screenshot " + path, "cannot write the screenshot " + path +
                                                 (error ? std::string(": ") + std::strerror(error) : ""));
            }
            return;
        }
    }

    // The keyboard grab as the user wants it: on with --grab-keyboard or
    // Ctrl+Alt+G, off otherwise (SDL holds it only while we have the focus).
    void ApplyGrab() {
        SDL_SetWindowKeyboardGrab(window_, grabWanted_ ? SDL_TRUE : SDL_FALSE);
        UpdateTitle();
    }

    void UpdateTitle() {
        TitleState state;
        state.answers = TheMachine().desktop.question;
        state.grabbed = grabWanted_;
        state.lingering = lingering_;
        std::string title = WindowTitle(programTitle_, state);
        if (title == title_) return;
        title_ = title;
        SDL_SetWindowTitle(window_, title_.c_str());
        NameX11Window(title_);
    }

    // The program set its pointer's position (or the picture moved): the
    // host pointer goes to the same place, so that the next motion does not
    // make the drawn one jump. Only while the host pointer is over the window.
    void FollowProgramPointer() {
        MouseState& mouse = TheMachine().mouse;
        if (!mouse.warpPending || frame_.width <= 0 || Now() < holdPointerUntil_) return;
        if (!mouse.inUse) {  // no pointer of the program's to agree with
            mouse.warpPending = false;
            return;
        }
        if (SDL_GetMouseFocus() != window_) {
            // A window just shown learns only a moment later that the
            // pointer is over it: the start's position waits for that.
            if (Now() >= kStartSettle) mouse.warpPending = false;
            return;
        }
        mouse.warpPending = false;
        int width, height;
        PointerSpace(width, height);
        double px, py;  // the pixel of the program's screen under the pointer
        switch (TheMachine().video.biosMode) {
        case kModeVesa: px = mouse.x / 4, py = mouse.y / 4; break;
        case kMode320x200: px = mouse.x / 2, py = mouse.y; break;
        default: px = mouse.x, py = mouse.y * 2; break;
        }
        px = std::clamp(px, 0.0, double(width - 1));
        py = std::clamp(py, 0.0, double(height - 1));
        SDL_Rect r = Destination();
        int windowWidth, windowHeight, outputWidth, outputHeight;
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        OutputSize(outputWidth, outputHeight);
        if (outputWidth <= 0 || outputHeight <= 0) return;
        double dx = r.x + (px + 0.5) * r.w / width, dy = r.y + (py + 0.5) * r.h / height;
        int wx = int(dx * windowWidth / outputWidth), wy = int(dy * windowHeight / outputHeight);
        int hostX, hostY;
        SDL_GetMouseState(&hostX, &hostY);
        if (hostX == wx && hostY == wy) return;
        SDL_WarpMouseInWindow(window_, wx, wy);
        warpedX_ = wx, warpedY_ = wy;
    }

    // The program's own icon (ProgramInfo::icon); without one the desktop's.
    void SetIcon() {
        if (!icon_) return;
        constexpr int kSize = ProgramInfo::kIconSize;
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon_), kSize, kSize, 32,
                                                               kSize * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!icon) return;
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }

    // The window's size in pixels (more than its size in points on HiDPI).
    void OutputSize(int& width, int& height) const {
        if (gl_) {
            gl_->DrawableSize(width, height);
        } else if (renderer_) {
            SDL_GetRendererOutputSize(renderer_, &width, &height);
        } else {
            SDL_GetWindowSizeInPixels(window_, &width, &height);
        }
    }

    void Present(bool full) override {
        if (gl_) {
            PresentWithGl(full);
            UpdateTitle();
            return;
        }
        full |= frame_.width == 0;
        ScreenRect dirty = RenderScreenUpdate(frame_, cache_);
        // A mode of another size leaves the old picture in the margins: clear them.
        if (frame_.width != presentedWidth_ || frame_.height != presentedHeight_) full = true;
        presentedWidth_ = frame_.width, presentedHeight_ = frame_.height;
        if (full) dirty = ScreenRect{0, 0, frame_.width, frame_.height};
        if (dirty.width > 0 && dirty.height > 0) {
            if (renderer_) {
                PresentWithRenderer(dirty);
            } else {
                PresentToSurface(dirty, full);
            }
        }
        UpdateTitle();
    }

    // Graphics modes hand the GPU the indices of the rows that changed (and
    // the palette when it changed); text mode its host pixels as elsewhere.
    void PresentWithGl(bool full) {
        const bool text = TheMachine().video.biosMode == kModeText;
        bool changed = full || text != glText_;
        if (text) {
            if (!glText_) cache_.valid = false;
            ScreenRect dirty = RenderScreenUpdate(frame_, cache_);
            if (!glText_) dirty = ScreenRect{0, 0, frame_.width, frame_.height};
            if (dirty.width > 0 && dirty.height > 0) {
                gl_->UploadPixels(frame_, dirty);
                changed = true;
            }
        } else {
            if (glText_) indexCache_.valid = false;
            const IndexUpdate update = IndexedScreenUpdate(indexCache_);
            // Only the size: the pixels are the GPU's.
            frame_.width = update.width, frame_.height = update.height;
            frame_.pixels.clear();
            if (update.paletteChanged) gl_->UploadPalette(indexCache_.palette);
            if (update.rowCount > 0) {
                gl_->UploadIndices(update.width, update.height, update.firstRow, update.rowCount,
                                   indexCache_.Indices() + size_t(update.firstRow) * update.width);
            }
            changed |= update.paletteChanged || update.rowCount > 0;
        }
        glText_ = text;
        if (!changed) return;
        SDL_Rect box;
        const bool notice = NoticeLayout(box);
        if (notice && !noticeUploaded_) {
            gl_->UploadNotice(noticeFrame_);
            noticeUploaded_ = true;
        }
        gl_->Draw(!text, Destination(), notice ? &box : nullptr);
    }

    void AtPresentSlot() override {
        FollowProgramPointer();
        UpdateNotice();
    }

    // A new notice (ShowNotice) is drawn over the picture for a few seconds;
    // one that has had its time is taken away again.
    void UpdateNotice() {
        const DesktopState& desktop = TheMachine().desktop;
        uint64_t now = Now();
        if (desktop.noticeSerial != noticeSerial_) {
            noticeSerial_ = desktop.noticeSerial;
            noticeText_ = desktop.notice;
            noticeUntil_ = now + uint64_t(kNoticeSeconds * double(kSecond));
            noticeLayoutWidth_ = -1;
            redraw_ = true;
        } else if (!noticeText_.empty() && now >= noticeUntil_) {
            noticeText_.clear();
            redraw_ = true;
        }
    }

    // The notice's box for the window's present size, at the bottom left,
    // its font scaled by a whole factor for large windows.
    bool NoticeLayout(SDL_Rect& box) {
        if (noticeText_.empty()) return false;
        int outputWidth, outputHeight;
        OutputSize(outputWidth, outputHeight);
        if (outputWidth != noticeLayoutWidth_ || outputHeight != noticeLayoutHeight_) {
            noticeLayoutWidth_ = outputWidth, noticeLayoutHeight_ = outputHeight;
            noticeScale_ = std::max(1, outputHeight / 540);
            int margin = 8 * noticeScale_;
            RenderNotice(noticeText_, (outputWidth - 2 * margin) / (8 * noticeScale_) - 2, noticeFrame_);
            if (noticeTexture_) SDL_DestroyTexture(noticeTexture_);
            noticeTexture_ = nullptr;
            noticeUploaded_ = false;
        }
        int margin = 8 * noticeScale_;
        box.w = noticeFrame_.width * noticeScale_, box.h = noticeFrame_.height * noticeScale_;
        box.x = margin, box.y = std::max(0, outputHeight - box.h - margin);
        return true;
    }

    void DrawNoticeWithRenderer() {
        SDL_Rect box;
        if (!NoticeLayout(box)) return;
        if (!noticeTexture_) {
            noticeTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                               noticeFrame_.width, noticeFrame_.height);
            if (!noticeTexture_) return;
            SDL_SetTextureScaleMode(noticeTexture_, SDL_ScaleModeNearest);
            SDL_UpdateTexture(noticeTexture_, nullptr, noticeFrame_.pixels.data(), noticeFrame_.width * 4);
        }
        SDL_RenderCopy(renderer_, noticeTexture_, nullptr, &box);
    }

    // Draws the notice over the surface; returns the changed part with the
    // notice's box added.
    SDL_Rect DrawNoticeOnSurface(SDL_Surface* surface, SDL_Rect changed, bool full) {
        SDL_Rect box;
        if (!NoticeLayout(box)) return changed;
        SDL_Rect clip{0, 0, surface->w, surface->h}, shown;
        if (!SDL_IntersectRect(&box, &clip, &shown)) return changed;
        if (!full && !SDL_HasIntersection(&changed, &shown)) return changed;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return changed;
        const int bytes = surface->format->BytesPerPixel;
        for (int y = shown.y; y < shown.y + shown.h; ++y) {
            const uint32_t* source = noticeFrame_.pixels.data() + size_t((y - box.y) / noticeScale_) * noticeFrame_.width;
            uint8_t* row = reinterpret_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch;
            for (int x = shown.x; x < shown.x + shown.w; ++x) {
                uint32_t p = source[(x - box.x) / noticeScale_];
                Uint32 mapped = SDL_MapRGB(surface->format, Uint8(p >> 16), Uint8(p >> 8), Uint8(p));
                std::memcpy(row + size_t(x) * bytes, &mapped, size_t(bytes));
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_Rect both;
        SDL_UnionRect(&changed, &shown, &both);
        return both;
    }

    // The picture goes to a texture of its own size; a size that is not a
    // whole multiple of it is reached sharply through a second texture,
    // the picture scaled up by whole factors there, then filtered to its size.
    void PresentWithRenderer(ScreenRect dirty) {
        if (!texture_ || textureWidth_ != frame_.width || textureHeight_ != frame_.height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, frame_.width, frame_.height);
            if (texture_) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            textureWidth_ = frame_.width, textureHeight_ = frame_.height;
            dirty = ScreenRect{0, 0, frame_.width, frame_.height};
        }
        if (!texture_) return;
        SDL_Rect part{dirty.x, dirty.y, dirty.width, dirty.height};
        SDL_UpdateTexture(texture_, &part, frame_.pixels.data() + size_t(dirty.y) * frame_.width + dirty.x,
                          frame_.width * 4);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_Rect r = Destination();
        const int kx = SharpPrescale(frame_.width, r.w), ky = SharpPrescale(frame_.height, r.h);
        const bool whole = r.w == frame_.width * kx && r.h == frame_.height * ky;
        SDL_Texture* shown = texture_;
        if (!whole && r.w >= frame_.width && r.h >= frame_.height) {
            if (!prescaled_ || prescaledWidth_ != frame_.width * kx || prescaledHeight_ != frame_.height * ky) {
                if (prescaled_) SDL_DestroyTexture(prescaled_);
                prescaledWidth_ = frame_.width * kx, prescaledHeight_ = frame_.height * ky;
                prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                               prescaledWidth_, prescaledHeight_);
                if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
            }
            if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
                SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                shown = prescaled_;
            }
        }
        SDL_RenderCopy(renderer_, shown, nullptr, &r);
        DrawNoticeWithRenderer();
        SDL_RenderPresent(renderer_);
    }

    // The changed part scaled (sharp_scale.h) straight into the window's
    // surface; only that part goes to the display.
    void PresentToSurface(ScreenRect dirty, bool full) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        SDL_Rect r = Destination();
        if (full) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        if (r.w <= 0 || r.h <= 0) return;
        const int fw = frame_.width, fh = frame_.height;
        if (int(columns_.size()) != r.w || tapsWidth_ != fw) columns_ = SharpScaleTaps(fw, r.w), tapsWidth_ = fw;
        if (int(rows_.size()) != r.h || tapsHeight_ != fh) rows_ = SharpScaleTaps(fh, r.h), tapsHeight_ = fh;
        // Host pixels take from two source pixels: one more on each side of
        // the changed part may look different.
        auto first = [](int from, int shown, int size) { return int((int64_t(from) * shown + size - 1) / size); };
        int x0 = first(dirty.x, r.w, fw) - 2, x1 = first(dirty.x + dirty.width, r.w, fw) + 2;
        int y0 = first(dirty.y, r.h, fh) - 2, y1 = first(dirty.y + dirty.height, r.h, fh) + 2;
        // Within the picture and the surface, in the picture's coordinates.
        x0 = std::max({x0, 0, -r.x}), y0 = std::max({y0, 0, -r.y});
        x1 = std::min({x1, r.w, surface->w - r.x}), y1 = std::min({y1, r.h, surface->h - r.y});
        if (x1 <= x0 || y1 <= y0) return;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        Uint32 format = surface->format->format;
        auto* pixels = reinterpret_cast<uint8_t*>(surface->pixels);
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
            SharpScale(frame_, columns_, rows_, x0, y0, x1, y1,
                       pixels + size_t(r.y) * surface->pitch + size_t(r.x) * 4, surface->pitch);
        } else {
            std::vector<uint32_t> line(size_t(r.w));
            const int bytes = surface->format->BytesPerPixel;
            for (int y = y0; y < y1; ++y) {
                SharpScale(frame_, columns_, rows_, x0, y, x1, y + 1,
                           reinterpret_cast<uint8_t*>(line.data()), 0);  // pitch 0: every row into `line`
                uint8_t* row = pixels + size_t(r.y + y) * surface->pitch;
                for (int x = x0; x < x1; ++x) {
                    uint32_t p = line[size_t(x)];
                    Uint32 mapped = SDL_MapRGB(surface->format, Uint8(p >> 16), Uint8(p >> 8), Uint8(p));
                    std::memcpy(row + size_t(r.x + x) * bytes, &mapped, size_t(bytes));
                }
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_Rect changed{r.x + x0, r.y + y0, x1 - x0, y1 - y0};
        changed = DrawNoticeOnSurface(surface, changed, full);
        if (full) {
            SDL_UpdateWindowSurface(window_);
        } else {
            SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
        }
    }

    // Sleeps until the deadline, taking events and serving the clock on
    // the way; returns early when input arrives.
    void WaitUntil(uint64_t deadline) override {
        deadline = std::min(deadline, TheScript().NextActionTime());
        for (;;) {
            uint64_t now = Now();
            if (now >= deadline) break;
            int timeout = int((deadline - now + 999'999) / 1'000'000);
            if (x11Fd_ >= 0 && now - lastRealPump_ < kRealPumpInterval &&
                !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && x11Queued_(x11Display_, 0) == 0) {
                // Sleep on the display connection itself: SDL's own wait
                // reads it many times over at every wake-up.
                pollfd watch{x11Fd_, POLLIN, 0};
                int ready = ::poll(&watch, 1, timeout);
                lastPump_ = Now();
                if (ready <= 0) continue;
            }
            lastRealPump_ = Now();
            SDL_Event event;
            bool got = SDL_WaitEventTimeout(&event, timeout);
            lastPump_ = Now();  // the wait has read the connection
            if (got) {
                bool input = Handle(event);
                input |= PumpEvents(true);
                if (input || TheMachine().closeRequested) break;
            }
        }
        Service();
    }

    // The X connection, when the video driver is X11 (from the libX11 that
    // SDL loaded; nothing is linked for it).
    void FindX11Connection() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
        void* lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib) return;
        using ConnectionNumber = int (*)(void*);
        auto number = reinterpret_cast<ConnectionNumber>(::dlsym(lib, "XConnectionNumber"));
        x11Queued_ = reinterpret_cast<int (*)(void*, int)>(::dlsym(lib, "XEventsQueued"));
        if (!number || !x11Queued_) return;
        x11Display_ = info.info.x11.display;
        x11Fd_ = number(x11Display_);
        x11Window_ = info.info.x11.window;
        x11InternAtom_ = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(::dlsym(lib, "XInternAtom"));
        x11ChangeProperty_ = reinterpret_cast<int (*)(void*, unsigned long, unsigned long, unsigned long, int, int,
                                                      const unsigned char*, int)>(::dlsym(lib, "XChangeProperty"));
    }

    // SDL names the window through the C library's locale, which is "C"
    // here: the title's dashes would arrive garbled. The desktop reads the
    // UTF-8 name; the old Latin-1 one gets plain hyphens.
    void NameX11Window(const std::string& title) {
        if (!x11Display_ || !x11InternAtom_ || !x11ChangeProperty_) return;
        unsigned long utf8 = x11InternAtom_(x11Display_, "UTF8_STRING", 0);
        const int kReplace = 0, kStringAtom = 31, kWmNameAtom = 39;  // Xlib's PropModeReplace, XA_STRING, XA_WM_NAME
        for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
            x11ChangeProperty_(x11Display_, x11Window_, x11InternAtom_(x11Display_, property, 0), utf8, 8, kReplace,
                               reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        }
        std::string latin;
        for (size_t i = 0; i < title.size();) {
            char32_t c = cp437::DecodeUtf8Replacing(title, i);
            latin += c < 0x100 ? char(c) : '-';
        }
        x11ChangeProperty_(x11Display_, x11Window_, kWmNameAtom, kStringAtom, 8, kReplace,
                           reinterpret_cast<const unsigned char*>(latin.data()), int(latin.size()));
    }

    int x11Fd_ = -1;
    void* x11Display_ = nullptr;
    int (*x11Queued_)(void*, int) = nullptr;  // mode 0: QueuedAlready
    unsigned long x11Window_ = 0;
    unsigned long (*x11InternAtom_)(void*, const char*, int) = nullptr;
    int (*x11ChangeProperty_)(void*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*,
                              int) = nullptr;
    uint64_t lastRealPump_ = 0;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool squarePixels_ = false;
    int fixedScale_ = 0;
    std::string programName_, programTitle_, title_;
    const uint32_t* icon_ = nullptr;
    bool grabWanted_ = false;   // the user asked for the keyboard grab
    bool lingering_ = false;    // the program has ended; waiting to close
    int warpedX_ = -1, warpedY_ = -1;  // where our last warp put the host pointer
    uint64_t holdPointerUntil_ = 0;    // host pointer motion is not the user's until then
    uint64_t start_ = 0, frequency_ = 1;
    uint64_t presentInterval_ = kTick, lastPump_ = 0;
    bool textAfterChord_ = false;
    Frame frame_;
    ScreenCache cache_;
    // Drawing with our own GL context: what the GPU was last given.
    std::unique_ptr<GlPresenter> gl_;
    IndexCache indexCache_;
    bool glText_ = false, noticeUploaded_ = false;
    // The notice over the picture (ShowNotice) and until when it shows.
    uint32_t noticeSerial_ = 0;
    std::string noticeText_;
    uint64_t noticeUntil_ = 0;
    Frame noticeFrame_;
    SDL_Texture* noticeTexture_ = nullptr;
    int noticeScale_ = 1, noticeLayoutWidth_ = -1, noticeLayoutHeight_ = -1;
    SDL_Texture* prescaled_ = nullptr;  // the picture scaled by whole factors (sharp scaling)
    int prescaledWidth_ = 0, prescaledHeight_ = 0;
    bool integerScale_ = false;
    std::vector<ScaleTap> columns_, rows_;  // the surface's scaling
    int tapsWidth_ = 0, tapsHeight_ = 0;
    int presentedWidth_ = 0, presentedHeight_ = 0;  // the frame size last put on the window
};

}  // namespace

namespace {

Backend* OpenWindowBackend(const Options& options, std::string& error) {
    auto* backend = new WindowBackend();
    if (!backend->Open(options, error)) {
        delete backend;
        return nullptr;
    }
    return backend;
}

}  // namespace

#if VPC_WINDOW_ENTRY
}  // namespace vpc

// The module's entry point, found by the loader (window_module.cpp).
extern "C" __attribute__((visibility("default"))) vpc::Backend* vpc_CreateWindowBackend(
    const vpc::Options& options, std::string& error) {
    return vpc::OpenWindowBackend(options, error);
}
#else
Backend* CreateWindowBackend(const Options& options, std::string& error) {
    return OpenWindowBackend(options, error);
}

}  // namespace vpc
#endif

// Under LeakSanitizer: what the host's libraries keep until exit (D-Bus, used
// by SDL for input methods, the GL driver probed at start, and what SDL itself
// allocates through drivers it has unloaded again) is theirs; so is what the
// GL driver keeps of a draw (DrawOnce allocates nothing itself; the driver's
// module is gone by the end, so only our frame names it).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\nleak:libSDL2\n"
           "leak:vpc::GlPresenter::DrawOnce\n";
}
