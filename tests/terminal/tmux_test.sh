#!/usr/bin/env bash
# tmux_test.sh BUILD_DIR PART: runs a program with --terminal in a detached
# tmux session (a real pty), sends it keys and mouse reports with send-keys,
# reads the screen back with capture-pane, and checks that the terminal is
# put back at the end. PART: demo, reader, graphics, ends, signals, auto.
set -euo pipefail
build=$(cd "$1" && pwd)
part=$2
tmp=$(mktemp -d /tmp/bm14-tmux-XXXXXX)
work=$tmp/work
mkdir -p "$work" "$tmp/home"
cp "$build/bin/BM14.DAT" "$work/"
T() { tmux -S "$tmp/socket" "$@"; }
trap 'T kill-server 2>/dev/null || true; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# start COLUMNS ROWS COMMAND...: the command in a new pane of that size
# (COLORTERM as $colorterm says); its exit status lands in $work/code, the
# terminal's modes before and after it in $work/before and $work/after.
colorterm=
start() {
  local columns=$1 rows=$2
  shift 2
  rm -f "$work/code" "$work/before" "$work/after"
  T -f /dev/null start-server \; set -g default-terminal tmux-256color \; \
    new-session -d -s t -x "$columns" -y "$rows" -c "$work" -e HOME="$tmp/home" -e COLORTERM="$colorterm" \
    "stty -g >before; $*; echo \$? >code; stty -g >after; exec sleep 600"
}
# start_job COLUMNS ROWS COMMAND...: the same as a job of a shell with job
# control (its own process group, which a stop signal stops).
start_job() {
  local columns=$1 rows=$2
  shift 2
  rm -f "$work/code" "$work/before" "$work/after"
  T -f /dev/null start-server \; set -g default-terminal tmux-256color \; \
    new-session -d -s t -x "$columns" -y "$rows" -c "$work" -e HOME="$tmp/home" -e COLORTERM= \
    "bash --norc --noprofile -c 'set -m; (stty -g >before; $*; echo \$? >code; stty -g >after)'; exec sleep 600"
}
# start_shell COLUMNS ROWS: an interactive shell with job control, to type
# commands into.
start_shell() {
  T -f /dev/null start-server \; set -g default-terminal tmux-256color \; \
    new-session -d -s t -x "$1" -y "$2" -c "$work" -e HOME="$tmp/home" -e COLORTERM= \
    "bash --norc --noprofile -i"
}
screen() { T capture-pane -p -t t; }
# flags_are FLAGS: until the pane's alternate screen, cursor and mouse
# flags are FLAGS (5 s at most).
flags_are() {
  for _ in $(seq 50); do
    [[ $(T display -p -t t '#{alternate_on} #{cursor_flag} #{mouse_any_flag}') == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}
# keys ARG...: send-keys to the pane; literal escape sequences with -l.
keys() { T send-keys -t t "$@"; }
# wait_for TEXT [what]: until the pane shows TEXT (10 s at most).
wait_for() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "${2:-no \"$1\"} on the screen:"
  screen >&2
  return 1
}
# The pane's row N (1-based) as text.
row() { screen | sed -n "${1}p"; }
# row_matches N PATTERN: until row N matches the glob PATTERN (10 s at most):
# the text waited for may show before the rest of the frame has arrived.
row_matches() {
  for _ in $(seq 100); do
    # shellcheck disable=SC2053
    [[ $(row "$1") == $2 ]] && return 0
    sleep 0.1
  done
  return 1
}
ended() {
  for _ in $(seq 100); do
    [[ -s $work/after ]] && return 0
    sleep 0.1
  done
  fail "the program did not end"
  return 1
}
# After the end: the modes as they were, the main screen, the cursor shown,
# no mouse reporting; exit status $1 (a pattern: 139|1).
restored() {
  ended || return 0
  [[ $(cat "$work/code") =~ ^($1)$ ]] || fail "exit status $(cat "$work/code"), not $1"
  cmp -s "$work/before" "$work/after" || fail "terminal modes differ: $(cat "$work/before") / $(cat "$work/after")"
  local flags
  flags=$(T display -p -t t '#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag}')
  [[ $flags == "0 1 0 0 0" ]] || fail "alternate screen, cursor, mouse flags after the end: $flags"
}
# The pid of the program called $1 in the pane's session.
program_pid() { pgrep -s "$(T display -p -t t '#{pane_pid}')" -x "$1" | head -n1; }

case $part in
demo)
  start 100 30 "$build/bin/vpc-demo" --terminal
  wait_for "vpc-demo   F1 Text" || exit 1
  # Centred: 10 columns and 2 rows of margin.
  row_matches 3 "           vpc-demo   F1 Text*" || fail "not centred: $(row 3)"
  # Raw input: Ctrl+S is a key (19), not flow control; UTF-8 text is code page 437.
  keys C-s
  wait_for "Keys: 19" "Ctrl+S as a key"
  keys -l "xő"
  wait_for "Typed: xő"
  keys -l $'\e[1;5P'
  wait_for "Keys: 19 120 147 0,94" "Ctrl+F1"
  # A press in cell (50, 13): text cell (39, 10), driver position (312, 80).
  keys -l $'\e[<0;50;13M'
  wait_for "Mouse: x 312 y 80 buttons 1"
  keys -l $'\e[<0;50;13m'
  wait_for "Mouse: x 312 y 80 buttons 0"
  # The same click as a terminal without SGR mode reports it: X10 (32 +
  # the code, the column, the row) and urxvt (1015); their release names no
  # button.
  keys -l $'\e[M R-'
  wait_for "Mouse: x 312 y 80 buttons 1" "the X10 press"
  keys -l $'\e[M#R-'
  wait_for "Mouse: x 312 y 80 buttons 0" "the X10 release"
  keys -l $'\e[34;50;13M'
  wait_for "Mouse: x 312 y 80 buttons 2" "the urxvt press of the right button"
  keys -l $'\e[35;50;13M'
  wait_for "Mouse: x 312 y 80 buttons 0" "the urxvt release"
  # Mode 13h through chafa: no text left, the picture in block symbols.
  keys F3
  for _ in $(seq 50); do screen | grep -q "vpc-demo   F1" || break; sleep 0.1; done
  screen | grep -q "vpc-demo   F1" && fail "the text screen stayed in mode 13h"
  [[ $(screen | grep -o '[▀▄█▌▐▘▝▖▗▚▞▛▜▙▟]' | wc -l) -gt 100 ]] || fail "no block symbols in mode 13h"
  keys F1
  wait_for "vpc-demo   F1 Text"
  keys Escape
  restored 0
  # The farewell screen, on the main screen, on the terminal's own
  # background where it was black (no bars on a light-themed terminal).
  wait_for "vpc-demo: Esc pressed, bye."
  farewell=$(T capture-pane -e -p -t t | grep -F "Esc pressed, bye.")
  [[ $farewell != *"48;5;16m"* && $farewell != *"[40m"* ]] ||
    fail "black bars in the farewell: $(printf %s "$farewell" | cat -v)"
  ;;
