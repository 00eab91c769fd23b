// The yardstick of the terminal backend's output: ncurses painting the same
// screens on its own terminal (standard output, a pty), each followed by a
// mark, so that the bytes of each change can be told apart.
//
//   ncurses_painter SCREENS
//
// SCREENS holds 80x25 cells, screen after screen, each cell a code point
// (32 bits) and a foreground and background colour index (16 bits each) of
// the terminal's palette. ncurses gets its best: insert/delete line and
// scroll regions (idlok), the cursor left where it lands (leaveok).
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

constexpr int kColumns = 80, kRows = 25;
constexpr char kMark[] = "\x1b]5379;mark\x07";

struct Cell {
    uint32_t character;
    uint16_t foreground, background;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ncurses_painter SCREENS\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) return 2;
    std::vector<Cell> cells;
    Cell cell;
    while (std::fread(&cell.character, 4, 1, file) == 1 && std::fread(&cell.foreground, 2, 1, file) == 1 &&
           std::fread(&cell.background, 2, 1, file) == 1) {
        cells.push_back(cell);
    }
    std::fclose(file);
    const size_t screens = cells.size() / (kColumns * kRows);

    std::setlocale(LC_ALL, "C.UTF-8");
    if (!newterm(nullptr, stdout, stdin)) return 2;
    start_color();
    raw();
    noecho();
    nonl();
    curs_set(0);
    idlok(stdscr, TRUE);
    leaveok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    for (size_t s = 0; s < screens; ++s) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const Cell& c = cells[(s * kRows + row) * kColumns + column];
                int pair = alloc_pair(c.foreground, c.background);
                wchar_t text[2] = {wchar_t(c.character), 0};
                cchar_t wide;
                setcchar(&wide, text, A_NORMAL, 0, &pair);
                mvadd_wch(row, column, &wide);
            }
        }
        refresh();
        std::fflush(stdout);
        [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, kMark, sizeof kMark - 1);
    }
    endwin();
    return 0;
}
