#!/bin/sh
# CPU use of a program waiting for the reader in the window backend, under
# Xvfb unless a display is given:
#   - vpc-demo in its polling loop (KeyPressed and MouseGetState) on SCREEN 1..n,
#   - bm14 in its main menu (WHAT=menu) or in the article viewer (WHAT=viewer).
# Target: below 0.3% of one core.
#
#   bench/platform-render/idle_cpu.sh [BUILD_DIR] [SCREEN|menu|viewer] [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
what=${2:-1}
seconds=${3:-10}
bin=$(cd "$build/bin" && pwd)

if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 2; }
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$what" "$seconds"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
case "$what" in
    menu|viewer)
        [ -x "$bin/bm14" ] && [ -f "$bin/BM14.DAT" ] || { echo "no $bin/bm14 or BM14.DAT: build first" >&2; exit 2; }
        cp "$bin/BM14.DAT" .
        # Past the question and the title picture into the main menu; for the
        # viewer on into an article. Then nothing for a long time.
        {
            printf 'wait 5\ntext "i"\nwait 20\nkey Space\nwait 30\n'
            # Row 8 of the main menu is menu 6, its row 1 PLANES.DAT.
            [ "$what" = viewer ] && printf 'key End Up\nwait 5\nkey Enter\nwait 10\nkey Enter\nwait 30\ndump viewer.dmp\n'
            printf 'wait 1000000\n'
        } >script.txt
        "$bin/bm14" --script script.txt >/dev/null &
        name="bm14 $what"
        ;;
    *)
        [ -x "$bin/vpc-demo" ] || { echo "no $bin/vpc-demo: build the vpc-demo target first" >&2; exit 2; }
        "$bin/vpc-demo" "$what" >/dev/null &
        name="vpc-demo screen $what"
        ;;
esac
pid=$!
sleep 3  # let the window open and the program reach its wait
if [ "$what" = viewer ]; then
    python3 "$here/in_viewer.py" viewer.dmp || { kill "$pid"; exit 2; }
fi
clk=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
awk -v b="$before" -v a="$after" -v hz="$clk" -v s="$seconds" -v name="$name" 'BEGIN {
    cpu = (a - b) / hz / s * 100
    printf "%s idling %s s: %.2f%% of one core (target below 0.3%%)\n", name, s, cpu
    exit cpu < 0.3 ? 0 : 1
}'
