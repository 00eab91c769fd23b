// The terminal backend: the bytes of bm14b's changes (a scroll step, a page
// step, a menu move) against ncurses painting the same screens through a
// pty in the same run (target: no more), what one scroll step sends against
// a full redraw (target: under a third), the time of one changed text frame
// against building the same cells from a ready buffer (target: within 5x),
// and a 320x200 picture through chafa into 80x25 and 200x60 cells.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/article.h"
#include "cp437/cp437.h"
#include "magazine/catalogue.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "platform/backends/terminal/terminal_graphics.h"
#include "platform/backends/terminal/terminal_screen.h"
#include "platform/vpc.h"
#include "tests/support/files.h"
#include "tests/support/issue_archive.h"
#include "tests/support/vterm_screen.h"
#include "textreader/appearance.h"
#include "textreader/menu.h"
#include "textreader/mouse.h"
#include "textreader/program.h"
#include "textreader/state.h"
#include "textreader/viewer.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- against ncurses

using Screen = std::vector<uint8_t>;  // text memory, 4,000 bytes

Screen TextScreen() {
    const uint8_t* memory = vpc::TextMemory(0xB800);
    return Screen(memory, memory + 4000);
}

void ShowScreen(const Screen& screen) { std::memcpy(vpc::TextMemory(0xB800), screen.data(), 4000); }

// bm14b's screens, the pointer where the driver's reset puts it: the
// longest article at line 100 and one line on (a scroll step) or a page on
// (PgDn), and menu 1 with its bar on the first row and on the second.
bool ReaderScreens(int change, Screen& before, Screen& after) {
    bm14::test::ScratchDirectory dir;
    const fs::path archive = bm14::test::IssueArchive();
    if (!fs::exists(archive) || !dir.Enter("terminal-bench")) return false;
    fs::copy_file(archive, "BM14.DAT");
    vpc::ResetMachine();
    bm14b::ResetTextReader();
    archive::LoadDirectory();
    bm14b::MonoMode = 0;
    bm14b::SetDefaultAppearance();
    vpc::SetVideoMode(vpc::kModeText);
    vpc::SetCursorShape(0x20, 0);
    bm14b::MouseReset();
    bm14b::MouseShow();
    bm14b::BuildMenus();
    bool ready = true;
    if (change < 2) {
        constexpr uint8_t kLongestItem = 42;  // PLANES.DAT, 1,153 lines
        const magazine::CatalogueItem& item = magazine::TextCatalogue[kLongestItem];
        archive::LoadArticleText(std::string(item.key.View()), archive::TextReaderLoading);
        ready = archive::Article.lineCount > 150;
        const int16_t top = 100, next = int16_t(top + (change == 0 ? 1 : 20));
        bm14b::DrawViewerTitle(item.title.View());
        bm14b::DrawStatusLine(false);
        bm14b::DrawTextPage(top);
        bm14b::DrawPositionFields(top);
        before = TextScreen();
        bm14b::DrawTextPage(next);
        bm14b::DrawPositionFields(next);
        after = TextScreen();
        archive::FreeArticleText();
    } else {
        bm14b::DrawTitleBar();
        bm14b::DrawMenu(1);
        const bm14b::MenuBox box = bm14b::MenuBoxOf(1);
        bm14b::ToggleMenuBar(box, 1);
        before = TextScreen();
        bm14b::ToggleMenuBar(box, 1);
        bm14b::ToggleMenuBar(box, 2);
        after = TextScreen();
    }
    dir.Leave();
    return ready;
}

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The screens as the terminal shows them, in the palette our painter uses,
// for the yardstick: code point, foreground, background.
void WriteCells(std::ofstream& file, const vpc::TerminalPicture& picture, vpc::TerminalColours colours) {
    for (int i = 0; i < 2000; ++i) {
        const bool overlay = picture.overlayShown && i == picture.overlayRow * 80 + picture.overlayColumn;
        const vpc::TerminalCell& cell = overlay ? picture.overlay : picture.cells[size_t(i)];
        uint16_t pen[2];
        const uint32_t rgb[2] = {cell.foreground, cell.background};
        for (int k = 0; k < 2; ++k) {
            if (colours == vpc::TerminalColours::Palette256) {
                pen[k] = uint16_t(vpc::NearestColour256(rgb[k]));
            } else {
                const int vga = vpc::NearestColour16(rgb[k]);
                pen[k] = uint16_t(kAnsi[vga & 7] + (vga & 8));
            }
        }
        const uint32_t character = cell.character;
        file.write(reinterpret_cast<const char*>(&character), 4);
        file.write(reinterpret_cast<const char*>(pen), 4);
    }
}

