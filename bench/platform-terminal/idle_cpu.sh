#!/usr/bin/env bash
# CPU use of a reader waiting in the terminal backend, in a detached tmux
# session (a real pty): bm14b (text mode) or bm14 (through chafa in a 200x60
# terminal), in its main menu or in the article viewer. The CPU time is the
# scheduler's own count in nanoseconds over all the program's threads
# (/proc/PID/task/*/schedstat), not the clock ticks, which a program that
# wakes briefly falls between. Target: below 0.3% of one core.
#
#   bench/platform-terminal/idle_cpu.sh [BUILD_DIR] [bm14b|bm14] [menu|viewer] [SECONDS]
set -euo pipefail
build=${1:-build}
what=${2:-bm14b}
where=${3:-menu}
seconds=${4:-10}
bin=$(cd "$build/bin" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 2; }
[[ -x $bin/$what && -f $bin/BM14.DAT ]] || { echo "no $bin/$what or BM14.DAT: build first" >&2; exit 2; }
[[ $where == menu || $where == viewer ]] || { echo "usage: idle_cpu.sh [BUILD_DIR] [bm14b|bm14] [menu|viewer] [SECONDS]" >&2; exit 2; }

work=$(mktemp -d)
T() { tmux -S "$work/socket" "$@"; }
trap 'T kill-server 2>/dev/null || true; sleep 0.2; rm -rf "$work" 2>/dev/null || true' EXIT
cp "$bin/BM14.DAT" "$work/"
case $what in
bm14b) command=("$bin/bm14b" --terminal s n) size=(-x 100 -y 30) ;;
bm14) command=("$bin/bm14" --terminal) size=(-x 200 -y 60) ;;
*) echo "usage: idle_cpu.sh [BUILD_DIR] [bm14b|bm14] [menu|viewer] [SECONDS]" >&2; exit 2 ;;
esac
T -f /dev/null start-server \; set -g default-terminal tmux-256color \; \
  new-session -d -s t "${size[@]}" -c "$work" -e HOME="$work" "${command[*]}; sleep 600"
sleep 2
# Into the main menu: the font question answered, or the card question and
# the title picture; for the viewer on into the first article.
if [[ $what == bm14b ]]; then
  T send-keys -t t 0
  sleep 1
  [[ $where == viewer ]] && T send-keys -t t Enter
else
  T send-keys -t t i
  sleep 2
  T send-keys -t t Space
  sleep 1
  [[ $where == viewer ]] && T send-keys -t t End Up Up && sleep 0.5 && T send-keys -t t Enter
fi
sleep 3
pid=$(pgrep -P "$(T display -p -t t '#{pane_pid}')" | head -n1)
cpu() { cat /proc/"$pid"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
before=$(cpu)
sleep "$seconds"
after=$(cpu)
awk -v b="$before" -v a="$after" -v s="$seconds" -v name="$what" -v where="$where" 'BEGIN {
    percent = (a - b) / 1e9 / s * 100
    printf "%s waiting in the %s in the terminal %s s: %.3f%% of one core (target below 0.3%%)\n", name, where, s, percent
    exit percent < 0.3 ? 0 : 1
}'
