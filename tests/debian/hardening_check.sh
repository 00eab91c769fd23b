#!/usr/bin/env bash
# hardening_check.sh PROGRAM...: hardening-check of the programs, with the
# control-flow check only where the toolchain can pass it. Control-flow
# protection is marked only when every object of a link has it, the C
# library's start files too; where they lack it (Debian 12's glibc 2.36) no
# program can have it.
set -euo pipefail
cet=()
start=$(${CC:-cc} -print-file-name=Scrt1.o 2>/dev/null || true)
if [[ -f $start ]] && ! readelf -n "$start" 2>/dev/null | grep -q 'IBT, SHSTK'; then
  cet=(--nocfprotection)
  echo "note: $start has no IBT/SHSTK marking; control-flow protection is not checked"
fi
exec hardening-check "${cet[@]}" "$@"
