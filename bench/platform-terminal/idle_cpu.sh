#!/usr/bin/env bash
# CPU use of a reader waiting in its main menu in the terminal backend, in a
# detached tmux session (a real pty): bm14b (WHAT=bm14b, text mode) or bm14
# (WHAT=bm14, the menu through chafa in a 200x60 terminal). Target: below 1%
# of one core.
#
#   bench/platform-terminal/idle_cpu.sh [BUILD_DIR] [bm14b|bm14] [SECONDS]
set -euo pipefail
build=${1:-build}
what=${2:-bm14b}
seconds=${3:-10}
bin=$(cd "$build/bin" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 2; }
[[ -x $bin/$what && -f $bin/BM14.DAT ]] || { echo "no $bin/$what or BM14.DAT: build first" >&2; exit 2; }

work=$(mktemp -d)
T() { tmux -S "$work/socket" "$@"; }
trap 'T kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$bin/BM14.DAT" "$work/"
case $what in
bm14b) command=("$bin/bm14b" --terminal s n) size=(-x 100 -y 30) ;;
bm14) command=("$bin/bm14" --terminal) size=(-x 200 -y 60) ;;
*) echo "usage: idle_cpu.sh [BUILD_DIR] [bm14b|bm14] [SECONDS]" >&2; exit 2 ;;
esac
T -f /dev/null start-server \; set -g default-terminal tmux-256color \; \
  new-session -d -s t "${size[@]}" -c "$work" -e HOME="$work" "${command[*]}; sleep 600"
sleep 2
# Into the main menu: the font question answered, or the card question and
# the title picture.
if [[ $what == bm14b ]]; then
  T send-keys -t t 0
else
  T send-keys -t t i
  sleep 2
  T send-keys -t t Space
fi
sleep 3
pid=$(pgrep -P "$(T display -p -t t '#{pane_pid}')" | head -n1)
clk=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v b="$before" -v a="$after" -v hz="$clk" -v s="$seconds" -v name="$what" 'BEGIN {
    cpu = (a - b) / hz / s * 100
    printf "%s idling in its menu in the terminal %s s: %.2f%% of one core (target below 1%%)\n", name, s, cpu
    exit cpu < 1 ? 0 : 1
}'
