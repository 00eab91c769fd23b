// The machine state, the backend registry, host input and the key table.
#include "platform/machine.h"

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/script.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cp437/cp437.h"

namespace vpc {

namespace {

Machine* machine = nullptr;

void CloseLeftovers(Machine& m) {
    for (int& fd : m.files.open) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (m.files.kept.fd >= 0) ::close(m.files.kept.fd);
    m.files.kept.fd = -1;
    PrinterCloseLeftovers(m.printer);
}

// The VGA's power-on 256-colour table: 16 CGA colours, 16 greys, then three
// intensities x three saturations of a 24-step colour wheel, 8 black.
void LoadVga256(uint8_t dac[256][3]) {
    static const uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    static const uint8_t kRamps[9][5] = {
        {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    for (int i = 0; i < 16; ++i) {
        uint8_t level = (i & 8) ? 21 : 0;
        dac[i][0] = level + ((i & 4) ? 42 : 0);
        dac[i][1] = level + ((i & 2) ? 42 : 0);
        dac[i][2] = level + ((i & 1) ? 42 : 0);
    }
    dac[6][1] = 21;  // brown, not dark yellow
    for (int i = 0; i < 16; ++i) dac[16 + i][0] = dac[16 + i][1] = dac[16 + i][2] = kGreys[i];
    for (int block = 0; block < 9; ++block) {
        const uint8_t* r = kRamps[block];
        // (red, green, blue) as steps 0..4 of the ramp, around the wheel from blue.
        static const uint8_t kWheel[24][3] = {
            {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
            {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
            {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
        };
        for (int hue = 0; hue < 24; ++hue) {
            uint8_t* entry = dac[32 + block * 24 + hue];
            for (int c = 0; c < 3; ++c) entry[c] = r[kWheel[hue][c]];
        }
    }
    for (int i = 248; i < 256; ++i) dac[i][0] = dac[i][1] = dac[i][2] = 0;
}

// Mode 3 loads the 64 EGA colours (rgbRGB) that the attribute controller
// points its 16 text colours at (0..5, 20, 7, 56..63).
void LoadEga64(uint8_t dac[256][3]) {
    std::memset(dac, 0, 256 * 3);
    for (int i = 0; i < 64; ++i) {
        dac[i][0] = ((i & 4) ? 42 : 0) + ((i & 32) ? 21 : 0);
        dac[i][1] = ((i & 2) ? 42 : 0) + ((i & 16) ? 21 : 0);
        dac[i][2] = ((i & 1) ? 42 : 0) + ((i & 8) ? 21 : 0);
    }
}

// The machine's first storage comes from calloc, which hands a block this
// large out as untouched zero pages: memory a run never uses (the graphics
// memory of a text-mode run) then costs it nothing, where value-initialising
// (new Machine()) would write every page of it at start. Default
// initialisation leaves the arrays as calloc gave them, all zero, as a
// machine is after power-on; the members with initialisers get them.
Machine* NewMachine() {
    void* storage = std::calloc(1, sizeof(Machine));
    if (!storage) throw std::bad_alloc();
    // The zeros count: the compiler must not take them for dead stores
    // because the object's life begins after them.
    asm volatile("" : : "r"(storage) : "memory");
    return new (storage) Machine;
}

}  // namespace

Machine& TheMachine() {
    if (!machine) machine = NewMachine();
    return *machine;
}

void LoadDefaultDac(uint8_t mode) {
    auto& dac = TheMachine().video.dac;
    if (mode == kModeText) {
        LoadEga64(dac);
    } else {
        LoadVga256(dac);
    }
}

void ResetMachine(const Options& options) {
    if (!machine) {
        machine = NewMachine();
    } else {
        CloseLeftovers(*machine);
        machine->~Machine();
        new (machine) Machine();  // value-initialised: the arrays start at zero again
    }
    Machine& m = *machine;
    m.options = options;
    m.mouse.present = !options.noMouse;
    m.runtime.heapBudget = options.heapBytes;
    m.runtime.randomSeed = options.seed;
    m.console.ansi = ::isatty(STDOUT_FILENO);
    TheScript().Clear();
    SetVideoMode(kModeText);
}

Backend* CurrentBackend() { return TheMachine().backend; }
void SetCurrentBackend(Backend* b) { TheMachine().backend = b; }

// ---------------------------------------------------------------- poll points

namespace {

void DeliverMouseEvents(Machine& m) {
    MouseState& mouse = m.mouse;
    uint16_t events = uint16_t((mouse.moved ? 1 : 0) | mouse.buttonEvents);
    if (!events || mouse.inEventRoutine) return;
    mouse.moved = false;
    mouse.buttonEvents = 0;
    events &= mouse.eventMask;
    if (!events || !mouse.routine) return;
    mouse.inEventRoutine = true;
    try {
        mouse.routine(events, mouse.buttons, uint16_t(mouse.x), uint16_t(mouse.y));
    } catch (...) {
        mouse.inEventRoutine = false;
        throw;
    }
    mouse.inEventRoutine = false;
}

}  // namespace

void PollPoint(PollKind kind) {
    if (Backend* backend = TheMachine().backend) backend->Poll(kind);
    ReleaseWheelKey();
    DeliverPending();
}

void DeliverPending() {
    Machine& m = TheMachine();
    PrinterPump();
    DeliverMouseEvents(m);
    if (m.closeRequested && !m.closeDelivered) {
        m.closeDelivered = true;
        throw CloseRequest{};
    }
}

// ---------------------------------------------------------------- host input

namespace {

// BIOS scan codes of the US layout's letter keys, for Alt+letter.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

bool Extended(uint8_t& code, uint8_t& scan, uint8_t value) {
    code = 0;
    scan = value;
    return true;
}

bool Plain(uint8_t& code, uint8_t& scan, uint8_t c, uint8_t s) {
    code = c;
    scan = s;
    return true;
}

}  // namespace

bool TranslateKey(HostKey key, char32_t character, KeyModifiers mods, uint8_t& code,
                  uint8_t& scan) {
    code = scan = 0;
    if (key >= HostKey::F1 && key <= HostKey::F10) {
        uint8_t n = uint8_t(int(key) - int(HostKey::F1));
        uint8_t base = mods.alt ? 104 : mods.ctrl ? 94 : mods.shift ? 84 : 59;
        return Extended(code, scan, uint8_t(base + n));
    }
    if (key == HostKey::F11 || key == HostKey::F12) {
        uint8_t n = key == HostKey::F12 ? 1 : 0;
        uint8_t base = mods.alt ? 139 : mods.ctrl ? 137 : mods.shift ? 135 : 133;
        return Extended(code, scan, uint8_t(base + n));
    }
    switch (key) {
    case HostKey::None: return false;
    case HostKey::Enter: return Plain(code, scan, mods.ctrl ? 10 : 13, 28);
    case HostKey::Escape: return Plain(code, scan, 27, 1);
    case HostKey::Space: return Plain(code, scan, 32, 57);
    case HostKey::Backspace: return Plain(code, scan, mods.ctrl ? 127 : 8, 14);
    case HostKey::Tab:
        if (mods.shift) return Extended(code, scan, 15);
        return Plain(code, scan, 9, 15);
    case HostKey::Home: return Extended(code, scan, mods.ctrl ? 119 : 71);
    case HostKey::Up: return Extended(code, scan, 72);
    case HostKey::PageUp: return Extended(code, scan, mods.ctrl ? 132 : 73);
    case HostKey::Left: return Extended(code, scan, mods.ctrl ? 115 : 75);
    case HostKey::Right: return Extended(code, scan, mods.ctrl ? 116 : 77);
    case HostKey::End: return Extended(code, scan, mods.ctrl ? 117 : 79);
    case HostKey::Down: return Extended(code, scan, 80);
    case HostKey::PageDown: return Extended(code, scan, mods.ctrl ? 118 : 81);
    case HostKey::Insert: return Extended(code, scan, 82);
    case HostKey::Delete: return Extended(code, scan, 83);
    case HostKey::Character: break;
    default: return false;
    }
    // A printable character, already shifted by the host's layout.
    char32_t lower = (character >= U'A' && character <= U'Z') ? character + 32 : character;
    if (mods.alt) {
        if (lower >= U'a' && lower <= U'z') return Extended(code, scan, kLetterScan[lower - U'a']);
        if (character >= U'1' && character <= U'9') return Extended(code, scan, uint8_t(120 + character - U'1'));
        if (character == U'0') return Extended(code, scan, 129);
        return false;
    }
    if (mods.ctrl) {
        if (lower >= U'a' && lower <= U'z') {
            return Plain(code, scan, uint8_t(lower - U'a' + 1), kLetterScan[lower - U'a']);
        }
        return false;
    }
    if (character < 32 || character == 127) return false;
    auto byte = cp437::FromUnicode(character);
    if (!byte || *byte < 32) return false;
    uint8_t s = (lower >= U'a' && lower <= U'z') ? kLetterScan[lower - U'a'] : 0;
    return Plain(code, scan, *byte, s);
}

void PushKeystroke(uint8_t code, uint8_t scan) {
    KeyboardState& k = TheMachine().keyboard;
    int next = (k.tail + 1) % (KeyboardState::kCapacity + 1);
    if (next == k.head) return;  // full: the BIOS beeps and drops it
    k.buffer[k.tail] = uint16_t(scan << 8 | code);
    k.tail = next;
}

void HostKeyPress(HostKey key, char32_t character, KeyModifiers modifiers) {
    ++TheMachine().hostInputs;
    // Ctrl+Shift+C is the host's copy; the program never sees it (as Ctrl+C
    // it meant nothing to it).
    if (key == HostKey::Character && modifiers.ctrl && modifiers.shift && !modifiers.alt &&
        (character == U'c' || character == U'C')) {
        CopyToClipboard();
        return;
    }
    uint8_t code, scan;
    if (TranslateKey(key, character, modifiers, code, scan)) PushKeystroke(code, scan);
}

void HostPointerMoved(int x, int y) {
    Machine& m = TheMachine();
    MouseState& mouse = m.mouse;
    int dx, dy;
    switch (m.video.biosMode) {
    case kModeVesa: dx = 4 * x, dy = 4 * y; break;   // quarter pixels
    case kMode320x200: dx = 2 * x, dy = y; break;    // virtual 640x200
    default: dx = x, dy = y / 2; break;              // text: 640x400 pixels on 640x200
    }
    dx = std::clamp(dx, mouse.minX, mouse.maxX);
    dy = std::clamp(dy, mouse.minY, mouse.maxY);
    if (dx == mouse.x && dy == mouse.y) return;
    ++m.hostInputs;
    mouse.x = dx, mouse.y = dy;
    mouse.moved = true;
}

void PointerSpace(int& width, int& height) {
    const VideoState& v = TheMachine().video;
    if (v.biosMode == kModeVesa) {
        width = 640, height = v.vesaMode == 0x101 ? 480 : 400;
    } else if (v.biosMode == kModeText) {
        width = 640, height = 400;
    } else {
        width = 320, height = 200;
    }
}

void HostMouseButton(int button, bool down) {
    if (button < 0 || button > 1) return;
    MouseState& mouse = TheMachine().mouse;
    uint16_t bit = uint16_t(1 << button);
    bool wasDown = mouse.buttons & bit;
    if (down == wasDown) return;
    ++TheMachine().hostInputs;
    if (down) {
        mouse.buttons |= bit;
        mouse.latched |= bit;
        mouse.latchSeen &= uint16_t(~bit);
        if (Backend* backend = CurrentBackend()) mouse.pressedAt[button] = backend->Now();
        mouse.buttonEvents |= button == 0 ? 2 : 8;
    } else {
        mouse.buttons &= uint16_t(~bit);
        mouse.buttonEvents |= button == 0 ? 4 : 16;
    }
}

void HostCloseRequest() {
    ++TheMachine().hostInputs;
    TheMachine().closeRequested = true;
}

}  // namespace vpc
