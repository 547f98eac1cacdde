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
