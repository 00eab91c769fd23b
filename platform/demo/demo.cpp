// vpc-demo: every screen mode of the virtual PC, its palette and fonts, and
// what the keyboard and the mouse deliver. It uses nothing but vpc.h, like
// the readers, and waits in the same kind of polling loop they do.
//
//   vpc-demo [--platform options] [SCREEN]   SCREEN 1..5 is the first screen
//
// Keys: F1..F5 or Tab choose the screen, Esc quits. Text screens: typed
// characters appear on the "Typed" row, Backspace deletes, Ins changes the
// cursor shape. 320x200: P starts or stops the palette rotation. 640x400:
// Space shows the other page. 640x480: Up and Down move the display start.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/demo/mini_font.h"
#include "platform/vpc.h"

namespace {

using namespace vpc;

// Shows five screens of the virtual PC and reports keys and mouse on a status area of the screen
// in use. DemoMain polls: it drains the keys through HandleKey, reads the mouse, and redraws the
// status and the pointer when something changed. ShowScreen switches modes and falls back to a
// text message when VESA is not to be had, so code that depends on the mode asks TextScreen()
// besides the chosen screen. In the graphics modes the status band and the cross keep the pixels
// beneath them in two SavedRects; the cross lies on top, so it must be taken off first and put
// back last.
enum Screen { kText = 1, kFont, kMode13, kVesa400, kVesa480, kScreenCount = kVesa480 };

// ---------------------------------------------------------------- input log

struct InputLog {
    std::vector<std::string> keys;  // the last keys as codes, "0,59" for extended
    std::string typed;              // printable characters typed on the text screens
    uint16_t buttons = 0, x = 0, y = 0;
    uint32_t events = 0;            // calls of the event routine
    uint16_t eventX = 0, eventY = 0;
};

InputLog input;
bool mousePresent = false;

void HidePointer() {
    if (mousePresent) MouseHideCursor();
}
void ShowPointer() {
    if (mousePresent) MouseShowCursor();
}

void OnMouseEvent(uint16_t, uint16_t, uint16_t x, uint16_t y) {
    // Stores and counts, and leaves the drawing to the main loop, which notices that the count has
    // moved.
    ++input.events;
    input.eventX = x, input.eventY = y;
}

void RecordKey(const std::string& key) {
    input.keys.push_back(key);
    // Keeps the last eight keys; the oldest stands in front and goes first.
    if (input.keys.size() > 8) input.keys.erase(input.keys.begin());
}

std::string KeysLine() {
    std::string line = "Keys:";
    for (const std::string& k : input.keys) line += " " + k;
    return line;
}

std::string MouseLine() {
    // With each number at its largest the line has 69 characters, so the buffer holds it.
    char line[120];
    std::snprintf(line, sizeof line, "Mouse: x %u y %u buttons %u events %u at %u,%u", input.x,
                  input.y, input.buttons, unsigned(input.events), input.eventX, input.eventY);
    return line;
}

// ---------------------------------------------------------------- text screens

uint8_t* Cells() { return TextMemory(0xB800); }

void Put(int column, int row, std::string_view text, uint8_t attribute) {
    uint8_t* cells = Cells();
    // Text is cut at the right edge, since a cell past column 79 would be the first of the next
    // row. The row itself is not checked.
    for (size_t i = 0; i < text.size() && column + int(i) < 80; ++i) {
        uint8_t* cell = cells + (row * 80 + column + int(i)) * 2;
        cell[0] = uint8_t(text[i]);
        cell[1] = attribute;
    }
}

void PutCode(int column, int row, uint8_t code, uint8_t attribute) {
    uint8_t* cell = Cells() + (row * 80 + column) * 2;
    cell[0] = code;
    cell[1] = attribute;
}

void ClearRow(int row, uint8_t attribute) {
    for (int column = 0; column < 80; ++column) PutCode(column, row, ' ', attribute);
}

const char* kTitle = " vpc-demo   F1 Text  F2 Font  F3 320x200  F4 640x400  F5 640x480   Esc quits";

uint8_t cursorShape = 0;  // 0 underline, 1 block, 2 hidden

void ApplyCursorShape() {
    // The pairs are first and last scan line of the cursor; 0x20 in the first sets the VGA's
    // cursor-off bit.
    if (cursorShape == 0) SetCursorShape(13, 14);
    if (cursorShape == 1) SetCursorShape(0, 15);
    if (cursorShape == 2) SetCursorShape(0x20, 0);
}

void DrawTextStatus() {
    // DOS mouse drivers count hides and shows, so this pair leaves the pointer as hidden or
    // visible as ShowScreen had it.
    HidePointer();
    for (int row = 21; row <= 23; ++row) ClearRow(row, 0x07);
    Put(1, 21, KeysLine(), 0x0E);
    Put(1, 22, MouseLine(), 0x0B);
    Put(1, 23, "Typed: ", 0x07);
    Put(8, 23, input.typed, 0x0F);
    // The cursor stands behind the typed text. HandleKey stops at 60 characters, so the column is
    // 68 at most.
    SetCursorPosition(23, uint8_t(8 + input.typed.size()));
    ShowPointer();
}

// The bounds are inclusive and must lie on the screen, as PutCode does not clip. The corners are
// set apart from the edges, which run between them.
void DrawBox(int left, int top, int right, int bottom, bool doubleLine, uint8_t attribute) {
    uint8_t h = doubleLine ? 0xCD : 0xC4, v = doubleLine ? 0xBA : 0xB3;
    PutCode(left, top, doubleLine ? 0xC9 : 0xDA, attribute);
    PutCode(right, top, doubleLine ? 0xBB : 0xBF, attribute);
    PutCode(left, bottom, doubleLine ? 0xC8 : 0xC0, attribute);
    PutCode(right, bottom, doubleLine ? 0xBC : 0xD9, attribute);
    for (int x = left + 1; x < right; ++x) PutCode(x, top, h, attribute), PutCode(x, bottom, h, attribute);
    for (int y = top + 1; y < bottom; ++y) PutCode(left, y, v, attribute), PutCode(right, y, v, attribute);
}

void DrawTextScreen() {
    SetVideoMode(kModeText);
    ClearRow(0, 0x1F);
    Put(0, 0, kTitle, 0x1F);
    Put(1, 2, "Colours: foreground 0-F on background 0-7", 0x07);
    for (int background = 0; background < 8; ++background) {
        char label[8];
        std::snprintf(label, sizeof label, "bg %d", background);
        Put(1, 3 + background, label, 0x07);
        for (int foreground = 0; foreground < 16; ++foreground) {
            // Background 2 with foreground 10 gives 0x2A. Its sample takes columns 36 to 38, with
            // the digit A in the middle one.
            uint8_t attribute = uint8_t(background << 4 | foreground);
            Put(6 + foreground * 3, 3 + background, " ", attribute);
            PutCode(7 + foreground * 3, 3 + background, uint8_t("0123456789ABCDEF"[foreground]), attribute);
            Put(8 + foreground * 3, 3 + background, " ", attribute);
        }
    }
    Put(1, 12, "Blink:", 0x07);
    Put(8, 12, " blinking ", 0x8E);
    // Bit 7 means blink here and not a bright background: 0xCF is white (15) on red (4), blinking.
    Put(19, 12, " blink on red, never bright ", 0xCF);
    // Line graphics: the 9th dot column repeats the 8th for C0h..DFh only.
    DrawBox(56, 2, 77, 10, true, 0x1E);
    DrawBox(58, 4, 75, 8, false, 0x1B);
    Put(60, 6, "9-dot cells", 0x1F);
    Put(1, 14, "C0-DF:", 0x07);
    for (int i = 0; i < 32; ++i) PutCode(8 + i, 14, uint8_t(0xC0 + i), 0x0A);
    Put(1, 15, "B0-BF:", 0x07);
    for (int i = 0; i < 16; ++i) PutCode(8 + i, 15, uint8_t(0xB0 + i), 0x0A);
    Put(1, 16, "Lines:", 0x07);
    for (int i = 0; i < 20; ++i) PutCode(8 + i, 16, 0xC4, 0x0F), PutCode(30 + i, 16, 0xCD, 0x0F);
    Put(1, 17, "Text: \x8B\x93\x81\x96 \x82\xA0\xA1\xA2\xA3 \x90\x99\x9A", 0x07);
    Put(1, 18, "Ins: cursor shape   Backspace: delete   Tab: next screen", 0x08);
    ApplyCursorShape();
    DrawTextStatus();
}

// The demo's own user font: its 5x7 letters and digits drawn two scan
// lines per dot (16 bytes per character), and lower case in 8-line cells,
// which the adapter pads with empty lines.
void LoadDemoFont() {
    // Both buffers start as zeros, so scan lines that no glyph row fills stay empty.
    std::vector<uint8_t> tall(96 * 16, 0), shortGlyphs(26 * 8, 0);
    for (int c = 32; c < 128; ++c) {
        const uint8_t* rows = demo::MiniGlyph(char(c));
        if (!rows || (c >= 'a' && c <= 'z')) continue;
        for (int r = 0; r < 7; ++r) {
            // The five dots move from bits 4-0 to bits 6-2, which leaves a blank column on the
            // left and two on the right: 0x1F becomes 0x7C.
            uint8_t bits = uint8_t(rows[r] << 2);
            tall[(c - 32) * 16 + 1 + 2 * r] = bits;
            tall[(c - 32) * 16 + 2 + 2 * r] = bits;
        }
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        const uint8_t* rows = demo::MiniGlyph(char(c));
        for (int r = 0; r < 7; ++r) shortGlyphs[(c - 'a') * 8 + r] = uint8_t(rows[r] << 1);
    }
    // Codes outside the two loaded ranges, such as the box lines, keep the adapter's font.
    LoadUserFont(tall.data(), 64, 32, 16, 0);  // ' ' .. '_'
    LoadUserFont(shortGlyphs.data(), 26, 'a', 8, 0);
}

void DrawFontScreen() {
    SetVideoMode(kModeText);
    // Must follow the mode set, which loads the BIOS font again and would undo this.
    LoadDemoFont();
    ClearRow(0, 0x1F);
    Put(0, 0, kTitle, 0x1F);
    Put(1, 2, "A USER FONT IN THE CHARACTER GENERATOR:", 0x0F);
    Put(1, 4, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789", 0x0E);
    Put(1, 6, "the quick brown fox in eight-line cells (padded)", 0x0B);
    Put(1, 8, "BOX DRAWING KEEPS THE ADAPTER FONT:", 0x07);
    DrawBox(1, 9, 30, 12, true, 0x1E);
    Put(3, 10, "(+-*/=:.,!?)", 0x1F);
    ApplyCursorShape();
    DrawTextStatus();
}

// ---------------------------------------------------------------- graphics screens

struct Surface {
    int width = 320, height = 200;
    int pitch = 320;
    int top = 0;  // first scan line of the page drawn on
    // Points off the surface are dropped, so shapes, text and the cross may hang over its edge.
    // The page offset is added after the test: on a page with top 400 and pitch 640, the point
    // 10,5 is byte 405 * 640 + 10 = 259210.
    void Pixel(int x, int y, uint8_t colour) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        VideoMemory()[size_t(top + y) * pitch + x] = colour;
    }
    // Reads without a bounds test; SavedRect::Save cuts its rectangle to the surface before it
    // calls this.
    uint8_t At(int x, int y) const { return VideoMemory()[size_t(top + y) * pitch + x]; }
    // Both corners belong to the rectangle; if they are in reverse order nothing is drawn.
    void Fill(int x1, int y1, int x2, int y2, uint8_t colour) const {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) Pixel(x, y, colour);
    }
    // Each dot becomes a square of scale x scale pixels, and a character advances by six dots,
    // five for the glyph and one as a gap. A character without a glyph advances too and so reads
    // as a space. Returns the x behind the last character.
    int Text(int x, int y, std::string_view text, uint8_t colour, int scale = 1) const {
        for (char c : text) {
            if (const uint8_t* rows = demo::MiniGlyph(c)) {
                for (int r = 0; r < 7; ++r)
                    for (int d = 0; d < 5; ++d)
                        if (rows[r] & (0x10 >> d))
                            Fill(x + d * scale, y + r * scale, x + d * scale + scale - 1,
                                 y + r * scale + scale - 1, colour);
            }
            x += 6 * scale;
        }
        return x;
    }
};

