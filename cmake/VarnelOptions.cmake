# Compiler settings shared by every target of our own.

# Warnings on for our code; third-party headers come in as system headers.
# Our own trees (the Makefile, CI) make them errors; a bare configure by a
# packager with another compiler does not fail on a warning new to it.
option(VARNEL_WERROR "Treat compiler warnings as errors" OFF)
add_library(varnel_warnings INTERFACE)
target_compile_options(varnel_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor $<$<BOOL:${VARNEL_WERROR}>:-Werror>)
# g++ 12 at -O2 and -O3 warns falsely (-Wrestrict) on a chain of std::string
# operator+ that starts from a literal, inside libstdc++'s own copy (GCC bug
# 105329, fixed in g++ 13). Off for that compiler, so string code stays plain.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(varnel_warnings INTERFACE -Wno-restrict)
endif()

# The system code declares the framework's virtual functions `virtual` without
# `override`, as on the platform, and the modern code with `override`: a class
# that mixes both has one of them wrong. Only clang sees it; its tree fails on
# it whatever VARNEL_WERROR says.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(varnel_warnings INTERFACE -Werror=inconsistent-missing-override)
endif()

# VARNEL_THREAD_SAFETY=ON (clang only) adds clang's thread-safety analysis:
# state declared guarded by an annotated mutex (platform/sync) is checked at
# every access. Our trees make its findings errors like every other warning.
option(VARNEL_THREAD_SAFETY "Check lock annotations with clang's -Wthread-safety" OFF)
if(VARNEL_THREAD_SAFETY)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VARNEL_THREAD_SAFETY needs CMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(varnel_warnings INTERFACE -Wthread-safety)
endif()

# VARNEL_SANITIZE=address gives AddressSanitizer with UndefinedBehaviorSanitizer,
# VARNEL_SANITIZE=thread gives ThreadSanitizer. Applied to every target so that
# the whole process is instrumented.
set(VARNEL_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE VARNEL_SANITIZE PROPERTY STRINGS "" address thread)

# VARNEL_FUZZ=ON builds the libFuzzer targets of tests/fuzz (clang only): the
# whole tree gets coverage instrumentation and the address sanitizer build.
option(VARNEL_FUZZ "Build the fuzzing targets (needs clang)" OFF)
if(VARNEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VARNEL_FUZZ needs CMAKE_CXX_COMPILER=clang++")
  endif()
  set(VARNEL_SANITIZE address)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(VARNEL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # g++ 12 sees uninitialised members inside libstdc++'s <regex> once the
  # sanitizers instrument it; the warning is reported there, not in our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
elseif(VARNEL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VARNEL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VARNEL_SANITIZE must be empty, address or thread")
endif()

# VARNEL_DEB_BUILDFLAGS=ON builds with the distribution's hardening, as its
# packages are built: dpkg-buildflags with every hardening feature (fortified
# C library calls, stack protector, read-only relocations bound at start-up).
# Optimisation and debug information stay the build type's. On by default
# where dpkg-buildflags exists, except for Debug (fortification needs the
# optimiser) and sanitizer trees (fortified calls would bypass the sanitizer).
find_program(VARNEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(VARNEL_DPKG_BUILDFLAGS AND VARNEL_SANITIZE STREQUAL "" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(deb_buildflags_default ON)
else()
  set(deb_buildflags_default OFF)
endif()
option(VARNEL_DEB_BUILDFLAGS "Build with dpkg-buildflags' hardening flags" ${deb_buildflags_default})
if(VARNEL_DEB_BUILDFLAGS)
  if(NOT VARNEL_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "VARNEL_DEB_BUILDFLAGS needs dpkg-buildflags (package dpkg-dev)")
  endif()
  # Run in the source tree, so that its path is mapped to "." in the binaries.
  foreach(flags CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${VARNEL_DPKG_BUILDFLAGS} --get ${flags}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE deb_${flags} OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(deb_${flags} UNIX_COMMAND "${deb_${flags}}")
    list(FILTER deb_${flags} EXCLUDE REGEX "^-(O.*|g)$")
  endforeach()
  foreach(lang C CXX)
    foreach(flag IN LISTS deb_CPPFLAGS deb_${lang}FLAGS)
      add_compile_options($<$<COMPILE_LANGUAGE:${lang}>:${flag}>)
    endforeach()
  endforeach()
  # A build tree outside the source tree is left out of the binaries too.
  add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  add_link_options(${deb_LDFLAGS})
endif()

# Where the camera library is installed: a folder of the program's own, which
# the dynamic loader does not search, so that no other program on the machine
# loads the simulated camera by the library's public name. The programs find
# it through their run path; LD_LIBRARY_PATH still comes first.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(VARNEL_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/varnel)
else()
  set(VARNEL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/varnel)
endif()
