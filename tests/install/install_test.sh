#!/usr/bin/env bash
# install_test.sh BUILD_DIR PART: installs BUILD_DIR with DESTDIR into a
# temporary root (prefix /usr) and checks one PART: runs, manpages, desktop,
# package, runpackages, hardening (exit status 77, skipped, without
# hardening-check).
set -euo pipefail
build=$(cd "$1" && pwd)
part=$2
tmp=$(mktemp -d /tmp/bm14-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

install_root() {
  DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null
  bin=$tmp/root/usr/bin
  share=$tmp/root/usr/share
}

# Runs PROGRAM headless in $tmp/work with HOME=$tmp/home and SCRIPT; the
# exit status in $rc, standard error in $tmp/err.
run() {
  local program=$1 script=$2
  shift 2
  printf '%b' "$script" >"$tmp/script.txt"
  rc=0
  (cd "$tmp/work" && env -u XDG_DATA_HOME HOME="$tmp/home" "$program" --headless --timeout 20 --seed 5 \
     --script "$tmp/script.txt" "$@" >"$tmp/out" 2>"$tmp/err") || rc=$?
}

# The first bookmark of a bookmark block (item number byte, then the line).
bookmark_set() { [[ $(od -An -tu1 -j "$2" -N1 "$1" 2>/dev/null | tr -d ' ') == 1 ]]; }

fresh() { rm -rf "$tmp/work" "$tmp/home"; mkdir -p "$tmp/work" "$tmp/home"; }

bm14_script='text "i"\nwait 5\nkey Space\nwait 10\nmove 630 390\nwait 3\nkey Enter\nwait 10\nkey Ctrl+F1\nwait 3\nkey Esc\nwait 5\n'
# bm14b: the first article, a bookmark, back; then the settings menu (the
# last item but one) and its save item, back, and the end.
bm14b_script='wait 10\nkey Space\nwait 10\nkey Enter\nwait 10\nkey Ctrl+F1\nwait 3\nkey Esc\nwait 3\n'\
'key End Up Enter\nwait 3\nkey Home Down Down Down Down Enter\nwait 3\nkey Esc\nwait 3\nkey Esc\nwait 10\n'

case $part in
runs)
  install_root
  data=$tmp/home/.local/share/brindlemoor14
  fresh
  version=$("$bin/bm14" --version)
  [[ $version == "bm14 (Brindlemoor 14) "* ]] || fail "bm14 --version: $version"

  # From an empty directory: the per-user directory, private, holds the files.
  run "$bin/bm14" "$bm14_script"
  [[ $rc == 0 && ! -s $tmp/err ]] || fail "bm14 run: $rc $(cat "$tmp/err")"
  bookmark_set "$data/BM14.CFG" 25 || fail "bm14: no bookmark in $data/BM14.CFG"
  [[ $(stat -c %a "$data") == 700 ]] || fail "the data directory's mode is $(stat -c %a "$data")"
  if [[ -x $bin/bm14b ]]; then
    run "$bin/bm14b" "$bm14b_script" s v 1
    [[ $rc == 0 && ! -s $tmp/err ]] || fail "bm14b run: $rc $(cat "$tmp/err")"
    bookmark_set "$data/BM14.KJL" 0 || fail "bm14b: no bookmark in $data/BM14.KJL"
    [[ $(stat -c %s "$data/BM14B.CFG" 2>/dev/null) == 268 ]] || fail "bm14b: no settings in $data/BM14B.CFG"
  fi
  [[ -z $(ls -A "$tmp/work") ]] || fail "written into the current directory: $(ls -A "$tmp/work")"

  # The terminal: the installed programs find the installed terminal module
  # (it is what says that this is no terminal).
  for program in bm14 bm14b; do
    [[ -x $bin/$program ]] || continue
    (cd "$tmp/work" && HOME="$tmp/home" "$bin/$program" --terminal </dev/null >/dev/null 2>"$tmp/err") || true
    grep -q "not a terminal" "$tmp/err" || fail "the installed $program in a terminal: $(cat "$tmp/err")"
  done

  # The window: the installed program finds the installed window module.
  if [[ -f $build/bin/vpc-window.so ]] && command -v xvfb-run >/dev/null; then
    fresh
    printf 'wait 10\nclose\nwait 10\n' >"$tmp/script.txt"
    (cd "$tmp/work" && env -u XDG_DATA_HOME HOME="$tmp/home" xvfb-run -a "$bin/bm14" --seed 5 \
       --script "$tmp/script.txt" >"$tmp/out" 2>"$tmp/err") || true
    ! grep -q "window" "$tmp/err" || fail "the installed bm14 in a window: $(cat "$tmp/err")"
  fi

  # --data-dir
  fresh
  run "$bin/bm14" "$bm14_script" --data-dir "$tmp/mine"
  [[ $rc == 0 ]] || fail "bm14 --data-dir: $rc"
  bookmark_set "$tmp/mine/BM14.CFG" 25 || fail "bm14 --data-dir: no BM14.CFG in it"
  [[ ! -e $data && -z $(ls -A "$tmp/work") ]] || fail "bm14 --data-dir wrote elsewhere"

  # The DOS way: the archive in the current directory.
  fresh
  cp "$share/brindlemoor14/BM14.DAT" "$tmp/work/"
  run "$bin/bm14" "$bm14_script"
  [[ $rc == 0 ]] || fail "bm14 the DOS way: $rc"
  bookmark_set "$tmp/work/BM14.CFG" 25 || fail "the DOS way: no BM14.CFG in the current directory"
  [[ ! -e $tmp/home/.local ]] || fail "the DOS way made the data directory"

  # The archive missing everywhere.
  fresh
  mv "$share/brindlemoor14/BM14.DAT" "$tmp/BM14.DAT"
  run "$bin/bm14" "$bm14_script"
  [[ $rc == 1 ]] || fail "no archive: exit status $rc"
  for place in "$data" "$bin" "$share/brindlemoor14"; do
    grep -qF "$place" "$tmp/err" || fail "the message does not name $place: $(cat "$tmp/err")"
  done
  ;;