// Runs the ncurses painter on a pty of 80x25 and returns what it wrote
// after each screen.
bool RunYardstick(const std::string& screens, std::vector<std::string>& parts) {
    termios modes;
    std::memset(&modes, 0, sizeof modes);
    cfmakeraw(&modes);
    winsize size{};
    size.ws_col = 80, size.ws_row = 25;
    int master, slave;
    if (::openpty(&master, &slave, nullptr, &modes, &size) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0), ::dup2(slave, 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(master);
        ::setenv("TERM", "xterm-256color", 1);
        ::execl(BM14_NCURSES_PAINTER, "ncurses_painter", screens.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(slave);
    std::string all;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO: the child has gone
        all.append(buffer, size_t(n));
    }
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    const std::string mark = "\x1b]5379;mark\x07";
    parts.clear();
    for (size_t at = 0;;) {
        size_t end = all.find(mark, at);
        if (end == std::string::npos) break;
        parts.push_back(all.substr(at, end - at));
        at = end + mark.size();
    }
    return parts.size() == 2;
}

// True when the terminal shows the picture, the pointer on it.
bool Shows(const bm14test::VtermScreen& term, const vpc::TerminalPicture& picture) {
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const bool overlay = picture.overlayShown && column == picture.overlayColumn && row == picture.overlayRow;
            if (term.Character(column, row) != (overlay ? picture.overlay : picture.At(column, row)).character) {
                return false;
            }
        }
    }
    return true;
}

// The bytes of one change of bm14b's screen, ours against ncurses's, in an
// xterm-256color terminal of 80x25 with 16 or 256 colours. Both are read
// back through libvterm; a run that shows the wrong screen is an error.
void BM_TerminalBytesAgainstNcurses(benchmark::State& state) {
    static const char* const kChanges[] = {"scroll step", "page step", "menu move"};
    const int change = int(state.range(0));
    const auto colours = state.range(1) == 256 ? vpc::TerminalColours::Palette256 : vpc::TerminalColours::Palette16;
    Screen before, after;
    if (!ReaderScreens(change, before, after)) return state.SkipWithError("no issue archive");
    vpc::TerminalPicture pictures[2];
    ShowScreen(before);
    vpc::BuildTextPicture(pictures[0]);
    ShowScreen(after);
    vpc::BuildTextPicture(pictures[1]);

    const std::string screens = (fs::temp_directory_path() / ("bm14-ncurses-" + std::to_string(::getpid()))).string();
    {
        std::ofstream file(screens, std::ios::binary);
        WriteCells(file, pictures[0], colours);
        WriteCells(file, pictures[1], colours);
    }
    std::vector<std::string> theirs;
    const bool ran = RunYardstick(screens, theirs);
    fs::remove(screens);
    if (!ran) return state.SkipWithError("the ncurses painter did not run");
    bm14test::VtermScreen theirTerm(25, 80);
    theirTerm.Feed(theirs[0] + theirs[1]);

    vpc::TerminalPainter painter;
    painter.SetColours(colours);
    painter.SetAbilities(vpc::DetectTerminalAbilities("xterm-256color"));
    painter.SetScreenSize(80, 25);
    bm14test::VtermScreen ourTerm(25, 80);
    std::string first, step;
    painter.Paint(pictures[0], 0, 0, first);
    painter.Paint(pictures[1], 0, 0, step);
    ourTerm.Feed(first + step);
    if (!Shows(theirTerm, pictures[1])) return state.SkipWithError("ncurses showed another screen");
    if (!Shows(ourTerm, pictures[1])) return state.SkipWithError("the painter showed another screen");

    // The time of the step, painted back and forth.
    int at = 1;
    std::string out;
    for (auto _ : state) {
        at ^= 1;
        out.clear();
        painter.Paint(pictures[at], 0, 0, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["our_bytes"] = double(step.size());
    state.counters["ncurses_bytes"] = double(theirs[1].size());
    state.counters["ours_per_ncurses"] = double(step.size()) / double(theirs[1].size());
    state.SetLabel(std::string(kChanges[change]) + ", " + std::to_string(state.range(1)) + " colours");
}
BENCHMARK(BM_TerminalBytesAgainstNcurses)->ArgsProduct({{0, 1, 2}, {16, 256}});

// ---------------------------------------------------------------- a frame

// An article page from line `first` on: title row, 23 rows of words, status row.
void ArticlePage(int first) {
    uint8_t* cells = vpc::TextMemory(0xB800);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            uint8_t* cell = cells + (row * 80 + column) * 2;
            const int line = first + row - 1;
            if (row == 0 || row == 24) {
                cell[0] = uint8_t(row == 0 ? 'T' : 'S'), cell[1] = 0x0B;
            } else {
                const bool space = (column * 7 + line * 13) % 11 < 2 || column > 60 + line % 17;
                cell[0] = uint8_t(space ? ' ' : 'a' + (line * 3 + column) % 26);
                cell[1] = uint8_t(space ? 0x0D : 0x02 + (cell[0] % 5));
            }
        }
    }
}

