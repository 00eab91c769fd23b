#!/usr/bin/env bash
# window_module_check.sh MODULE PROGRAM...: every symbol the window module
# takes from the program it is loaded into is exported by each program, and
# the programs themselves load no SDL library.
set -euo pipefail
module=$1
shift
needed=$(nm -D --undefined-only "$module" | awk '{print $2}' | grep -v '@' | grep -v '^SDL_' |
  grep -Ev '^(__gmon_start__|_ITM_.*|__cxa_finalize|_Jv_RegisterClasses)$' | sort -u)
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
