#!/usr/bin/env bash
# xterm_test.sh BUILD_DIR: bm14 in a real xterm under Xvfb, past its question
# into the title picture, by a script. As a VT340 xterm answers the device
# attributes with sixels: pixels, and no word of a coarse picture. As the
# default VT420 it has none: symbols, and standard error says why.
set -euo pipefail
build=$(cd "$1" && pwd)
command -v xterm >/dev/null || { echo "xterm is not installed" >&2; exit 1; }
tmp=$(mktemp -d /tmp/bm14-xterm-XXXXXX)
xvfb=
trap '[[ $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [[ -s $tmp/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
cp "$build/bin/BM14.DAT" "$tmp/"
failures=0
for kind in vt340 vt420; do
  # The question answered, the title picture (long enough to be looked at
  # as a VT340, even on a slow machine), then the end.
  seconds=$([[ $kind == vt340 ]] && echo 10 || echo 2)
  printf 'wait 35\nkey i\nwait %d\n' $((seconds * 70)) >"$tmp/script.txt"
  rm -f "$tmp/err" "$tmp/code"
  (cd "$tmp" && timeout 60 xterm -ti "$kind" -geometry 200x60 -e \
    sh -c "env -u COLORTERM '$build/bin/bm14' --terminal --script script.txt 2>err; echo \$? >code") &
  xterm=$!
  # The picture in sixels has the colours of a photograph; in the 16
  # colours of plain xterm's symbols it has few.
  colours=0
  for _ in $(seq $((seconds * 2))); do
    sleep 0.5
    colours=$(import -window root -crop 640x480+0+0 png:- 2>/dev/null | identify -format %k - 2>/dev/null || echo 0)
    ((colours > 64)) && break
  done
  wait "$xterm" || true
  if [[ $kind == vt340 ]] && ((colours <= 64)); then
    echo "FAIL: xterm as a VT340: no picture in sixels ($colours colours)" >&2
    failures=$((failures + 1))
  fi
  if [[ $(cat "$tmp/code" 2>/dev/null) != 0 ]]; then
    echo "FAIL: $kind: bm14 ended with $(cat "$tmp/code" 2>/dev/null): $(cat "$tmp/err" 2>/dev/null)" >&2
    failures=$((failures + 1))
  elif [[ $kind == vt340 ]] && grep -q "no pixel graphics" "$tmp/err"; then
    echo "FAIL: xterm as a VT340 has sixels, yet: $(cat "$tmp/err")" >&2
    failures=$((failures + 1))
  elif [[ $kind == vt420 ]] && ! grep -q "no pixel graphics" "$tmp/err"; then
    echo "FAIL: xterm as a VT420 has no sixels, yet nothing was said: $(cat "$tmp/err")" >&2
    failures=$((failures + 1))
  fi
done
((failures == 0))
