# Run by cpack on its staging tree before it packages: strips the ELF files as
# the distribution's package builds do (dh_strip), the symbol tables and the
# compiler's .comment and .note sections; shared libraries keep only the
# symbols their users need.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(stripped 0)
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  set(options --remove-section=.comment --remove-section=.note)
  if(file MATCHES "\\.so(\\.[0-9]+)*$")
    list(APPEND options --strip-unneeded)
  endif()
  execute_process(COMMAND "${CPACK_VARNEL_STRIP}" ${options} "${file}" COMMAND_ERROR_IS_FATAL ANY)
  math(EXPR stripped "${stripped} + 1")
endforeach()
if(stripped EQUAL 0)
  message(FATAL_ERROR "strip.cmake: no ELF file under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
