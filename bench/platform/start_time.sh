#!/bin/sh
# Process start of the readers against /bin/true, in one run: `--version`
# (the loader and the program's own set-up, no window) and a headless run
# that starts, reaches the first screen and ends; each the median of RUNS
# starts. Target: within 2x of /bin/true plus the reader's own start-up
# (gfxreader_bench's start-up to the first menu), and no SDL library loaded
# in a headless or terminal run.
#
#   bench/platform/start_time.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-200}
bin=$(cd "$build/bin" && pwd)
[ -x "$bin/bm14" ] && [ -x "$bin/bm14b" ] || { echo "no $bin/bm14 or bm14b: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'close\n' >close.txt
python3 - "$bin" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
bin, runs = sys.argv[1], int(sys.argv[2])
def median_ms(argv):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - t0)
    return 1000 * statistics.median(times)
cases = [
    ("/bin/true", ["/bin/true"]),
    ("bm14 --version", [f"{bin}/bm14", "--version"]),
    ("bm14b --version", [f"{bin}/bm14b", "--version"]),
    ("bm14 --headless, closed at once", [f"{bin}/bm14", "--headless", "--script", "close.txt"]),
    ("bm14b --headless, closed at once", [f"{bin}/bm14b", "--headless", "--script", "close.txt"]),
]
base = None
for name, argv in cases:
    ms = median_ms(argv)
    base = base or ms
    print(f"{name:36s} {ms:7.3f} ms  ({ms / base:.2f}x /bin/true)")
env = dict(os.environ, LD_DEBUG="libs")
for reader in ("bm14", "bm14b"):
    out = subprocess.run([f"{bin}/{reader}", "--headless", "--script", "close.txt"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    loaded = [l.split()[-1] for l in out.splitlines() if "calling init" in l]
    sdl = [l for l in loaded if "SDL" in l]
    print(f"{reader} headless: {len(loaded)} shared objects initialised, SDL among them: {', '.join(sdl) or 'none'}")
    if sdl:
        sys.exit(1)
PY
