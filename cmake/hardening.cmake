# Hardening, as Debian's dpkg-buildflags gives it with hardening=+all
# (fortify, stack protector, format checks, RELRO and immediate binding, PIE)
# and the stack-clash and control-flow protection that newer dpkg adds. The
# Debian package takes its flags from dpkg-buildflags and turns this off
# (debian/rules); the sanitizer, fuzz and web builds go without.
option(BM14_HARDENING "Build with the hardening flags of a Debian package" ON)
if(BM14_HARDENING AND NOT BM14_SANITIZE AND NOT BM14_FUZZ AND NOT EMSCRIPTEN)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "BM14_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()
  # Fortify works only when optimizing; flags given from outside win.
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE" AND NOT CMAKE_C_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