// A rectangle whose pixels are kept while something is drawn over it.
struct SavedRect {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<uint8_t> pixels;
    bool saved = false;
    // Cuts the rectangle to the surface. A 7x7 one that starts at -3,-3 keeps x 0, y 0 and a width
    // and height of 4. Call Restore before saving again: the new pixels replace the old, and
    // whatever is drawn there at the time is taken for background.
    void Save(const Surface& s, int left, int top, int width, int height) {
        x = std::max(0, left), y = std::max(0, top);
        w = std::min(s.width, left + width) - x, h = std::min(s.height, top + height) - y;
        if (w <= 0 || h <= 0) return;
        pixels.resize(size_t(w) * h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) pixels[size_t(j) * w + i] = s.At(x + i, y + j);
        saved = true;
    }
    void Restore(const Surface& s) {
        // A second call does nothing, so callers may hide without asking whether something is
        // shown. The surface must still be the one saved from, or the pixels land on another page.
        if (!saved) return;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) s.Pixel(x + i, y + j, pixels[size_t(j) * w + i]);
        saved = false;
    }
};

Surface surface;
SavedRect markerUnder, statusUnder;
// At -1,-1 both arms of the cross lie off the surface, so nothing shows until the mouse position
// is known.
int markerX = -1, markerY = -1;

