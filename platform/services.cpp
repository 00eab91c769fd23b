// The services of vpc.h on the machine state: video BIOS, VESA BIOS, VGA
// ports, keyboard, mouse driver, run-time. Console, files and printer are in
// their own files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "platform/machine.h"
#include "platform/script.h"

namespace vpc {

namespace {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void ClearText(VideoState& v) {
    for (size_t i = 0; i + 1 < kTextMemorySize; i += 2) {
        v.textColour[i] = ' ';
        v.textColour[i + 1] = 0x07;
        v.textMono[i] = ' ';
        v.textMono[i + 1] = 0x07;
    }
}

// The program reaches graphics memory up to `end` (a window, the display
// start, a mode's own pages): what the last clearing mode set left there is
// cleared now, so the program finds it as a clear of all memory leaves it.
void ReachMemory(VideoState& v, size_t end) {
    end = std::min(end, kVideoMemorySize);
    if (end > v.memoryCleared) {
        const size_t stop = std::min(end, v.memoryUsed);
        if (stop > v.memoryCleared) std::memset(v.memory + v.memoryCleared, 0, stop - v.memoryCleared);
        v.memoryCleared = end;
    }
    v.memoryUsed = std::max(v.memoryUsed, end);
}

// Before another mode set: what the last clearing set left to clear when
// reached is cleared now, so no mode finds it.
void FinishPendingClear(VideoState& v) {
    if (v.memoryCleared >= v.memoryUsed) return;
    std::memset(v.memory + v.memoryCleared, 0, v.memoryUsed - v.memoryCleared);
    v.memoryUsed = v.memoryCleared;
    v.memoryCleared = kVideoMemorySize;
}

// What a graphics mode addresses from its start: mode 13h its 64 KB
// segment, a VESA mode the two pages of its height; the window and the
// display start reach further.
size_t ModeMemory(uint8_t biosMode, uint16_t vesaMode) {
    if (biosMode == kModeVesa) return size_t(2) * 640 * (vesaMode == 0x101 ? 480 : 400);
    return 0x10000;
}

// What every BIOS or VBE mode set does besides choosing the mode.
void CommonModeSet(VideoState& v, uint8_t biosMode, bool keepMemory, uint16_t vesaMode = 0) {
    FinishPendingClear(v);
    EndMirrorLine();
    DesktopState& desktop = TheMachine().desktop;
    if (biosMode == kModeText) {
        desktop.inputSinceText = false;
    } else {
        desktop.graphicsShown = true;
    }
    v.biosMode = biosMode;
    TheMachine().screenText.told.clear();  // what the program told was of the last screen
    ++TheMachine().screenText.generation;
    v.vesaMode = vesaMode;
    v.displayStartX = v.displayStartY = 0;
    v.windowPosition = 0;
    std::memcpy(v.font, kAdapterFont, sizeof v.font);
    LoadDefaultDac(biosMode);
    v.dacWriteIndex = v.dacWriteStep = v.dacReadIndex = v.dacReadStep = 0;
    v.cursorStart = 13, v.cursorEnd = 14;
    v.cursorRow = v.cursorColumn = 0;
    if (biosMode == kModeText) {
        if (!keepMemory) ClearText(v);
        return;
    }
    // Only what the new mode addresses is cleared, and only where anything
    // was written; memory past that keeps what it holds, as on the card.
    // Memory a VESA mode's window reaches later is cleared then.
    v.memoryCleared = keepMemory ? kVideoMemorySize : 0;
    ReachMemory(v, ModeMemory(biosMode, vesaMode));
    if (!keepMemory) ++v.memoryHandouts;
    if (biosMode != kModeVesa) v.memoryCleared = kVideoMemorySize;  // no window in mode 13h
}

int ShownLines(uint16_t vesaMode) { return vesaMode == 0x101 ? 480 : 400; }

}  // namespace

// ---------------------------------------------------------------- video BIOS

void SetVideoMode(uint8_t mode) {
    bool keep = mode & 0x80;
    mode &= 0x7F;
    // Only the modes the readers use; the BIOS ignores others.
    if (mode != kModeText && mode != kMode320x200) return;
    CommonModeSet(TheMachine().video, mode, keep);
}

uint8_t BiosVideoMode() { return TheMachine().video.biosMode; }

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
    VideoState& v = TheMachine().video;
    v.cursorStart = startLine & 0x3F;
    v.cursorEnd = endLine & 0x1F;
}

