#!/usr/bin/env bash
# module_check.sh MODULE... -- PROGRAM...: every symbol of the platform that
# a backend module takes from the program it is loaded into is exported by
# each program, and the programs link none of the host libraries the modules
# bring (nor libpng, which is opened for a screenshot), so that a run without
# a window or a terminal loads none of them.
set -euo pipefail
modules=()
while [[ $1 != -- ]]; do modules+=("$1"); shift; done
shift
needed_libraries() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
# What every program needs anyway: the C and C++ run-time (and a
# sanitizer's).
runtime='^(libc|libm|libgcc_s|libstdc\+\+|ld-linux.*|libasan|libubsan)\.so'
status=0
for module in "${modules[@]}"; do
  # The platform's and the code page's symbols (the rest come from the
  # libraries the module loads).
  needed=$(nm -D --undefined-only "$module" | awk '{print $2}' | grep -E '3vpc|5cp437' | sort -u)
  brought=$(needed_libraries "$module" | grep -Ev "$runtime" || true)
  for program in "$@"; do
    missing=$(comm -23 <(echo "$needed") <(nm -D --defined-only "$program" | awk '{print $3}' | sort -u))
    if [[ -n $missing ]]; then
      echo "$(basename "$program") does not export what $(basename "$module") needs: $missing" >&2
      status=1
    fi
    for library in $brought libpng16.so.16; do
      if needed_libraries "$program" | grep -qxF "$library"; then
        echo "$(basename "$program") links $library itself" >&2
        status=1
      fi
    done
  done
done
exit $status