reader)
  # The colours: the background pattern's cyan (00AAAAh) in 24 bits where
  # COLORTERM says so, else the nearest of the 256 (37, 0/175/175).
  for colorterm in truecolor ""; do
    start 100 30 "$build/bin/bm14b" --terminal s n
    wait_for "Melyiket választod?" || exit 1
    keys 0
    wait_for "Betűkészleteink" "the main menu" || exit 1
    want=$([[ $colorterm ]] && echo $'\e[38;2;0;170;170mB' || echo $'\e[38;5;37mB')
    [[ $(T capture-pane -e -p -t t | sed -n 4p) == *"$want"* ]] ||
      fail "COLORTERM=$colorterm: no $(printf %q "$want") in $(T capture-pane -e -p -t t | sed -n 4p | cut -c1-80 | cat -v)"
    [[ $colorterm ]] || break
    keys Escape
    restored 0
    T kill-server
    sleep 0.2
  done
  keys Enter
  wait_for "írta: Morvet & Pellow" "the first article" || exit 1
  keys Down Down Down
  wait_for "Sor:    4"
  # The bookmark chords as xterm sends them: Ctrl+F2 takes, Alt+F2 recalls.
  keys -l $'\e[1;5Q'
  sleep 0.3
  keys Escape
  wait_for "Bévézétő" "the menu after Esc"
  keys -l $'\e[1;3Q'
  wait_for "Sor:    4" "the bookmark recalled"
  row_matches 4 "*Morvet: Üdvözlünk*" || fail "the recalled page: $(row 4)"
  keys Escape
  wait_for "Impresszárió" || exit 1
  # A click on item 3 (screen cell 30, 10 at the margin 10, 2), as SGR reports.
  keys -l $'\e[<0;40;12M'
  sleep 0.2
  keys -l $'\e[<0;40;12m'
  wait_for "Vissza" "the article chosen by the click"
  row_matches 3 "*Betűkészleteink" || fail "the clicked article: $(row 3)"
  # Too small: the request; larger again: the screen at once, centred anew.
  T resize-window -t t -x 60 -y 20
  wait_for "Please enlarge the terminal to 80x25 (it is 60x20)."
  T resize-window -t t -x 90 -y 27
  wait_for "Vissza"
  row_matches 2 "      Brindlemoor XIV.*" || fail "not centred after the resize: $(row 2)"
  keys Escape
  wait_for "Impresszárió"
  keys Escape
  restored 0
  ;;
