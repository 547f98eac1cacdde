# The Debian package, varnel_<version>_<arch>.deb, made by CPack's DEB
# generator: everything the project's install() rules install goes into it,
# under /usr, so that the programs' RUNPATH ($ORIGIN/../lib/<multiarch>/varnel)
# holds there too. Its dependencies are computed from the binaries by
# dpkg-shlibdeps. Two packages of one commit are the same byte for byte: every
# date in them is the commit's.
# `make package` (or `cpack` in the build tree) writes it to package/.
set(VARNEL_PACKAGE_MAINTAINER "Varnel maintainers <maintainers@varnel.invalid>"
    CACHE STRING "The Debian package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as the distribution strips its packages' binaries.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb/strip.cmake)
set(CPACK_VARNEL_STRIP ${CMAKE_STRIP})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for RGB-D cameras")
set(CPACK_PACKAGE_DESCRIPTION [[
Varnel shows an RGB-D camera's live colour stream and a false-colour picture
of its depth stream, prints the raw depth under a point you click, and saves
snapshots of both pictures as PNG files.

The package holds the viewer with its desktop entry and icon, the console
recorder varnel-record, and a simulated camera, libMv3dRgbd.so, in a library
folder of Varnel's own, with the header of its interface. The simulated camera
is configured through the environment variable MV3D_SIM; a real camera
library with the same calls is used instead through LD_LIBRARY_PATH.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The architecture is named here (CPack would ask dpkg too) so that the tests
# know the package's file name; without dpkg there is no Debian package.
find_program(VARNEL_DPKG dpkg)
if(VARNEL_DPKG)
  execute_process(COMMAND ${VARNEL_DPKG} --print-architecture
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(VARNEL_DEB_FILE
      ${CPACK_PACKAGE_DIRECTORY}/varnel_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The date of every file in the package and of its changelog: SOURCE_DATE_EPOCH
# when the build is given one, else the time of the commit the tree is at, else
# the time the version was last changed (a tree outside git).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VARNEL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE VARNEL_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_failed ERROR_QUIET)
  if(git_failed OR VARNEL_SOURCE_DATE_EPOCH STREQUAL "")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/resources/version.cmake VARNEL_SOURCE_DATE_EPOCH "%s" UTC)
  else()
    # A new commit configures the tree again, so that the date follows it.
    execute_process(COMMAND git rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
endif()
# CPack dates the package's members by SOURCE_DATE_EPOCH at packaging time.
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/cpack_project.cmake.in
               ${CMAKE_BINARY_DIR}/packaging/deb/cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/deb/cpack_project.cmake)

# What a Debian package carries besides the installed files: its copyright,
# and its changelog (compressed as Debian wants it). They go into the package
# only (component "deb"), not into a plain `cmake --install`.
set(deb_dir ${PROJECT_SOURCE_DIR}/packaging/deb)
set(deb_out ${CMAKE_BINARY_DIR}/packaging/deb)
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VARNEL_SOURCE_DATE_EPOCH})
string(TIMESTAMP VARNEL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
configure_file(${deb_dir}/changelog.in ${deb_out}/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${deb_out}/changelog OUTPUT_FILE ${deb_out}/changelog.gz
                COMMAND_ERROR_IS_FATAL ANY)

install(FILES ${deb_dir}/copyright ${deb_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnel COMPONENT deb EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};deb;/")

include(CPack)
