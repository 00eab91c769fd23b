# The layering of the sources: every #include of every tracked C++ file
# checked against the arrows between the folders and the places of the host
# libraries. Run as
#   cmake -DSOURCE_DIR=<repository> -P check_layering.cmake
# Reports each include that breaks a rule and fails when there is one.
#
#   cp437/       -> nothing of ours
#   platform/    -> cp437 (the platform's core: never a backend)
#   platform/backends/X/ -> the platform's core, cp437 (never another backend)
#   archive/     -> platform, cp437; its format files (directory, fixed_string,
#                   scramble, line_splitter) only each other
#   magazine/    -> archive format files, cp437
#   gfx/         -> magazine, archive, platform
#   gfxreader/   -> gfx, magazine, archive, platform, cp437
#   textreader/  -> magazine, archive, platform, cp437
#   tools/X/     -> magazine, archive format files, cp437; another tool only
#                   through its exported compile function's header
#   tests/, fuzz/, bench/ -> anything of ours
# Above the platform only its interface, platform/vpc.h, is included.
#
# Host libraries: SDL2 in the window backend, libtermkey and libchafa in the
# terminal backend (and tools/), emscripten in the web backend, libpng for the
# screenshots (the platform's core) and in tools/, libimagequant in tools/,
# GoogleTest in tests/,
# Google Benchmark in bench/; tests, fuzz targets and benchmarks reach SDL2
# and libpng only through tests/support/ (the window backend's test drives
# SDL2 itself). Operating-system headers stay in platform/, tools/ and the
# test folders: the readers and the shared layers call the platform.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
endif()

set(OURS cp437 platform archive magazine gfx gfxreader textreader tools tests fuzz bench)
set(ARCHIVE_FORMAT_FILES directory.h directory.cpp fixed_string.h scramble.h line_splitter.h)
# The headers through which one tool uses another.
set(TOOL_EXPORTS tools/fontsheet/fontsheet.h tools/artwork/artwork.h)

set(ALLOWED_cp437 cp437)
set(ALLOWED_platform platform cp437)
set(ALLOWED_backend platform cp437)
set(ALLOWED_archive_format archive_format)
set(ALLOWED_archive archive archive_format platform cp437)
set(ALLOWED_magazine magazine archive_format cp437)
set(ALLOWED_gfx gfx magazine archive archive_format platform)
set(ALLOWED_gfxreader gfxreader gfx magazine archive archive_format platform cp437)
set(ALLOWED_textreader textreader magazine archive archive_format platform cp437)
set(ALLOWED_tool magazine archive_format cp437)

# The tracked files; a tree without git is read whole.
execute_process(COMMAND git -C "${SOURCE_DIR}" ls-files
                OUTPUT_VARIABLE tracked RESULT_VARIABLE git_result ERROR_QUIET)
if(git_result EQUAL 0 AND NOT tracked STREQUAL "")
  string(REPLACE "\n" ";" files "${tracked}")
else()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
  list(FILTER files EXCLUDE REGEX "^(build[^/]*|\\.git)/")
endif()
list(FILTER files INCLUDE REGEX "\\.(c|cc|cpp|h|hpp|inc)$")
list(FILTER files EXCLUDE REGEX "^tests/layering/bad/")  # this check's own wrong examples