void GetCursorShape(uint8_t& startLine, uint8_t& endLine) {
    const VideoState& v = TheMachine().video;
    startLine = v.cursorStart;
    endLine = v.cursorEnd;
}

void SetCursorPosition(uint8_t row, uint8_t column) {
    VideoState& v = TheMachine().video;
    v.cursorRow = row;
    v.cursorColumn = column;
}

void GetCursorPosition(uint8_t& row, uint8_t& column) {
    const VideoState& v = TheMachine().video;
    row = v.cursorRow;
    column = v.cursorColumn;
}

void SelectActivePage(uint8_t) {}

void LoadUserFont(const uint8_t* glyphs, int count, int firstCode, int bytesPerChar, int block) {
    if (block != 0 || !glyphs || bytesPerChar <= 0 || bytesPerChar > 32) return;
    VideoState& v = TheMachine().video;
    for (int i = 0; i < count; ++i) {
        int code = firstCode + i;
        if (code < 0 || code > 255) break;
        uint8_t* glyph = v.font + code * 16;
        std::memset(glyph, 0, 16);
        std::memcpy(glyph, glyphs + size_t(i) * bytesPerChar, size_t(std::min(bytesPerChar, 16)));
    }
}

uint8_t* TextMemory(uint16_t segment) {
    VideoState& v = TheMachine().video;
    if (segment == 0xB800) return v.textColour;
    if (segment == 0xB000) return v.textMono;
    return nullptr;
}

// ---------------------------------------------------------------- VESA BIOS

uint8_t* VideoMemory() {
    VideoState& v = TheMachine().video;
    ++v.memoryHandouts;
    return v.memory;
}

uint16_t VbeControllerInfo(uint8_t info[512]) {
    std::memset(info, 0, 512);
    if (!TheMachine().options.noVesa) std::memcpy(info, "VESA", 4);
    Put16(info + 4, 0x0200);                          // version 2.0
    Put16(info + 18, uint16_t(kVideoMemorySize >> 16));  // 64 KB units
    return kVbeOk;
}

uint16_t VbeModeInfo(uint16_t mode, uint8_t info[256]) {
    std::memset(info, 0, 256);
    mode &= 0x3FFF;
    if (TheMachine().options.noVesa || (mode != 0x100 && mode != 0x101)) return kVbeFailed;
    int lines = ShownLines(mode);
    Put16(info + 0, 0x001B);   // supported, colour, graphics, BIOS output
    info[2] = 0x07;            // window A readable and writable
    Put16(info + 4, 64);       // WinGranularity, KB
    Put16(info + 6, 64);       // WinSize, KB
    Put16(info + 8, 0xA000);   // WinASegment
    Put16(info + 16, 640);     // BytesPerScanLine
    Put16(info + 18, 640);
    Put16(info + 20, uint16_t(lines));
    info[22] = 8, info[23] = 16;  // character cell
    info[24] = 1;                 // planes
    info[25] = 8;                 // BitsPerPixel
    info[26] = 1;                 // banks
    info[27] = 4;                 // packed pixel
    info[29] = uint8_t(kVideoMemorySize / (640 * lines) - 1);  // image pages
    return kVbeOk;
}

uint16_t VbeSetMode(uint16_t mode) {
    Machine& m = TheMachine();
    bool keep = mode & 0x8000;
    mode &= 0x3FFF;
    if (m.options.noVesa || (mode != 0x100 && mode != 0x101)) return kVbeFailed;
    CommonModeSet(m.video, kModeVesa, keep, mode);
    return kVbeOk;
}