// The demo's own pointer in the graphics modes: a small cross.
void HideMarker() { markerUnder.Restore(surface); }
void ShowMarker() {
    // Must come before the pixels are set, or the cross would be saved as background.
    markerUnder.Save(surface, markerX - 3, markerY - 3, 7, 7);
    for (int d = -3; d <= 3; ++d) {
        surface.Pixel(markerX + d, markerY, 15);
        surface.Pixel(markerX, markerY + d, 15);
    }
}

int statusScale = 1;
int statusLine = 0;  // top of the status band, on the page drawn on

void DrawGraphicsStatus() {
    // Takes the layers off from the top: the cross may stand on the band, so it goes first, then
    // the old band. What is saved next is then the picture itself and not the earlier status.
    HideMarker();
    statusUnder.Restore(surface);
    // Two lines of text and four spare rows: at scale 2 that is 2 * 18 + 4 = 40 rows, at scale 1
    // it is 22.
    int s = statusScale, lineHeight = 9 * s;
    statusUnder.Save(surface, 0, statusLine, surface.width, 2 * lineHeight + 4);
    surface.Fill(0, statusLine, surface.width - 1, statusLine + 2 * lineHeight + 3, 0);
    surface.Text(2, statusLine + 2, KeysLine(), 15, s);
    surface.Text(2, statusLine + 2 + lineHeight, MouseLine(), 15, s);
    ShowMarker();
}