graphics)
  # bm14 in block symbols: the question in text mode, the title picture and
  # the menu through chafa, then a click on the leave button (640x400 pixel
  # 600, 360 is cell 171, 55 of the 160x60 picture at column 21), which
  # brings the exit screen.
  start 200 60 "$build/bin/bm14" --terminal --seed 1
  wait_for "Van ilyened?" || exit 1
  keys i
  # No pixel graphics in tmux: said over the picture for its first seconds.
  wait_for "No pixel graphics in this terminal: the picture is coarse" "the notice row"
  keys Space
  for _ in $(seq 50); do
    [[ $(screen | grep -o '[▀▄█▌▐▘▝▖▗▚▞▛▜▙▟▁▂▃▅▆▔▕▏▎▍▋▊]' | wc -l) -gt 2000 ]] && break
    sleep 0.1
  done
  [[ $(screen | grep -o '[▀▄█▌▐▘▝▖▗▚▞▛▜▙▟▁▂▃▅▆▔▕▏▎▍▋▊]' | wc -l) -gt 2000 ]] || fail "no menu in block symbols"
  # The picture keeps 4:3 in cells twice as tall as wide: columns 21..180.
  [[ $(screen | head -n 59 | cut -c1-20 | tr -d ' \n') == "" ]] || fail "the left margin is not blank"
  sleep 0.5
  keys -l $'\e[<35;171;55M'
  sleep 0.2
  keys -l $'\e[<0;171;55M'
  sleep 0.2
  keys -l $'\e[<0;171;55m'
  wait_for "(address of Pellow)" "the exit screen after the click on the leave button" || exit 1
  keys Space
  restored 0
  wait_for "Exiting..."
  wait_for "bm14: this terminal shows no pixel graphics" "why it looks coarse, after the end"
  wait_for "bm14b is the text-mode reader" "the text reader named"
  ;;
ends)
  # A run-time error: the archive gone when the font is read. The farewell
  # screen, then the message, on the main screen.
  start 100 30 "$build/bin/bm14b" --terminal s n
  wait_for "Melyiket választod?" || exit 1
  mv "$work/BM14.DAT" "$work/BM14.OLD"
  keys 1
  restored 2
  wait_for "Melyiket választod? Runtime error 2"
  wait_for "Runtime error 2: file not found"
  [[ $(screen | grep -n "file not found" | cut -d: -f1) -gt $(screen | grep -n "Melyiket" | cut -d: -f1) ]] ||
    fail "the message before the farewell screen"
  mv "$work/BM14.OLD" "$work/BM14.DAT"
  T kill-server
  sleep 0.2
  # A script on the real clock drives a terminal run, with a screenshot.
  printf 'wait 20\ntext "ab"\nwait 10\nshot shot.png\nwait 10\nkey Esc\nwait 500\n' >"$work/script.txt"
  start 100 30 "$build/bin/vpc-demo" --terminal --script script.txt
  restored 0
  wait_for "vpc-demo: Esc pressed, bye."
  [[ -s $work/shot.png ]] || fail "no screenshot from the script"
  ;;
