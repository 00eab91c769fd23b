#!/usr/bin/env bash
# debian_test.sh SOURCE_DIR WORK_DIR: builds the Debian source and binary
# packages from a clean copy of SOURCE_DIR in WORK_DIR and checks them.
# Exit status 77 (skipped) when a packaging tool is missing.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in dpkg-buildpackage dh lintian hardening-check appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool (bash tools/dev test installs it)"; exit 77; }
done

# A clean tree: the files git knows (tracked, or new and not ignored), else
# the whole folder without build directories.
rm -rf "$work"
mkdir -p "$work/src"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  # (A file deleted but not yet committed is left out.)
  existing='for f; do [ -e "$f" ] && printf "%s\0" "$f"; done'
  (cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 -r sh -c "$existing" sh |
     tar -cf - --null -T -) | tar -xf - -C "$work/src"
else
  tar -C "$source" --exclude='./build*' -cf - . | tar -xf - -C "$work/src"
fi

# The build dependencies hold what tools/dev run installs to build.
eval "$(sed -n '/^RUN_PACKAGES=(/,/^)/p' "$source/tools/dev")"
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$work/src/debian/control")
for package in "${RUN_PACKAGES[@]}"; do
  case $package in
    build-essential) continue ;;    # implied by every Debian build
    pkg-config) package=pkgconf ;;  # pkg-config is pkgconf's transitional name
  esac
  grep -qE "(^|[ ,])$package( |,|$)" <<<"$build_depends" || fail "Build-Depends lacks $package (tools/dev RUN_PACKAGES)"
done

# The source and binary packages.
(cd "$work/src" && DEB_BUILD_OPTIONS="parallel=${BM14_DEBIAN_TEST_JOBS:-2}" dpkg-buildpackage -us -uc \
   >"$work/build.log" 2>&1) || { tail -n 30 "$work/build.log" >&2; fail "dpkg-buildpackage"; exit 1; }
version=$(dpkg-parsechangelog -l "$work/src/debian/changelog" -S Version)
deb=$work/brindlemoor14_${version}_$(dpkg --print-architecture).deb
changes=${deb%.deb}.changes
[[ -f $deb && -f $work/brindlemoor14_$version.dsc ]] || { fail "no .deb or .dsc in $work"; exit 1; }

# lintian: no error and no warning; every info and pedantic tag that stays
# is explained in packaging/README.md.
lintian --pedantic --display-info --tag-display-limit 0 "$changes" >"$work/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.log" >"$work/lintian.tags" || true
if grep -E '^[EW]: ' "$work/lintian.tags" >&2; then fail "lintian reports errors or warnings"; fi
for tag in $(sed -nE 's/^[IP]: [^:]+: ([a-z0-9-]+).*/\1/p' "$work/lintian.tags" | sort -u); do
  grep -q -- "\`$tag\`" "$source/packaging/README.md" ||
    fail "lintian's $tag is not explained in packaging/README.md: $(grep -m1 -- " $tag" "$work/lintian.tags")"
done

root=$work/root
dpkg -x "$deb" "$root"
programs=("$root/usr/games/bm14" "$root/usr/games/bm14b" "$root/usr/games/bm14pack")
for program in "${programs[@]}"; do
  [[ -x $program ]] || fail "the package lacks ${program#"$root"}"
done
# The window and terminal backends the programs load when they open a window
# or run in a terminal.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
modules=("$root/usr/lib/$multiarch/brindlemoor14/vpc-window.so" "$root/usr/lib/$multiarch/brindlemoor14/vpc-terminal.so")
for module in "${modules[@]}"; do
  [[ -f $module ]] || fail "the package lacks ${module#"$root"}"
done

# Depends: exactly the packages of the libraries the programs and the
# modules link.
linked=$(for program in "${programs[@]}" "${modules[@]}"; do readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done |
  sort -u | while read -r library; do
    dpkg -S "*/$library" 2>/dev/null | grep -F "/$multiarch/$library" | head -n1 | cut -d: -f1
  done | sort -u)
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | grep . | sort -u)
[[ $linked == "$depends" ]] || fail "Depends is not what the programs link: $(diff <(echo "$linked") <(echo "$depends") | grep '^[<>]' | tr '\n' ' ')"