bool rotating = false;

void RotatePalette() {
    // Entries 32..247 move one place, through the DAC ports.
    uint8_t saved[3], rgb[216][3];
    // 0x3C7 sets the entry to read from and 0x3C8 the one to write to. 0x3C9 then passes red,
    // green and blue in turn and moves on to the next entry after the third.
    PortOut(0x3C7, 32);
    for (auto& entry : rgb)
        for (uint8_t& c : entry) c = PortIn(0x3C9);
    std::memcpy(saved, rgb[0], 3);
    PortOut(0x3C8, 32);
    // Entry 33 goes to 32, 34 to 33 and so on up to 246. The old entry 32, set aside before, ends
    // up in 247 and closes the ring.
    for (int i = 1; i < 216; ++i)
        for (int c = 0; c < 3; ++c) PortOut(0x3C9, rgb[i][c]);
    for (int c = 0; c < 3; ++c) PortOut(0x3C9, saved[c]);
}

void DrawMode13() {
    SetVideoMode(kMode320x200);
    // The mouse counts two units to a pixel across and one down, so 320,100 is the middle of the
    // screen. UpdateMarker halves x to match.
    MouseSetHorizontalRange(0, 639);
    MouseSetVerticalRange(0, 199);
    MouseSetPosition(320, 100);
    surface = Surface{320, 200, 320, 0};
    // Pixels kept from the previous screen are dropped, as restoring them would paint them into
    // the new picture.
    markerUnder = statusUnder = SavedRect{};
    surface.Text(2, 2, "320X200  P: PALETTE ROTATION  TAB: NEXT", 14);
    for (int i = 0; i < 256; ++i) {
        // Sixteen swatches to a row: colour 37 is column 5 of row 2, at x 109 and y 34. The last
        // row ends at y 172, above the status band at 178.
        int x = 24 + (i % 16) * 17, y = 14 + (i / 16) * 10;
        surface.Fill(x, y, x + 15, y + 8, uint8_t(i));
    }
    statusScale = 1, statusLine = 178;
    DrawGraphicsStatus();
}