void Setup() {
    vpc::ResetMachine();
    vpc::SetCursorShape(0x20, 0);
}

// One scroll step of an article: the bytes it sends against those of a full
// redraw (counters), and the time of that changed frame, built and sent (the
// page copied into text memory within the timing, 4,000 bytes), stepping
// back and forth by one line.
void BM_TerminalChangedTextFrame(benchmark::State& state) {
    Setup();
    vpc::TerminalPicture picture;
    vpc::TerminalPainter painter;
    std::string out;
    uint8_t pages[2][4000];
    for (int i = 0; i < 2; ++i) {
        ArticlePage(1 + i);
        std::memcpy(pages[i], vpc::TextMemory(0xB800), 4000);
    }
    auto paint = [&](int page) {
        std::memcpy(vpc::TextMemory(0xB800), pages[page], 4000);
        out.clear();
        vpc::BuildTextPicture(picture);
        painter.Paint(picture, 0, 0, out);
        return out.size();
    };
    const size_t full = paint(0);
    const size_t step = paint(1);
    int page = 1;
    for (auto _ : state) {
        page ^= 1;
        paint(page);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["step_bytes"] = double(step);
    state.counters["full_bytes"] = double(full);
    state.counters["step_per_full"] = double(step) / double(full);
}
BENCHMARK(BM_TerminalChangedTextFrame);

// The yardstick: the same 2,000 cells from a ready buffer through ready
// character and colour tables.
void BM_TerminalCellsFromReadyBuffer(benchmark::State& state) {
    Setup();
    ArticlePage(1);
    char32_t characters[256];
    for (int code = 0; code < 256; ++code) characters[code] = cp437::HungarianReading(uint8_t(code));
    uint32_t colours[16];
    vpc::BuildTextColours(colours);
    const uint8_t* cells = vpc::TextMemory(0xB800);
    vpc::TerminalPicture picture;
    picture.columns = 80, picture.rows = 25;
    picture.cells.resize(2000);
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            vpc::TerminalCell& c = picture.cells[size_t(i)];
            c.character = characters[cells[i * 2]];
            c.foreground = colours[cells[i * 2 + 1] & 15] & 0xFFFFFF;
            c.background = colours[(cells[i * 2 + 1] >> 4) & 7] & 0xFFFFFF;
        }
        benchmark::DoNotOptimize(picture.cells.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TerminalCellsFromReadyBuffer);

// A 320x200 picture of gradients and fine detail, as mode 13h shows it.
vpc::Frame Picture() {
    vpc::Frame frame;
    frame.width = 320, frame.height = 200;
    frame.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint32_t r = uint32_t(x * 255 / 319), g = uint32_t(y * 255 / 199), b = uint32_t((x ^ y) & 255);
            frame.pixels[size_t(y) * 320 + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return frame;
}

void BM_TerminalChafaPicture(benchmark::State& state) {
    const vpc::Frame frame = Picture();
    vpc::TerminalGraphics graphics;
    graphics.SetPixels(state.range(2) ? vpc::TerminalPixels::Sixels : vpc::TerminalPixels::Symbols);
    const vpc::TerminalArea area = graphics.Fit(int(state.range(0)), int(state.range(1)));
    vpc::TerminalPicture cells;
    std::string out;
    for (auto _ : state) {
        if (state.range(2)) {
            out.clear();
            graphics.DrawPixels(frame, area, out);
            benchmark::DoNotOptimize(out.data());
        } else {
            graphics.DrawCells(frame, area, cells);
            benchmark::DoNotOptimize(cells.cells.data());
        }
    }
    state.SetLabel(std::to_string(area.columns) + "x" + std::to_string(area.rows) +
                   (state.range(2) ? " cells, sixels" : " cells, symbols"));
}
BENCHMARK(BM_TerminalChafaPicture)->Args({80, 25, 0})->Args({200, 60, 0})->Args({200, 60, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