uint16_t VbeSetWindow(uint16_t position) {
    VideoState& v = TheMachine().video;
    if (v.biosMode != kModeVesa || size_t(position) * 64 * 1024 >= kVideoMemorySize) return kVbeFailed;
    v.windowPosition = position;
    ReachMemory(v, (size_t(position) + 1) * 64 * 1024);
    return kVbeOk;
}

uint16_t VbeSetDisplayStart(uint16_t x, uint16_t scanLine) {
    VideoState& v = TheMachine().video;
    if (v.biosMode != kModeVesa) return kVbeFailed;
    // Refused when the shown area would run past the end of video memory.
    size_t end = (size_t(scanLine) + ShownLines(v.vesaMode)) * 640;
    if (x >= 640 || end + x > kVideoMemorySize) return kVbeFailed;
    v.displayStartX = x;
    v.displayStartY = scanLine;
    ReachMemory(v, end + x);
    return kVbeOk;
}

// ---------------------------------------------------------------- VGA ports

void PortOut(uint16_t port, uint8_t value) {
    VideoState& v = TheMachine().video;
    switch (port) {
    case 0x3C7: v.dacReadIndex = value, v.dacReadStep = 0; break;
    case 0x3C8: v.dacWriteIndex = value, v.dacWriteStep = 0; break;
    case 0x3C9:
        v.dac[v.dacWriteIndex][v.dacWriteStep] = value & 63;
        if (++v.dacWriteStep == 3) v.dacWriteStep = 0, ++v.dacWriteIndex;
        break;
    default: break;
    }
}

void PortOutString(uint16_t port, const uint8_t* values, size_t count) {
    if (port != 0x3C9) {
        for (size_t i = 0; i < count; ++i) PortOut(port, values[i]);
        return;
    }
    VideoState& v = TheMachine().video;
    uint8_t* dac = &v.dac[0][0];
    size_t at = size_t(v.dacWriteIndex) * 3 + v.dacWriteStep;
    while (count > 0) {  // up to the table's end, then on from its start
        const size_t run = std::min(count, sizeof v.dac - at);
        for (size_t i = 0; i < run; ++i) dac[at + i] = values[i] & 63;
        values += run, count -= run, at += run;
        if (at == sizeof v.dac) at = 0;
    }
    v.dacWriteIndex = uint8_t(at / 3), v.dacWriteStep = uint8_t(at % 3);
}

uint8_t PortIn(uint16_t port) {
    Machine& m = TheMachine();
    VideoState& v = m.video;
    switch (port) {
    case 0x3C8: return v.dacWriteIndex;
    case 0x3C9: {
        uint8_t value = v.dac[v.dacReadIndex][v.dacReadStep];
        if (++v.dacReadStep == 3) v.dacReadStep = 0, ++v.dacReadIndex;
        return value;
    }
    case 0x3DA: {
        PollPoint(PollKind::Retrace);
        bool retrace;
        if (Backend* b = CurrentBackend()) {
            // The retrace is the first tenth of each 1/70 s frame.
            uint64_t now = b->Now();
            retrace = now - FrameStart(FrameAt(now)) < FrameStart(1) / 10;
        } else {
            // No clock: the bit toggles on every read so that waits end.
            static bool toggle = false;
            toggle = !toggle;
            retrace = toggle;
        }
        return retrace ? 0x08 : 0x00;
    }
    default: return 0xFF;
    }
}

void SetDac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* entry = TheMachine().video.dac[index];
    entry[0] = red & 63, entry[1] = green & 63, entry[2] = blue & 63;
}

void GetDac(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    const uint8_t* entry = TheMachine().video.dac[index];
    red = entry[0], green = entry[1], blue = entry[2];
}

void WaitVerticalRetrace() {
    Machine& m = TheMachine();
    // Still handed to the backend after a close request: the window returns
    // at once, the headless clock moves on, so that --timeout can stop a
    // program that keeps waiting instead of ending.
    if (Backend* b = CurrentBackend()) {
        b->WaitRetrace();
    } else {
        ++m.frameCount;
    }
    DeliverPending();
}

// ---------------------------------------------------------------- keyboard