// Asks before it switches: if the controller or the mode is refused, the current mode is still in
// place. A false result makes ShowScreen draw the text message instead.
bool VesaReady(uint16_t mode, int& pitch) {
    uint8_t controller[512], info[256];
    if (VbeControllerInfo(controller) != kVbeOk || std::memcmp(controller, "VESA", 4) != 0) return false;
    if (VbeModeInfo(mode, info) != kVbeOk) return false;
    // The bytes per scan line, low byte first: 0x80, 0x02 is 640. Surface takes its pitch from
    // here, since a mode may have lines longer than the picture is wide.
    pitch = info[16] | info[17] << 8;
    return VbeSetMode(mode) == kVbeOk;
}

void SetGraphicsPalette() {
    // DAC levels run from 0 to 63, so a ramp has 64 entries: red from 64, green from 128, blue
    // from 192. The test pictures compute their colours from these bases, and 14 and 15 serve text
    // and frames.
    for (int i = 0; i < 64; ++i) {
        SetDac(uint8_t(64 + i), uint8_t(i), 0, 0);
        SetDac(uint8_t(128 + i), 0, uint8_t(i), 0);
        SetDac(uint8_t(192 + i), 0, 0, uint8_t(i));
    }
    SetDac(0, 0, 0, 0);
    SetDac(14, 63, 63, 0);
    SetDac(15, 63, 63, 63);
}

int vesaPage = 0;

void NoVesaScreen() {
    // The screen variable still names the VESA screen while the mode is text, so keys must not
    // rely on it alone.
    SetVideoMode(kModeText);
    Put(0, 0, kTitle, 0x1F);
    Put(1, 3, "No VESA BIOS: the 640x400 and 640x480 screens need one.", 0x0C);
    DrawTextStatus();
}

bool DrawVesa400() {
    int pitch = 640;
    if (!VesaReady(0x100, pitch)) return false;
    SetGraphicsPalette();
    // Four mouse units to a pixel: the largest x, 2559, divided by 4 is column 639.
    MouseSetHorizontalRange(0, 4 * 640 - 1);
    MouseSetVerticalRange(0, 4 * 400 - 1);
    MouseSetMickeyRatio(4, 4);
    MouseSetPosition(4 * 320, 4 * 200);
    markerUnder = statusUnder = SavedRect{};
    for (int page = 0; page < 2; ++page) {
        surface = Surface{640, 400, pitch, page * 400};
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                // Page 0 has a band of 100 lines for each ramp: at 325,150 the colour is 64 + 32 +
                // 64 = 160, a green. Page 1 is a board of 20-pixel squares, black and a blue that
                // rises from 192 to 255 down the screen.
                uint8_t c = page == 0 ? uint8_t(64 + ((x / 10) & 63) + (y / 100) * 64)
                                      : uint8_t(((x / 20 + y / 20) & 1) ? 192 + (y * 63 / 399) : 0);
                // The lowest band shows the whole palette from left to right: x 320 is colour 128.
                if (page == 0 && y >= 300) c = uint8_t(x * 256 / 640);
                surface.Pixel(x, y, c);
            }
        surface.Fill(0, 0, 639, 0, 15), surface.Fill(0, 399, 639, 399, 15);
        surface.Fill(0, 0, 0, 399, 15), surface.Fill(639, 0, 639, 399, 15);
        surface.Text(200, 160, page == 0 ? "PAGE 0" : "PAGE 1", 15, 6);
        surface.Text(4, 50, "640X400  SPACE: OTHER PAGE  TAB: NEXT", 14, 2);
    }
    vesaPage = 0;
    // The loop left the surface on page 1; the status has to go to the page being shown.
    surface = Surface{640, 400, pitch, 0};
    VbeSetDisplayStart(0, 0);
    statusScale = 2, statusLine = 2;
    DrawGraphicsStatus();
    return true;
}

