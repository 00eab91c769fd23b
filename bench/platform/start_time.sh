#!/bin/sh
# Process start of the readers against /bin/true, in one run: `--version`
# (the loader and the program's own set-up, no window) and a headless run
# that starts, reaches the first screen and ends; each the median of RUNS
# starts. Target: within 2x of /bin/true plus the reader's own start-up
# (gfxreader_bench's start-up to the first menu, run here too when it is
# built), and no SDL library loaded in a headless or terminal run: the shared
# objects each run initialises are listed. Terminal runs are on a
# pseudo-terminal, against /bin/true on one.
#
#   bench/platform/start_time.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-200}
bin=$(cd "$build/bin" && pwd)
bench=$(cd "$build" && pwd)/bench-bin/gfxreader_bench
[ -x "$bin/bm14" ] && [ -x "$bin/bm14b" ] || { echo "no $bin/bm14 or bm14b: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'close\n' >close.txt
python3 - "$bin" "$runs" "$bench" <<'PY'
import json, os, pty, statistics, subprocess, sys, threading, time
bin, runs, bench = sys.argv[1], int(sys.argv[2]), sys.argv[3]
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
def in_terminal(argv, env, answer):
    """Runs argv on a pseudo-terminal, read until it ends; its time. With
    `answer`, the device attributes asked for are answered as a terminal
    without pixel graphics would."""
    master, slave = pty.openpty()
    t0 = time.perf_counter()
    process = subprocess.Popen(argv, env=env, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL)
    os.close(slave)
    def drain():
        tail = b""
        try:
            while True:
                got = os.read(master, 65536)
                if not got:
                    break
                tail += got
                if answer and b"\x1b[c" in tail:
                    os.write(master, b"\x1b[?62;22c")
                    tail = b""
                tail = tail[-2:]
        except OSError:
            pass
    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    process.wait()
    elapsed = time.perf_counter() - t0
    os.close(master)
    return elapsed

base = None
for name, argv in cases:
    ms = median_ms(argv)
    base = base or ms
    print(f"{name:36s} {ms:7.3f} ms  ({ms / base:.2f}x /bin/true)")
# In a terminal, which answers the programs' question what it can show:
# /bin/true on the same pseudo-terminal is the yardstick.
terminal_env = dict(os.environ, TERM="xterm-256color")
terminal_base = None
for name, argv in (("/bin/true in a terminal", ["/bin/true"]),
                   ("bm14 --terminal, closed at once", [f"{bin}/bm14", "--terminal", "--script", "close.txt"]),
                   ("bm14b --terminal, closed at once", [f"{bin}/bm14b", "--terminal", "--script", "close.txt"])):
    ms = 1000 * statistics.median(in_terminal(argv, terminal_env, True) for _ in range(runs))
    terminal_base = terminal_base or ms
    print(f"{name:36s} {ms:7.3f} ms  ({ms / terminal_base:.2f}x /bin/true in a terminal)")
if os.access(bench, os.X_OK):
    subprocess.run([bench, "--benchmark_filter=^BM_StartUpToFirstMenu/", "--benchmark_repetitions=5",
                    "--benchmark_report_aggregates_only=true", "--benchmark_out=startup.json"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open("startup.json") as f:
        median = next(b for b in json.load(f)["benchmarks"] if b.get("aggregate_name") == "median")
    startup = median["real_time"]  # ms
    print(f"{'bm14 start-up to its first menu':36s} {startup:7.3f} ms  (gfxreader_bench, median of 5)")
    print(f"{'target: 2x /bin/true + start-up':36s} {2 * base + startup:7.3f} ms, "
          f"in a terminal {2 * terminal_base + startup:.3f} ms")

def initialised(argv, terminal):
    """The shared objects the run initialises (LD_DEBUG=libs)."""
    log = os.path.join(os.getcwd(), "ld")
    env = dict(os.environ, LD_DEBUG="libs", LD_DEBUG_OUTPUT=log, TERM="xterm-256color")
    if terminal:
        in_terminal(argv, env, True)
    else:
        process = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lines = []
    for name in os.listdir("."):
        if name.startswith("ld."):
            with open(name) as f:
                lines += f.read().splitlines()
            os.remove(name)
    return [l.split()[-1] for l in lines if "calling init" in l]

failed = False
for reader in ("bm14", "bm14b"):
    for kind, option in (("headless", "--headless"), ("terminal", "--terminal")):
        loaded = initialised([f"{bin}/{reader}", option, "--script", "close.txt"], kind == "terminal")
        sdl = [l for l in loaded if "SDL" in l]
        names = ", ".join(os.path.basename(l) for l in loaded)
        print(f"{reader} {kind}: {len(loaded)} shared objects initialised ({names}); "
              f"SDL among them: {', '.join(sdl) or 'none'}")
        failed = failed or bool(sdl)
sys.exit(1 if failed else 0)
PY