manpages)
  install_root
  for page in man6/bm14.6 man6/bm14b.6 man1/bm14pack.1; do
    program=$(basename "${page%.*}")
    [[ -x $bin/$program ]] || continue
    file=$share/man/$page.gz
    [[ -f $file ]] || { fail "no $file"; continue; }
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>"$tmp/warnings") || fail "man -l $page"
    [[ ! -s $tmp/warnings ]] || fail "$page: $(cat "$tmp/warnings")"
    # Every option that --help lists.
    for option in $("$bin/$program" --help | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | tr -d ' ,' | sort -u); do
      grep -qF -- "$option" <<<"$text" || fail "$page lacks $option"
    done
  done
  ;;
desktop)
  install_root
  for entry in "$share"/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "$entry"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    exec=$(sed -n 's/^Exec=//p' "$entry")
    [[ -x $bin/$exec ]] || fail "$entry: Exec=$exec is not installed"
    for size in 32 64 128 256; do
      png=$share/icons/hicolor/${size}x$size/apps/$icon.png
      [[ $(file -b "$png") == "PNG image data, $size x $size,"* ]] || fail "$png"
    done
  done
  [[ -f $share/applications/example.brindlemoor.bm14.desktop ]] || fail "no example.brindlemoor.bm14.desktop"
  [[ ! -x $bin/bm14b || -f $share/applications/example.brindlemoor.bm14b.desktop ]] ||
    fail "no example.brindlemoor.bm14b.desktop"
  [[ -f $share/doc/brindlemoor14/README.md ]] || fail "no docs"
  ;;