signals)
  # Ctrl+Z in a shell: the shell's terminal back while stopped; fg redraws.
  # Ctrl+C then ends the program as its normal end does: the bookmark set
  # with Ctrl+F2 on line 4 of item 1 is in BM14.KJL (slot 2, bytes 5..9).
  start_shell 100 30
  wait_for 'bash-' || exit 1
  keys "$build/bin/bm14b --terminal s n" Enter
  wait_for "Melyiket választod?" || exit 1
  keys 0
  wait_for "Betűkészleteink" || exit 1
  keys Enter
  wait_for "írta: Morvet & Pellow" "the first article" || exit 1
  keys C-z
  flags_are "0 1 0" || fail "stopped by Ctrl+Z: $(T display -p -t t '#{alternate_on} #{cursor_flag} #{mouse_any_flag}')"
  wait_for "Stopped" "the shell's word of the stop"
  keys "fg" Enter
  flags_are "1 0 1" || fail "not the program's terminal after fg"
  wait_for "írta: Morvet & Pellow" "the article redrawn after fg"
  keys Down Down Down
  wait_for "Sor:    4"
  keys -l $'\e[1;5Q'
  sleep 0.3
  keys C-c
  flags_are "0 1 0" || fail "Ctrl+C: the terminal not put back"
  for _ in $(seq 50); do [[ -s $work/BM14.KJL ]] && break; sleep 0.1; done
  [[ $(od -An -tu1 -j5 -N5 "$work/BM14.KJL" 2>/dev/null | tr -s ' ') == " 1 4 0 0 0" ]] ||
    fail "Ctrl+C saved no bookmark: $(od -An -tu1 "$work/BM14.KJL" 2>&1 | head -1)"
  pgrep -x bm14b >/dev/null && [[ $(program_pid bm14b) ]] && fail "still running after Ctrl+C"
  T kill-server
  sleep 0.2
  rm -f "$work/BM14.KJL"
  # Stopped from outside: the terminal the shell's while stopped, the
  # program's again, redrawn, when it goes on.
  start_job 100 30 "$build/bin/bm14b" --terminal s n
  wait_for "Melyiket választod?" || exit 1
  keys 0
  wait_for "Betűkészleteink" || exit 1
  pid=$(program_pid bm14b)
  kill -TSTP "$pid"
  for _ in $(seq 50); do [[ $(T display -p -t t '#{alternate_on}') == 0 ]] && break; sleep 0.1; done
  flags=$(T display -p -t t '#{alternate_on} #{cursor_flag} #{mouse_any_flag}')
  [[ $flags == "0 1 0" ]] || fail "stopped: alternate screen, cursor, mouse flags $flags"
  [[ $(stty -g <"$(T display -p -t t '#{pane_tty}')") == $(cat "$work/before") ]] || fail "stopped: the modes differ"
  kill -CONT "$pid"
  for _ in $(seq 50); do [[ $(T display -p -t t '#{alternate_on}') == 1 ]] && break; sleep 0.1; done
  wait_for "Betűkészleteink" "the menu redrawn after SIGCONT"
  keys Down
  sleep 0.3
  keys Escape
  restored 0
  T kill-server
  sleep 0.2
  # Asked to end from outside (a close request), and a crash signal.
  for signal in TERM HUP INT SEGV; do
    start 100 30 "ulimit -c 0;" "$build/bin/bm14b" --terminal s n
    wait_for "Melyiket választod?" || exit 1
    keys 0
    wait_for "Betűkészleteink" || exit 1
    kill -"$signal" "$(program_pid bm14b)"
    # The signal's own death, or the sanitizers' report of it (exit code 1).
    if [[ $signal == SEGV ]]; then restored "139|1"; else restored 0; fi
    T kill-server
    sleep 0.2
  done
  ;;
auto)
  # No display and a terminal: the terminal, said in one line after the end.
  # Said over the screen for its first seconds too; the terminal's title
  # the program's while it runs, the old one again after it.
  start 100 30 env -u DISPLAY -u WAYLAND_DISPLAY "$build/bin/bm14b" s n
  wait_for "Melyiket választod?" || exit 1
  row_matches 30 " bm14b: no display; running in the terminal (--terminal)*" || fail "no notice row: $(row 30)"
  [[ $(T display -p -t t '#{pane_title}') == "Brindlemoor 14 — text reader" ]] ||
    fail "the title while it runs: $(T display -p -t t '#{pane_title}')"
  keys 0
  wait_for "Betűkészleteink" || exit 1
  keys Escape
  restored 0
  [[ $(T display -p -t t '#{pane_title}') == "$(hostname)" ]] ||
    fail "the title after the end: $(T display -p -t t '#{pane_title}')"
  wait_for "bm14b: no display; running in the terminal (--terminal)"
  [[ $(screen | grep -c "running in the terminal") == 1 ]] || fail "said more than once"
  T kill-server
  sleep 0.2
  # A display that cannot be opened: the same, with the window's reason.
  start 160 30 env -u WAYLAND_DISPLAY DISPLAY=:97 "$build/bin/vpc-demo"
  wait_for "vpc-demo   F1 Text" || exit 1
  keys Escape
  restored 0
  wait_for "vpc-demo: cannot open the window ("
  screen | grep -q "; running in the terminal (--terminal)" || fail "no word of the terminal"
  ;;
*) echo "usage: tmux_test.sh BUILD_DIR demo|reader|graphics|ends|signals|auto" >&2; exit 2 ;;
esac
((failures == 0))
