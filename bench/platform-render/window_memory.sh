#!/bin/sh
# Peak resident memory of bm14 in the window backend, under Xvfb unless a
# display is given: start-up, the title picture, the main menu, the longest
# article scrolled to its end, and quitting. Target: below 25 MiB.
#
#   bench/platform-render/window_memory.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
[ -x "$bin/bm14" ] && [ -f "$bin/BM14.DAT" ] || { echo "no $bin/bm14 or BM14.DAT: build first" >&2; exit 2; }

if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 2; }
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$bin/BM14.DAT" .
# Into menu 6 (row 8 of the main menu), PLANES.DAT (its row 1, the longest
# article) opened and scrolled to its end, back out and quit.
cat >script.txt <<'SCRIPT'
wait 5
text "i"
wait 20
key Space
wait 20
key End Up
wait 5
key Enter
wait 10
key Enter
wait 30
dump open.dmp
key End
wait 30
dump end.dmp
key Esc
wait 10
key Esc
wait 10
key Enter
wait 10
SCRIPT
python3 - "$bin/bm14" <<'PY'
import resource, subprocess, sys
subprocess.run([sys.argv[1], "--script", "script.txt"],
               stdout=subprocess.DEVNULL, check=False)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"bm14 in the window, start-up, the longest article open and at its end, quitting: peak RSS {peak:.2f} MiB (target below 25 MiB)")
sys.exit(0 if peak < 25 else 1)
PY
python3 "$here/in_viewer.py" --moved open.dmp end.dmp
