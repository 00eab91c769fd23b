#!/bin/sh
# CPU use of vpc-demo waiting in its polling loop (KeyPressed and
# MouseGetState, like a reader in a menu) in the window backend for 10 s,
# under Xvfb unless a display is given. Target: below 1% of one core.
#
#   bench/platform-render/idle_cpu.sh [BUILD_DIR] [SCREEN] [SECONDS]
set -eu
build=${1:-build}
screen=${2:-1}
seconds=${3:-10}
demo=$(cd "$build/bin" && pwd)/vpc-demo
[ -x "$demo" ] || { echo "no $demo: build the vpc-demo target first" >&2; exit 2; }

if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 2; }
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$screen" "$seconds"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$demo" "$screen" >/dev/null &
pid=$!
sleep 1  # let the window open and settle
clk=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
awk -v b="$before" -v a="$after" -v hz="$clk" -v s="$seconds" -v screen="$screen" 'BEGIN {
    cpu = (a - b) / hz / s * 100
    printf "vpc-demo screen %s idling %s s: %.2f%% of one core (target below 1%%)\n", screen, s, cpu
    exit cpu < 1 ? 0 : 1
}'