package)
  (cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/deb" >"$tmp/cpack.log" 2>&1) ||
    { cat "$tmp/cpack.log" >&2; fail "cpack"; }
  deb=$(ls "$tmp"/deb/*.deb)
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for path in usr/bin/bm14 usr/bin/bm14pack usr/share/brindlemoor14/BM14.DAT usr/share/man/man6/bm14.6.gz \
              usr/share/man/man1/bm14pack.1.gz usr/share/applications/example.brindlemoor.bm14.desktop \
              usr/share/icons/hicolor/256x256/apps/brindlemoor14.png usr/share/doc/brindlemoor14/README.md; do
    grep -qx "./$path" <<<"$contents" || fail "the package lacks /$path"
  done
  if [[ -x $build/bin/bm14b ]]; then
    grep -qx "./usr/bin/bm14b" <<<"$contents" || fail "the package lacks /usr/bin/bm14b"
  fi
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libsdl2-2.0-0 libpng16-16 libc6; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
  done
  # Unpacked, the programs find their archive in the package's share directory.
  dpkg-deb -x "$deb" "$tmp/unpacked"
  (cd "$tmp" && HOME="$tmp/home" "$tmp/unpacked/usr/bin/bm14" --headless --timeout 5 --script /dev/null \
     >/dev/null 2>"$tmp/err") || fail "the unpacked bm14: $(cat "$tmp/err")"
  # And their terminal module (it is what says that this is no terminal).
  (cd "$tmp" && HOME="$tmp/home" "$tmp/unpacked/usr/bin/bm14" --terminal </dev/null >/dev/null 2>"$tmp/err") || true
  grep -q "not a terminal" "$tmp/err" || fail "the unpacked bm14 in a terminal: $(cat "$tmp/err")"
  ;;
runpackages)
  # tools/dev run installs RUN_PACKAGES only and builds RUN_TARGETS: what the
  # configuration finds, and every header and library the build of those
  # targets uses, must come from those packages or the ones they pull in.
  source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
  eval "$(sed -n '/^RUN_PACKAGES=(/,/^)/p; /^RUN_TARGETS=(/p' "$source/tools/dev")"
  # Makefiles: their dependency files and link lines are read below.
  cmake -S "$source" -B "$tmp/run-build" -G "Unix Makefiles" -DBM14_TESTS=OFF -DBM14_BENCH=OFF -DBM14_FUZZ=OFF \
    >/dev/null
  cmake --build "$tmp/run-build" -j"${BM14_INSTALL_TEST_JOBS:-2}" ${RUN_TARGETS:+--target "${RUN_TARGETS[@]}"} \
    >"$tmp/build.log" 2>&1 || { tail -n 20 "$tmp/build.log" >&2; fail "the run build"; }
  # Only the programs, their modules and the archive.
  built=$(cd "$tmp/run-build/bin" && ls | tr '\n' ' ')
  [[ $built == "BM14.DAT bm14 bm14b bm14pack vpc-terminal.so vpc-window.so " ]] || fail "tools/dev run builds more than it runs: $built"
  # And what installing takes.
  DESTDIR="$tmp/run-root" cmake --install "$tmp/run-build" --prefix /usr >/dev/null 2>"$tmp/err" ||
    fail "cmake --install after tools/dev run: $(cat "$tmp/err")"
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${RUN_PACKAGES[@]}" 2>/dev/null | grep -v '^ ' | sed 's/:.*//' | sort -u >"$tmp/closure"
  {
    grep -E ':(FILEPATH|PATH)=/' "$tmp/run-build/CMakeCache.txt" | grep -v NOTFOUND | cut -d= -f2-
    # Headers from the compiler's dependency files, libraries from the link lines.
    find "$tmp/run-build" -name '*.o.d' -exec cat {} + | tr ' \\' '\n\n' | sed -n 's/:$//; /^\//p'
    find "$tmp/run-build" -name link.txt -exec cat {} + | tr ' ' '\n' | grep -E '^/.*\.(so|a)(\.[0-9.]+)?$'
  } | grep -v "^$tmp/" | grep -v "^$source/" | sort -u |
    while read -r path; do if [[ -f $path ]]; then echo "$path"; fi; done >"$tmp/paths"  # not directories such as /usr/include
  # The headers were seen at all (else the check below would pass on nothing).
  grep -q '/SDL2/SDL.h$' "$tmp/paths" && grep -q '/png.h$' "$tmp/paths" ||
    fail "no host headers found in the run build's dependency files"
  # The owner of the name found (a -dev package's link), else of its target
  # (an alternative such as /usr/bin/c++); one dpkg query for them all.
  xargs -r dpkg -S <"$tmp/paths" 2>/dev/null | grep -v '^diversion' | sed 's/, [^:]*:/:/' >"$tmp/owners" || true
  awk -F': ' 'NR == FNR { split($1, name, ":"); owner[$2] = name[1]; next }
              { print ($0 in owner ? owner[$0] : "-") "\t" $0 }' "$tmp/owners" "$tmp/paths" >"$tmp/owned"
  while IFS=$'\t' read -r owner path; do
    [[ $owner != - ]] || owner=""
    [[ -n $owner ]] || owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n1 | cut -d: -f1) || true
    if [[ -z $owner ]]; then
      echo "FAIL: $path belongs to no package" >&2
      echo x >>"$tmp/missing"
    elif ! grep -qx "$owner" "$tmp/closure"; then
      echo "FAIL: $path comes from $owner, which RUN_PACKAGES in tools/dev does not bring" >&2
      echo x >>"$tmp/missing"
    fi
  done <"$tmp/owned"
  [[ ! -s $tmp/missing ]] || failures=1
  ;;
hardening)
  # The build's own hardening flags (cmake/hardening.cmake), as installed.
  command -v hardening-check >/dev/null || { echo "SKIP: no hardening-check (devscripts)"; exit 77; }
  install_root
  programs=("$bin/bm14" "$bin/bm14pack")
  [[ ! -x $bin/bm14b ]] || programs+=("$bin/bm14b")
  bash "$(dirname "$0")/../debian/hardening_check.sh" "${programs[@]}" >"$tmp/hardening" 2>&1 ||
    { cat "$tmp/hardening" >&2; fail "hardening-check"; }
  ;;
*) echo "unknown part $part" >&2; exit 2 ;;
esac
exit $((failures > 0))
