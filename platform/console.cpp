// The run-time's CRT console on the 80x25 text screen, mirrored to standard
// output as UTF-8 so that messages stay readable after the window closes.
#include <cstdio>
#include <cstring>
#include <string>

#include "cp437/cp437.h"
#include "platform/machine.h"

namespace vpc {

namespace {

// Writes text into the cells of the 80x25 screen and, in the same pass, builds a UTF-8 copy for
// standard output, with ANSI colours if wanted. ConsoleWrite changes cells and cursor byte by
// byte, collects the copy in a string and sends it in one piece at the end. The colour setters
// touch no cell: they change what the next write or clear reads. What the mirror last sent is kept
// in ConsoleState, so a line may be built from several writes and EndMirrorLine can close one left
// open.
constexpr int kColumns = 80, kRows = 25;

// Bits 0-3 are the foreground, 4-6 the background, 7 the blink: text colour 0x8E on background 1
// gives 0x9E.
uint8_t Attribute(const ConsoleState& c) {
    return uint8_t((c.textColour & 0x8F) | ((c.backgroundColour & 7) << 4));
}

// DOS colour numbers to ANSI's (which swap blue and red).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Sends a sequence when the attribute differs from the last one sent. For 0x1E the foreground is
// 14, so 90 + 3, and the background 1, so 40 + 4: "0;93;44". The leading 0 ends a blink left from
// before.
void MirrorColour(std::string& out, ConsoleState& c, uint8_t attribute) {
    if (!c.ansi || c.mirrorAttribute == attribute) return;
    int foreground = attribute & 15;
    char code[40];
    std::snprintf(code, sizeof code, "\x1b[0;%d;%d%sm",
                  (foreground & 8 ? 90 : 30) + kAnsiColour[foreground & 7],
                  40 + kAnsiColour[(attribute >> 4) & 7], (attribute & 0x80) ? ";5" : "");
    out += code;
    c.mirrorAttribute = attribute;
}

void MirrorLineEnd(std::string& out, ConsoleState& c) {
    // Colours end before the line does, so the terminal is not left coloured.
    if (c.ansi && c.mirrorAttribute >= 0) {
        out += "\x1b[0m";
        // -1 equals no attribute, so the next character sends its colour again.
        c.mirrorAttribute = -1;
    }
    out += '\n';
    c.mirrorMidLine = false;
}

void ScrollUp(VideoState& v, uint8_t attribute) {
    // Rows 1-24 move onto rows 0-23; the two ranges overlap, hence memmove.
    std::memmove(v.textColour, v.textColour + kColumns * 2, (kRows - 1) * kColumns * 2);
    uint8_t* last = v.textColour + (kRows - 1) * kColumns * 2;
    for (int i = 0; i < kColumns; ++i) last[i * 2] = ' ', last[i * 2 + 1] = attribute;
}

// The column stays as it is; going back to the left edge is the carriage return's work.
void NextLine(VideoState& v, uint8_t attribute) {
    if (v.cursorRow + 1 >= kRows) {
        ScrollUp(v, attribute);
        v.cursorRow = kRows - 1;
    } else {
        ++v.cursorRow;
    }
}

}  // namespace

void ConsoleTextMode() {
    SetVideoMode(kModeText);
    ConsoleState& c = TheMachine().console;
    // Set before the clear, which fills the screen with these colours.
    c.textColour = 7;
    c.backgroundColour = 0;
    ConsoleClear();
}

void ConsoleSetTextColour(uint8_t colour) { TheMachine().console.textColour = colour & 0x8F; }

void ConsoleSetBackgroundColour(uint8_t colour) {
    TheMachine().console.backgroundColour = colour & 7;
}

void ConsoleClear() {
    Machine& m = TheMachine();
    uint8_t attribute = Attribute(m.console);
    for (int i = 0; i < kColumns * kRows; ++i) {
        m.video.textColour[i * 2] = ' ';
        m.video.textColour[i * 2 + 1] = attribute;
    }
    m.video.cursorRow = m.video.cursorColumn = 0;
}

void ConsoleGotoXY(int column, int row) {
    // A position off the screen leaves the cursor where it was.
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    VideoState& v = TheMachine().video;
    v.cursorColumn = uint8_t(column - 1);
    v.cursorRow = uint8_t(row - 1);
}

void ConsoleWrite(std::string_view text) {
    Machine& m = TheMachine();
    VideoState& v = m.video;
    ConsoleState& c = m.console;
    uint8_t attribute = Attribute(c);
    std::string mirror;
    for (unsigned char byte : text) {
        switch (byte) {
        case 7:  // the bell: rung by the terminal the program was started from
            mirror += '\a';
            continue;
        case 8:
            // Moves the cursor without erasing, and the mirror keeps the character.
            if (v.cursorColumn > 0) --v.cursorColumn;
            continue;
        case 10:
            NextLine(v, attribute);
            MirrorLineEnd(mirror, c);
            continue;
        case 13:
            v.cursorColumn = 0;
            continue;
        default: break;
        }
        if (v.cursorRow >= kRows) v.cursorRow = kRows - 1;
        if (v.cursorColumn >= kColumns) v.cursorColumn = kColumns - 1;
        uint8_t* cell = v.textColour + (v.cursorRow * kColumns + v.cursorColumn) * 2;
        cell[0] = byte;
        cell[1] = attribute;
        // The 80th column wraps at once, without a line end in the mirror. A full row followed by
        // CR LF thus moves two rows down here but ends one line there.
        if (++v.cursorColumn >= kColumns) {
            v.cursorColumn = 0;
            NextLine(v, attribute);
        }
        MirrorColour(mirror, c, attribute);
        cp437::AppendUtf8(mirror, byte ? cp437::HungarianReading(byte) : U' ');
        c.mirrorMidLine = true;
    }
    if (!mirror.empty() && c.mirror) {
        std::fwrite(mirror.data(), 1, mirror.size(), stdout);
        std::fflush(stdout);
    }
}

void EndMirrorLine() {
    ConsoleState& c = TheMachine().console;
    if (!c.mirrorMidLine) return;
    std::string end;
    MirrorLineEnd(end, c);
    std::fwrite(end.data(), 1, end.size(), stdout);
    std::fflush(stdout);
}

void ConsoleWriteLine(std::string_view text) {
    ConsoleWrite(text);
    ConsoleWrite("\r\n");
}

}  // namespace vpc