namespace {

bool BufferEmpty(const KeyboardState& k) { return k.head == k.tail; }

int BufferCount(const KeyboardState& k) {
    return (k.tail - k.head + KeyboardState::kCapacity + 1) % (KeyboardState::kCapacity + 1);
}

}  // namespace

bool KeyPressed() {
    PollPoint(PollKind::Keyboard);
    const KeyboardState& k = TheMachine().keyboard;
    return k.pendingScan || !BufferEmpty(k);
}

uint8_t ReadKey() {
    Machine& m = TheMachine();
    KeyboardState& k = m.keyboard;
    PollPoint(PollKind::Keyboard);
    if (k.pendingScan) {
        k.pendingScan = false;
        return k.scan;
    }
    while (BufferEmpty(k)) {
        // After a close request, and without a backend, nothing will come.
        if (m.closeDelivered || !CurrentBackend()) return 27;
        PollPoint(PollKind::KeyWait);
    }
    uint16_t entry = k.buffer[k.head];
    k.head = (k.head + 1) % (KeyboardState::kCapacity + 1);
    m.desktop.inputSinceText = true;
    uint8_t code = uint8_t(entry);
    if (code == 0) {
        k.pendingScan = true;
        k.scan = uint8_t(entry >> 8);
    }
    return code;
}

int KeyBufferCount() {
    PollPoint(PollKind::Keyboard);
    const KeyboardState& k = TheMachine().keyboard;
    return BufferCount(k) + (k.pendingScan ? 1 : 0);
}

void ShowWaitingKeys(int question) {
    Machine& m = TheMachine();
    const ProgramInfo* program = m.options.program;
    const char* hint = program && question >= 1 && question <= ProgramInfo::kMaxQuestions
                           ? program->questions[question - 1]
                           : nullptr;
    m.desktop.question = hint ? hint : "";
}

char AskQuestion(int question, std::string_view answers) {
    ShowWaitingKeys(question);
    // The question is over however the wait ends (a close request throws).
    struct Over {
        ~Over() { TheMachine().desktop.question.clear(); }
    } over;
    for (;;) {
        const uint8_t code = ReadKey();
        if (code == 0) {
            ReadKey();  // the scan code of an extended key
            continue;
        }
        if (answers.find(char(code)) != std::string_view::npos) return char(code);
    }
}

void SetBreakCheck(bool enabled) { TheMachine().keyboard.breakCheck = enabled; }

// ---------------------------------------------------------------- mouse driver

namespace {

void ClampPosition(MouseState& mouse) {
    mouse.x = std::clamp(mouse.x, mouse.minX, mouse.maxX);
    mouse.y = std::clamp(mouse.y, mouse.minY, mouse.maxY);
}

}  // namespace

uint16_t MouseResetDriver(uint16_t* buttonCount) {
    Machine& m = TheMachine();
    MouseState& mouse = m.mouse;
    if (buttonCount) *buttonCount = 0;
    if (!mouse.present) return 0;
    if (buttonCount) *buttonCount = 2;
    mouse.minX = mouse.minY = 0;
    if (m.video.biosMode == kModeVesa) {
        mouse.maxX = 4 * 640 - 1;
        mouse.maxY = 4 * ShownLines(m.video.vesaMode) - 1;
    } else {
        mouse.maxX = 639;
        mouse.maxY = 199;
    }
    mouse.x = (mouse.maxX + 1) / 2;
    mouse.y = (mouse.maxY + 1) / 2;
    mouse.mickeyX = 8, mouse.mickeyY = 16;
    mouse.showCounter = -1;
    mouse.latched = 0;
    mouse.eventMask = 0;
    mouse.routine = nullptr;
    mouse.moved = false;
    mouse.buttonEvents = 0;
    mouse.inUse = true;
    mouse.warpPending = true;  // the host pointer goes where the driver's starts
    return 0xFFFF;
}

void MouseShowCursor() {
    MouseState& mouse = TheMachine().mouse;
    if (mouse.showCounter < 0) ++mouse.showCounter;
}

void MouseHideCursor() {
    MouseState& mouse = TheMachine().mouse;
    if (mouse.showCounter > -32768) --mouse.showCounter;
}