# The layer of a path of ours: archive format files apart, tools by tool.
function(layer_of path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  if(top STREQUAL "archive")
    get_filename_component(name "${path}" NAME)
    if(name IN_LIST ARCHIVE_FORMAT_FILES)
      set(${out} archive_format PARENT_SCOPE)
      return()
    endif()
  elseif(top STREQUAL "platform")
    if(path MATCHES "^platform/backends/[^/]+")
      set(${out} "${CMAKE_MATCH_0}" PARENT_SCOPE)  # each backend a layer of its own
      return()
    endif()
  elseif(top STREQUAL "tools")
    string(REGEX MATCH "^tools/[^/]+" tool "${path}")
    set(${out} "${tool}" PARENT_SCOPE)
    return()
  elseif(top MATCHES "^(tests|fuzz|bench)$")
    if(path MATCHES "^tests/support/")
      set(${out} support PARENT_SCOPE)
    else()
      set(${out} test PARENT_SCOPE)
    endif()
    return()
  endif()
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

set(problems "")
set(count 0)
macro(report file line text why)
  list(APPEND problems "${file}:${line}: ${text}: ${why}")
  math(EXPR count "${count} + 1")
endmacro()

foreach(file IN LISTS files)
  if(NOT EXISTS "${SOURCE_DIR}/${file}")
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" top "${file}")
  if(NOT top IN_LIST OURS)
    continue()
  endif()
  layer_of("${file}" layer)
  file(STRINGS "${SOURCE_DIR}/${file}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(bracket "${CMAKE_MATCH_1}")
    set(included "${CMAKE_MATCH_2}")
    if(bracket STREQUAL "<")
      set(text "#include <${included}>")
    else()
      set(text "#include \"${included}\"")
    endif()
    string(REGEX MATCH "^[^/]+" included_top "${included}")

    # Host libraries and the operating system.
    set(host "")
    if(included MATCHES "^SDL2?/|^SDL[_.]")
      set(host SDL2)
    elseif(included MATCHES "^png(conf)?\\.h$")
      set(host libpng)
    elseif(included MATCHES "imagequant")
      set(host libimagequant)
    elseif(included MATCHES "^(chafa|termkey)")
      set(host "${CMAKE_MATCH_1}")
    elseif(included MATCHES "^(gtest|gmock)/")
      set(host GoogleTest)
    elseif(included MATCHES "^benchmark/")
      set(host benchmark)
    elseif(included MATCHES "^emscripten[./]")
      set(host emscripten)
    elseif(included MATCHES "^(unistd|fcntl|dirent|dlfcn|poll|signal|spawn|strings|termios|pthread)\\.h$|^sys/")
      set(host os)
    endif()
    if(host)
      set(ok FALSE)
      if(host STREQUAL "SDL2")
        if(layer STREQUAL "platform/backends/window" OR layer STREQUAL "support"
           OR file STREQUAL "tests/platform/window_test.cpp")
          set(ok TRUE)
        endif()
      elseif(host STREQUAL "libpng")
        if(layer STREQUAL "platform" OR layer MATCHES "^tools/" OR layer STREQUAL "support")
          set(ok TRUE)
        endif()
      elseif(host MATCHES "^(libimagequant)$")
        if(layer MATCHES "^tools/")
          set(ok TRUE)
        endif()
      elseif(host MATCHES "^(chafa|termkey)$")
        if(layer STREQUAL "platform/backends/terminal" OR layer MATCHES "^tools/")
          set(ok TRUE)
        endif()
      elseif(host STREQUAL "emscripten")
        if(layer STREQUAL "platform/backends/web")
          set(ok TRUE)
        endif()
      elseif(host STREQUAL "GoogleTest")
        if(file MATCHES "^tests/")
          set(ok TRUE)
        endif()
      elseif(host STREQUAL "benchmark")
        if(file MATCHES "^bench/")
          set(ok TRUE)
        endif()
      elseif(host STREQUAL "os")
        if(layer MATCHES "^(platform|test|support)$" OR layer MATCHES "^(platform/backends|tools)/")
          set(ok TRUE)
        endif()
      endif()
      if(NOT ok)
        if(host STREQUAL "os")
          report("${file}" ${number} "${text}" "an operating-system header outside platform/, tools/ and the tests")
        else()
          report("${file}" ${number} "${text}" "${host} is not for ${layer}")
        endif()
      endif()
      continue()
    endif()

    if(bracket STREQUAL "<")
      continue()  # the standard library
    endif()
    if(NOT included_top IN_LIST OURS OR NOT included MATCHES "/")
      report("${file}" ${number} "${text}" "an include of ours names its folder from the repository root")
      continue()
    endif()

    layer_of("${included}" target)
    if(target STREQUAL layer)
      continue()
    endif()
    if(layer MATCHES "^(test|support)$")
      continue()  # tests, fuzz targets and benchmarks reach what they test
    endif()
    if(target MATCHES "^(test|support)$")
      report("${file}" ${number} "${text}" "${layer} includes the tests")
      continue()
    endif()
    if(layer MATCHES "^tools/")
      if(target MATCHES "^tools/")
        if(NOT included IN_LIST TOOL_EXPORTS)
          report("${file}" ${number} "${text}" "a tool reaches into ${target} past its exported compile function")
        endif()
        continue()
      endif()
      set(allowed ${ALLOWED_tool})
    elseif(layer MATCHES "^platform/backends/")
      set(allowed ${ALLOWED_backend})
    else()
      set(allowed ${ALLOWED_${layer}})
    endif()
    if(NOT target IN_LIST allowed)
      report("${file}" ${number} "${text}" "${layer} may not include ${target}")
    elseif(target STREQUAL "platform" AND NOT layer STREQUAL "platform" AND NOT layer MATCHES "^platform/"
           AND NOT included STREQUAL "platform/vpc.h")
      report("${file}" ${number} "${text}" "above the platform only its interface, platform/vpc.h, is included")
    endif()
  endforeach()
endforeach()

if(count GREATER 0)
  list(JOIN problems "\n" listing)
  message("${listing}")
  message(FATAL_ERROR "${count} includes break the layering (see tests/layering/check_layering.cmake)")
endif()
list(LENGTH files checked)
message(STATUS "layering: ${checked} files, every include in its place")
