#!/usr/bin/env bash
# window_module_check.sh MODULE PROGRAM...: every symbol the window module
# of the platform takes from the program it is loaded into is exported by
# each program, and
# the programs themselves load no SDL library.
set -euo pipefail
module=$1
shift
# The platform's and the code page's symbols (the rest come from the
# libraries the module and the programs load: the C and C++ libraries, SDL2,
# a sanitizer's run-time).
needed=$(nm -D --undefined-only "$module" | awk '{print $2}' | grep -E '3vpc|5cp437' | sort -u)
status=0
for program in "$@"; do
  missing=$(comm -23 <(echo "$needed") <(nm -D --defined-only "$program" | awk '{print $3}' | sort -u))
  if [[ -n $missing ]]; then
    echo "$(basename "$program") does not export what the window module needs: $missing" >&2
    status=1
  fi
  if readelf -d "$program" | grep -q 'NEEDED.*SDL'; then
    echo "$(basename "$program") links SDL itself" >&2
    status=1
  fi
done
exit $status