namespace {
constexpr uint64_t kMinimumPressNs = 2'000'000'000ull / 70;  // two frames
}  // namespace

void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y) {
    PollPoint(PollKind::Mouse);
    MouseState& mouse = TheMachine().mouse;
    // A press reads as down for at least two frames, however quickly the host
    // released it (a touchpad tap): the readers query the left and the right
    // button in separate calls, and each must see the press. Without a
    // backend there is no clock, and the next query alone sees it.
    // A press is always seen at least once.
    Backend* backend = CurrentBackend();
    if (backend) {
        for (int button = 0; button < 2; ++button) {
            uint16_t bit = uint16_t(1 << button);
            if ((mouse.latchSeen & bit) && backend->Now() - mouse.pressedAt[button] >= kMinimumPressNs)
                mouse.latched &= uint16_t(~bit);
        }
    }
    buttons = uint16_t(mouse.buttons | mouse.latched);
    if (buttons) TheMachine().desktop.inputSinceText = true;
    mouse.latchSeen |= mouse.latched;
    if (!backend) mouse.latched = 0;
    x = uint16_t(mouse.x);
    y = uint16_t(mouse.y);
}

void MouseSetPosition(uint16_t x, uint16_t y) {
    MouseState& mouse = TheMachine().mouse;
    mouse.x = int16_t(x);
    mouse.y = int16_t(y);
    ClampPosition(mouse);
    mouse.warpPending = true;
}

void MouseSetHorizontalRange(uint16_t min, uint16_t max) {
    MouseState& mouse = TheMachine().mouse;
    int a = int16_t(min), b = int16_t(max);
    mouse.minX = std::min(a, b);
    mouse.maxX = std::max(a, b);
    ClampPosition(mouse);
}

void MouseSetVerticalRange(uint16_t min, uint16_t max) {
    MouseState& mouse = TheMachine().mouse;
    int a = int16_t(min), b = int16_t(max);
    mouse.minY = std::min(a, b);
    mouse.maxY = std::max(a, b);
    ClampPosition(mouse);
}

void MouseSetMickeyRatio(uint16_t horizontal, uint16_t vertical) {
    MouseState& mouse = TheMachine().mouse;
    mouse.mickeyX = horizontal;
    mouse.mickeyY = vertical;
}

MouseEventRoutine MouseExchangeEventRoutine(uint16_t mask, MouseEventRoutine routine,
                                            uint16_t* previousMask) {
    MouseState& mouse = TheMachine().mouse;
    MouseEventRoutine previous = mouse.routine;
    if (previousMask) *previousMask = mouse.eventMask;
    mouse.routine = routine;
    mouse.eventMask = routine ? mask : 0;
    // Only what happens from now on is reported to the new routine.
    mouse.moved = false;
    mouse.buttonEvents = 0;
    return previous;
}

// ---------------------------------------------------------------- run-time

void Randomize() {
    Machine& m = TheMachine();
    if (m.options.haveSeed) {
        m.runtime.randomSeed = m.options.seed;
    } else if (Backend* b = CurrentBackend()) {
        // The backend's clock: real time in a window, virtual (so repeatable) headless.
        uint64_t now = b->Now();
        m.runtime.randomSeed = uint32_t(now ^ (now >> 32));
    } else {
        auto now = std::chrono::system_clock::now().time_since_epoch().count();
        m.runtime.randomSeed = uint32_t(uint64_t(now) ^ (uint64_t(now) >> 32));
    }
}

uint16_t Random(uint16_t range) {
    uint32_t& seed = TheMachine().runtime.randomSeed;
    seed = seed * 134775813u + 1u;
    return uint16_t((uint64_t(seed) * range) >> 32);
}

uint32_t MaxAvail() {
    const RuntimeState& r = TheMachine().runtime;
    return r.heapUsed >= r.heapBudget ? 0 : r.heapBudget - r.heapUsed;
}

