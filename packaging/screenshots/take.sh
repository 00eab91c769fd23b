#!/usr/bin/env bash
# take.sh [BIN_DIR]: takes the AppStream screenshots again from headless runs
# of the readers in BIN_DIR (default build/bin), into this folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cd "$here"
"$bin/bm14" --headless --seed 5 --data-dir "$data/bm14" --script bm14.script >/dev/null
"$bin/bm14b" --headless --seed 5 --data-dir "$data/bm14b" --script bm14b.script s v 2 >/dev/null
