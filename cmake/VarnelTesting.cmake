# varnel_add_test(NAME LABEL unit|gui|e2e SOURCES ... [LIBS ...] [ENVIRONMENT ...])
#
# One GoogleTest executable, registered with ctest under its label. Every test
# gets a private XDG_RUNTIME_DIR (Qt insists on mode 0700); gui tests run on
# Qt's offscreen platform, e2e tests under their own Xvfb and window manager.
find_package(GTest REQUIRED)
include(GoogleTest)

set(VARNEL_XDG_RUNTIME_DIR ${CMAKE_BINARY_DIR}/xdg-runtime)
file(MAKE_DIRECTORY ${VARNEL_XDG_RUNTIME_DIR})
file(CHMOD ${VARNEL_XDG_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(VARNEL_WITH_DISPLAY ${CMAKE_SOURCE_DIR}/scripts/with-display)

# Sanitizer builds halt on the first report. The suppressions name system
# libraries only (Qt's offscreen plugin, OpenCV's thread pool); they are set
# here so that the discovery runs at build time and ctest see them alike. An
# allocation too large to serve fails as it does without a sanitizer (the
# image library then throws), instead of ending the test.
set(VARNEL_SANITIZER_ENV)
set(supp ${CMAKE_SOURCE_DIR}/tests/sanitizers)
if(VARNEL_SANITIZE STREQUAL "address")
  set(VARNEL_SANITIZER_ENV
      ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:allocator_may_return_null=1
      LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1)
elseif(VARNEL_SANITIZE STREQUAL "thread")
  set(VARNEL_SANITIZER_ENV
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:suppressions=${supp}/tsan.supp)
endif()
# The same settings for ctest runs of tests added without varnel_add_test.
string(JOIN ";" VARNEL_SANITIZER_ENV_PROPERTY ${VARNEL_SANITIZER_ENV})

function(varnel_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|gui|e2e)$")
    message(FATAL_ERROR "varnel_add_test(${name}): LABEL must be unit, gui or e2e")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_LABEL STREQUAL "gui")
    set(test_main varnel_gui_test_main)
  else()
    set(test_main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE varnel_warnings GTest::gtest GTest::gmock ${test_main}
                                        ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE VARNEL_RGBD_DATA="${VARNEL_RGBD_DATA}"
                                             VARNEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

  set(env XDG_RUNTIME_DIR=${VARNEL_XDG_RUNTIME_DIR} ${VARNEL_SANITIZER_ENV} ${ARG_ENVIRONMENT})
  if(ARG_LABEL STREQUAL "gui")
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()

  if(ARG_LABEL STREQUAL "e2e")
    # One display for the whole executable: its servers start and stop once.
    add_test(NAME ${name} COMMAND ${VARNEL_WITH_DISPLAY} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                                            ENVIRONMENT "${env}")
  else()
    # The environment reaches both the discovery run at build time and each
    # test through the test's launcher: gtest_discover_tests cannot carry a
    # list-valued ENVIRONMENT property, and gui tests need a display even to
    # list themselves.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${env})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()
