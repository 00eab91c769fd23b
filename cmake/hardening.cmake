# Hardening: the flags of a Debian package, from dpkg-buildflags with
# hardening=+all where it is installed (fortify, stack protector, format
# checks, RELRO and immediate binding; the optimization and debug flags it
# also gives are the build type's business), else the same written out; PIE;
# and the stack-clash and control-flow protection that dpkg adds from 1.22
# on. The Debian package takes its flags from dpkg-buildflags itself and
# turns this off (debian/rules); the sanitizer, fuzz and web builds go
# without.
option(BM14_HARDENING "Build with the hardening flags of a Debian package" ON)
if(BM14_HARDENING AND NOT BM14_SANITIZE AND NOT BM14_FUZZ AND NOT EMSCRIPTEN)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  set(bm14_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(bm14_link -Wl,-z,relro -Wl,-z,now)
  find_program(BM14_DPKG_BUILDFLAGS dpkg-buildflags)
  mark_as_advanced(BM14_DPKG_BUILDFLAGS)
  if(BM14_DPKG_BUILDFLAGS)
    set(bm14_compile)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                              ${BM14_DPKG_BUILDFLAGS} --get ${kind}
                      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*|f(file|debug|macro)-prefix-map=.*)$")
      if(kind STREQUAL "LDFLAGS")
        set(bm14_link ${flags})
      else()
        list(APPEND bm14_compile ${flags})
      endif()
    endforeach()
  endif()
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "BM14_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known} AND NOT flag IN_LIST bm14_compile)
      list(APPEND bm14_compile ${flag})
    endif()
  endforeach()
  foreach(flag ${bm14_compile})
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      # Only when optimizing, and not when the flags given from outside have one.
      if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CPPFLAGS}" MATCHES "_FORTIFY_SOURCE")
        add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
      endif()
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(${bm14_link})
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