void FlipVesaPage() {
    // Cross and band are taken off while the surface still points to the old page; after the
    // change of top they would be restored into the other one.
    HideMarker();
    statusUnder.Restore(surface);
    vesaPage ^= 1;
    surface.top = vesaPage * 400;
    // The display driver's way: wait for the retrace on the status port.
    while (PortIn(0x3DA) & 0x08) {}
    // The first loop lets a retrace already under way run out, and this one waits for the next to
    // begin, so the start address changes at the beginning of a retrace.
    while (!(PortIn(0x3DA) & 0x08)) {}
    VbeSetDisplayStart(0, uint16_t(surface.top));
    DrawGraphicsStatus();
}

int vesa480Start = 0;

bool DrawVesa480() {
    int pitch = 640;
    if (!VesaReady(0x101, pitch)) return false;
    SetGraphicsPalette();
    MouseSetHorizontalRange(0, 4 * 640 - 1);
    MouseSetVerticalRange(0, 4 * 480 - 1);
    MouseSetPosition(4 * 320, 4 * 240);
    markerUnder = statusUnder = SavedRect{};
    // Twice the height of the screen: the display start moves a window of 480 lines over these
    // 960.
    surface = Surface{640, 960, pitch, 0};
    // Green from 128 to 191 in the upper half, then red from 64 to 127 in the lower, so the seam
    // shows how far the window has moved.
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 640; ++x) surface.Pixel(x, y, uint8_t(y < 480 ? 128 + y * 63 / 479 : 64 + (y - 480) * 63 / 479));
    for (int y = 0; y < 960; y += 40) {
        char label[16];
        std::snprintf(label, sizeof label, "LINE %d", y);
        surface.Fill(0, y, 639, y, 15);
        surface.Text(560, y + 4, label, 15);
    }
    surface.Fill(0, 479, 639, 479, 14);
    surface.Text(130, 200, "640X480  UP/DOWN: DISPLAY START", 14, 2);
    vesa480Start = 0;
    VbeSetDisplayStart(0, 0);
    surface.height = 960;
    statusScale = 2, statusLine = 440;
    DrawGraphicsStatus();
    return true;
}

void MoveVesa480Start(int delta) {
    // 480 is the last start at which the window still ends inside the 960 lines. At either end the
    // value does not change and nothing is redrawn.
    int start = std::max(0, std::min(480, vesa480Start + delta));
    if (start == vesa480Start) return;
    HideMarker();
    statusUnder.Restore(surface);
    vesa480Start = start;
    VbeSetDisplayStart(0, uint16_t(start));
    statusLine = start + 440;
    DrawGraphicsStatus();
}

// ---------------------------------------------------------------- main loop

Screen screen = kText;

// Asks the BIOS for the mode, because a VESA screen may have fallen back to text.
bool TextScreen() { return BiosVideoMode() == kModeText; }

// The driver's pointer is shown on the text screens only (the graphics
// screens draw their own); screens are drawn while it is hidden.
bool pointerOn = false;  // the reset leaves it hidden

void ShowScreen(Screen next) {
    // Hides only what was shown before: one hide too many would have to be made up for by a
    // further show.
    if (pointerOn) HidePointer(), pointerOn = false;
    screen = next;
    bool shown = true;
    switch (screen) {
    case kText: DrawTextScreen(); break;
    case kFont: DrawFontScreen(); break;
    case kMode13: DrawMode13(); break;
    case kVesa400: shown = DrawVesa400(); break;
    case kVesa480: shown = DrawVesa480(); break;
    }
    if (!shown) NoVesaScreen();
    // Comes after the drawing and goes by the mode actually set, so the fallback message gets the
    // driver's pointer too.
    if (TextScreen()) ShowPointer(), pointerOn = true;
}