# Hardening.
bash "$(dirname "$0")/hardening_check.sh" "${programs[@]}" "${modules[@]}" >"$work/hardening.log" 2>&1 ||
  { cat "$work/hardening.log" >&2; fail "hardening-check"; }

# AppStream: the metadata, and with it the desktop entries and icons it names.
appstreamcli validate-tree --pedantic --no-net "$root" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate-tree"; }
for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
  id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
  [[ $(basename "$metainfo") == "$id.metainfo.xml" ]] || fail "$metainfo: the file is not named after its id $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "$metainfo: launches no $id.desktop"
  [[ -f $root/usr/share/applications/$id.desktop ]] || fail "no desktop entry $id.desktop"
done
[[ $(ls "$root"/usr/share/metainfo/*.metainfo.xml | wc -l) == 2 ]] || fail "not two metainfo files"

# The man pages: silent for man --warnings, and their sections.
for page in man6/bm14.6 man6/bm14b.6 man1/bm14pack.1; do
  file=$root/usr/share/man/$page.gz
  [[ -f $file ]] || { fail "no /usr/share/man/$page.gz"; continue; }
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" >/dev/null 2>"$work/warnings" || fail "man -l $page"
  [[ ! -s $work/warnings ]] || fail "$page: $(cat "$work/warnings")"
  sections=$(zcat "$file" | sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p')
  wanted=("EXIT STATUS" FILES "SEE ALSO")
  [[ $page == man1/* ]] || wanted+=(ENVIRONMENT)
  for section in "${wanted[@]}"; do
    grep -qx "$section" <<<"$sections" || fail "$page has no $section section"
  done
  if [[ $page == man6/* ]]; then
    for variable in XDG_DATA_HOME HOME DISPLAY TERM COLORTERM SDL_VIDEODRIVER; do
      zcat "$file" | sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' | grep -qw -- "$variable" || fail "$page: ENVIRONMENT lacks $variable"
    done
  fi
  zcat "$file" | sed -n '/^\.SH "SEE ALSO"/,$p' | grep -q 'bm14pack\|bm14b' || fail "$page: SEE ALSO names no other page"
done

# From the unpacked package: headless runs find the archive in its share
# directory and keep their files in the data directory; bm14pack checks the
# archive.
mkdir -p "$work/home" "$work/cwd"
printf 'text "i"\nwait 5\nkey Space\nwait 10\nkey Enter\nwait 10\nkey Ctrl+F1\nwait 3\nkey Esc\nwait 5\nkey Esc\nwait 5\n' >"$work/bm14.script"
printf 'wait 10\nkey Space\nwait 10\nkey Enter\nwait 10\nkey Esc\nwait 3\nkey Esc\nwait 10\n' >"$work/bm14b.script"
for run in "bm14" "bm14b s v 1"; do
  read -r program parameters <<<"$run"
  # shellcheck disable=SC2086
  (cd "$work/cwd" && env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" \
     "$root/usr/games/$program" --headless --timeout 30 --seed 5 --script "$work/$program.script" $parameters \
     >/dev/null 2>"$work/err") || fail "$program from the package: $? $(cat "$work/err")"
  [[ ! -s $work/err ]] || fail "$program from the package wrote to standard error: $(cat "$work/err")"
done
# The terminal module is found from the package: it is what says that this
# is no terminal.
for program in bm14 bm14b; do
  (cd "$work/cwd" && HOME="$work/home" "$root/usr/games/$program" --terminal </dev/null >/dev/null 2>"$work/err") || true
  grep -q "not a terminal" "$work/err" || fail "$program from the package in a terminal: $(cat "$work/err")"
done
data=$work/home/.local/share/brindlemoor14
[[ -s $data/BM14.CFG && -s $data/BM14.KJL ]] || fail "no settings in $data: $(ls -A "$data" 2>/dev/null | tr '\n' ' ')"
"$root/usr/games/bm14pack" check "$root/usr/share/brindlemoor14/BM14.DAT" >/dev/null 2>"$work/err" ||
  fail "bm14pack check of the installed archive: $(cat "$work/err")"

exit $((failures > 0))