namespace {

// Small blocks (an article's line nodes, tens of thousands of them) come from
// 64 KB slabs cut into blocks of one size class, and go back to that class's
// free list: a pointer pop instead of a malloc. The budget is charged per
// block exactly as for any other block. Slabs live as long as the process,
// so a block freed after a machine reset is still valid memory. Under
// AddressSanitizer every block is its own malloc, so it still sees each one.
#if defined(__SANITIZE_ADDRESS__)
#define VPC_HEAP_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VPC_HEAP_POOL 0
#endif
#endif
#ifndef VPC_HEAP_POOL
#define VPC_HEAP_POOL 1
#endif

constexpr uint32_t kPoolGrain = 16, kPoolLargest = 256, kSlabBytes = 65536;

struct FreeBlock {
    FreeBlock* next;
};

FreeBlock* PoolFree[kPoolLargest / kPoolGrain + 1] = {};

uint32_t PoolClass(uint32_t size) { return (size + kPoolGrain - 1) / kPoolGrain; }

void* PoolTake(uint32_t size) {
    FreeBlock*& head = PoolFree[PoolClass(size)];
    if (!head) {
        const uint32_t blockBytes = PoolClass(size) * kPoolGrain;
        auto* slab = static_cast<uint8_t*>(std::malloc(kSlabBytes));
        if (!slab) return nullptr;
        for (uint32_t at = kSlabBytes / blockBytes * blockBytes; at >= blockBytes; at -= blockBytes) {
            auto* block = reinterpret_cast<FreeBlock*>(slab + at - blockBytes);
            block->next = head;
            head = block;
        }
    }
    FreeBlock* block = head;
    head = block->next;
    return block;
}

void PoolGive(void* block, uint32_t size) {
    auto* freed = static_cast<FreeBlock*>(block);
    FreeBlock*& head = PoolFree[PoolClass(size)];
    freed->next = head;
    head = freed;
}

bool Pooled(uint32_t size) { return VPC_HEAP_POOL && size >= 1 && size <= kPoolLargest; }

}  // namespace

void* HeapAllocate(uint32_t size) {
    RuntimeState& r = TheMachine().runtime;
    if (size > MaxAvail()) return nullptr;
    void* block = Pooled(size) ? PoolTake(size) : std::malloc(size ? size : 1);
    if (block) r.heapUsed += size;
    return block;
}

void HeapFree(void* block, uint32_t size) {
    if (!block) return;
    RuntimeState& r = TheMachine().runtime;
    if (Pooled(size)) {
        PoolGive(block, size);
    } else {
        std::free(block);
    }
    r.heapUsed = size > r.heapUsed ? 0 : r.heapUsed - size;
}

void Delay(uint32_t milliseconds) {
    // As WaitVerticalRetrace: the window returns at once after a close request.
    if (Backend* b = CurrentBackend()) b->Delay(milliseconds);
    DeliverPending();
}

uint32_t Ticks() {
    Machine& m = TheMachine();
    ++m.clockReads;
    if (Backend* b = CurrentBackend()) return uint32_t(b->Now() / kBiosTick);
    return uint32_t(m.frameCount * 182065 / 700000);
}

[[noreturn]] void Halt(int code) { throw ProgramExit{code}; }

const char* RunTimeErrorName(int number) {
    switch (number) {
        case 2: return "file not found";
        case 3: return "path not found";
        case 4: return "too many open files";
        case 5: return "file access denied";
        case 100: return "disk read error";
        case 101: return "disk write error";
        case 103: return "file not open";
        case 203: return "heap overflow";
        default: return nullptr;
    }
}

[[noreturn]] void RunTimeError(int number) {
    char line[40];
    std::snprintf(line, sizeof line, "Runtime error %d", number);
    ConsoleWriteLine(line);
    std::fflush(stdout);
    // The console keeps the run-time library's line; standard error, read
    // where no one knows the numbers, names the error as well.
    if (const char* name = RunTimeErrorName(number)) {
        std::fprintf(stderr, "%s: %s\n", line, name);
    } else {
        std::fprintf(stderr, "%s\n", line);
    }
    throw ProgramExit{number};
}

bool Closing() { return TheMachine().closeDelivered; }

}  // namespace vpc