void UpdateMarker() {
    if (TextScreen()) return;
    // 320x200 counts on the driver's virtual 640x200, VESA in quarter pixels.
    int x = screen == kMode13 ? input.x / 2 : input.x / 4;
    int y = screen == kMode13 ? input.y : input.y / 4;
    if (screen == kVesa480) y += vesa480Start;  // that surface spans all 960 lines
    // An unmoved cross is left alone, unless it is not on the screen at the moment.
    if (x == markerX && y == markerY && markerUnder.saved) return;
    HideMarker();
    markerX = x, markerY = y;
    ShowMarker();
}

void DrawStatus() {
    if (TextScreen()) {
        DrawTextStatus();
    } else {
        DrawGraphicsStatus();
    }
}

// Returns false when the program is to end.
bool HandleKey() {
    // An extended key takes two reads, a 0 and then its scan code: F1 is 0, 59. Both belong to one
    // call, or the scan code would be taken for a character next time.
    uint8_t code = ReadKey();
    if (code != 0) {
        RecordKey(std::to_string(code));
        if (code == 27) return false;
        if (code == 9) {
            // Screen 5 gives 5 % 5 + 1 = 1, back to the first.
            ShowScreen(Screen(screen % kScreenCount + 1));
            return true;
        }
        if (code == 8 && TextScreen() && !input.typed.empty()) input.typed.pop_back();
        // The limit keeps the text and the cursor behind it inside the row.
        if (code >= 32 && TextScreen() && input.typed.size() < 60) input.typed += char(code);
        if (code == 32 && screen == kVesa400 && !TextScreen()) FlipVesaPage();
        if ((code == 'p' || code == 'P') && screen == kMode13) rotating = !rotating;
        return true;
    }
    uint8_t scan = ReadKey();
    RecordKey("0," + std::to_string(scan));
    // Scan codes 59 to 63 are F1 to F5, and less 58 they are the screen numbers.
    if (scan >= 59 && scan <= 63) ShowScreen(Screen(scan - 58));
    if (scan == 82 && TextScreen()) cursorShape = uint8_t((cursorShape + 1) % 3), ApplyCursorShape();
    if (screen == kVesa480 && !TextScreen()) {
        // 72 is Up and 80 is Down; each moves the window by 16 lines.
        if (scan == 72) MoveVesa480Start(-16);
        if (scan == 80) MoveVesa480Start(16);
    }
    return true;
}

int DemoMain(int argc, char** argv) {
    Screen first = kText;
    if (argc > 1) {
        // Text that is not a number gives 0, which like a number above 5 leaves the first screen
        // as it was.
        int n = std::atoi(argv[1]);
        if (n >= 1 && n <= kScreenCount) first = Screen(n);
    }
    try {
        uint16_t buttonCount = 0;
        mousePresent = MouseResetDriver(&buttonCount) != 0;
        // Bit 0 of the mask asks for calls on movement; buttons are found by polling in the loop.
        if (mousePresent) MouseExchangeEventRoutine(1, OnMouseEvent);
        ShowScreen(first);
        uint32_t shownEvents = input.events;
        for (;;) {
            bool changed = false;
            // Takes the waiting keys before drawing, so a burst of them costs one status update
            // here.
            while (KeyPressed()) {
                if (!HandleKey()) {
                    ConsoleTextMode();
                    ConsoleWriteLine("vpc-demo: Esc pressed, bye.");
                    return 0;
                }
                changed = true;
            }
            if (mousePresent) {
                uint16_t buttons, x, y;
                MouseGetState(buttons, x, y);
                if (buttons != input.buttons || x != input.x || y != input.y) changed = true;
                input.buttons = buttons, input.x = x, input.y = y;
            }
            if (input.events != shownEvents) changed = true, shownEvents = input.events;
            // Runs whether or not something changed; waiting for the retrace holds it to one step
            // per frame.
            if (rotating && screen == kMode13) {
                WaitVerticalRetrace();
                RotatePalette();
            }
            if (changed) {
                // This puts the cross back at its old place, and UpdateMarker then moves it.
                DrawStatus();
                UpdateMarker();
            }
        }
    } catch (const CloseRequest&) {
        // Closing the window arrives as an exception out of the calls above, and text mode comes
        // first so that the farewell has a console to go to.
        ConsoleTextMode();
        ConsoleWriteLine("vpc-demo: window closed.");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return vpc::Run(argc, argv, DemoMain); }
