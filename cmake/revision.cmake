# Writes OUT, the definitions of HEADER's kVersion and kRevision in NAMESPACE:
# the project's VERSION and the git revision of SOURCE (empty outside a git
# checkout). Run at every build; OUT changes only with them.
execute_process(COMMAND git -C "${SOURCE}" describe --always --dirty --abbrev=12
                OUTPUT_VARIABLE revision RESULT_VARIABLE result
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT result EQUAL 0)
  set(revision "")
endif()
set(text "// Written by cmake/revision.cmake at build time.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
const char kVersion[] = \"${VERSION}\";
const char kRevision[] = \"${revision}\";
}  // namespace ${NAMESPACE}
")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
