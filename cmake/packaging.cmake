# Install rules, the man page check and the Debian package.
#
# A plain `cmake --install` gives bin/quarterwave, the man page as written and
# README.md and LICENSE under share/doc/quarterwave. The .deb wants Debian's
# forms instead: the man page gzipped, a machine-readable copyright file in
# place of LICENSE and a changelog. Those live in their own component, left
# out of a plain install and put in the package in place of the plain files.

include(GNUInstallDirs)

# The page names the release and its date (cmake/version.cmake), shows the
# typical transcript as its sample run, and speaks in the terms of the
# system it is built for (man/system_texts.cmake): Windows' for a Windows
# build (the Windows zip's quarterwave.txt is made from it), Unix's for
# every other.
include(man/sample.cmake)
include(man/system_texts.cmake)
man_sample(QUARTERWAVE_SAMPLE)
if(WIN32)
  set(man_system windows)
else()
  set(man_system unix)
endif()
# Each system's page, in man-SYSTEM/, for the tests below.
if(BUILD_TESTING)
  foreach(system IN ITEMS unix windows)
    man_system_texts(${system})
    configure_file(man/quarterwave.1.in "${CMAKE_CURRENT_BINARY_DIR}/man-${system}/quarterwave.1" @ONLY)
  endforeach()
endif()
man_system_texts(${man_system})
set(man_page "${CMAKE_CURRENT_BINARY_DIR}/quarterwave.1")
configure_file(man/quarterwave.1.in "${man_page}" @ONLY)

# Before any file and in no component, so a plain install runs it; CPack
# installs its own components alone and runs it from its project file below.
install(CODE "${QUARTERWAVE_NAMED_AS_CONFIGURED}")
install(TARGETS quarterwave RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
install(FILES README.md DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT program)
install(FILES "${man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT plain_docs)
install(FILES LICENSE CHANGELOG.md DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT plain_docs)

if(BUILD_TESTING)
  # Any troff warning fails it, and so does a page that names another version.
  add_test(NAME man_page
           COMMAND "${CMAKE_COMMAND}"
                   "-DMAN_PAGE=${man_page}"
                   "-DVERSION=${QUARTERWAVE_VERSION}"
                   -P "${CMAKE_CURRENT_SOURCE_DIR}/man/check_page.cmake")
  # Each system's page as the release renders it: no warning, and that
  # system's examples and exit statuses only.
  foreach(system IN ITEMS unix windows)
    add_test(NAME man_page.${system}
             COMMAND "${CMAKE_COMMAND}"
                     "-DMAN_PAGE=${CMAKE_CURRENT_BINARY_DIR}/man-${system}/quarterwave.1"
                     "-DVERSION=${QUARTERWAVE_VERSION}" "-DSYSTEM=${system}"
                     -P "${CMAKE_CURRENT_SOURCE_DIR}/man/check_system_page.cmake")
  endforeach()
  add_test(NAME version
           COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_SOURCE_DIR}/tests/version_test.cmake")
  # A changed work tree named apart, at the configure and at the build, in a
  # scratch repository with a program built by this compiler.
  if(NOT CMAKE_CROSSCOMPILING)
    add_test(NAME version_dirty
             COMMAND "${CMAKE_COMMAND}" "-DCXX=${CMAKE_CXX_COMPILER}"
                     -P "${CMAKE_CURRENT_SOURCE_DIR}/tests/version_dirty_test.cmake")
  endif()
  add_test(NAME debian_changelog
           COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_SOURCE_DIR}/tests/debian_changelog_test.cmake")
  add_test(NAME libc_depends
           COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_SOURCE_DIR}/tests/libc_depends_test.cmake")
endif()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(debian_docs "${CMAKE_CURRENT_BINARY_DIR}/debian-docs")
set(packager "the quarterwave authors <quarterwave@example.org>")

# The copyright file carries the licence text itself, so the two cannot drift.
file(READ "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE" licence_text)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" licence_body "${licence_text}")
string(REGEX REPLACE "\n+$" "" licence_body "${licence_body}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_body "${licence_body}")
string(REGEX REPLACE "\n" "\n " licence_body "${licence_body}")
file(WRITE "${debian_docs}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quarterwave

Files: *
Copyright: ${QUARTERWAVE_RELEASE_YEAR} the quarterwave authors
License: Expat

License: Expat
 ${licence_body}
")

# A native package: its changelog is made from CHANGELOG.md, with the
# unreleased changes as the entry of this version when there are some.
include("${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake")
quarterwave_debian_changelog(debian_changelog "${quarterwave_changelog}"
                             "${QUARTERWAVE_UNRELEASED_VERSION}" "${QUARTERWAVE_RELEASE_RFC2822}"
                             "${packager}")
file(WRITE "${debian_docs}/changelog" "${debian_changelog}")

# gzip -9n: best compression and no name or time stamp, as Debian wants.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT "${debian_docs}/quarterwave.1.gz" "${debian_docs}/changelog.gz"
  COMMAND "${GZIP_PROGRAM}" -9n -c "${man_page}"
          > "${debian_docs}/quarterwave.1.gz"
  COMMAND "${GZIP_PROGRAM}" -9n -c "${debian_docs}/changelog" > "${debian_docs}/changelog.gz"
  DEPENDS "${man_page}" "${debian_docs}/changelog"
  VERBATIM)
add_custom_target(quarterwave_debian_docs ALL
  DEPENDS "${debian_docs}/quarterwave.1.gz" "${debian_docs}/changelog.gz")

install(FILES "${debian_docs}/quarterwave.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT debian_docs EXCLUDE_FROM_ALL)
install(FILES "${debian_docs}/copyright" "${debian_docs}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT debian_docs EXCLUDE_FROM_ALL)

# lintian gives no error and no warning for the package. Two notes (I:) are
# kept: hardening-no-bindnow, as binding every symbol at start would undo the
# start-up cost the program is linked for; and binary-has-unneeded-section
# .comment, as CPack strips the way `install -s` does, leaving the compiler's
# few bytes of version string. A package built without Debian's flags, which
# the hidden `debian` preset in CMakePresets.json writes out for every
# package's preset, has a third: hardening-no-fortify-functions.
set(CPACK_PACKAGE_NAME quarterwave)
set(CPACK_PACKAGE_VERSION "${QUARTERWAVE_VERSION}")
set(CPACK_PACKAGE_VENDOR "the quarterwave authors")
set(CPACK_PACKAGE_CONTACT "${packager}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "height and radials of a quarter-wave vertical antenna")
set(CPACK_PACKAGE_DESCRIPTION
"quarterwave asks for the operating frequency in MHz and writes, in feet,
the height of a quarter-wave vertical and the length of its radials, by
the rule that a half wave measures 468 divided by the frequency. A text
drawing shows the pole, its insulated base, where the coax attaches and
the ground rod, followed by a few lines of practical advice.

It reads one number from standard input, so it also works in scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian_docs)
set(CPACK_DEBIAN_PACKAGE_NAME quarterwave)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${packager}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out from the built program when CPack runs
# (cmake/libc_depends.cmake), not by dpkg-shlibdeps, which asks for the
# build machine's whole libc6 version and, across, names it libc6:<arch>.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# CMake finds the toolchain's readelf; any readelf reads any ELF file.
set(QUARTERWAVE_READELF "${CMAKE_READELF}")
if(NOT QUARTERWAVE_READELF)
  find_program(QUARTERWAVE_READELF readelf REQUIRED)
endif()
set(cpack_project_file "${CMAKE_CURRENT_BINARY_DIR}/cpack-project.cmake")
file(GENERATE OUTPUT "${cpack_project_file}" CONTENT
"set(quarterwave_program \"$<TARGET_FILE:quarterwave>\")
set(quarterwave_readelf \"${QUARTERWAVE_READELF}\")
${QUARTERWAVE_NAMED_AS_CONFIGURED}
include(\"${CMAKE_CURRENT_LIST_DIR}/libc_depends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE "${cpack_project_file}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Folders as Debian wants them (lintian: non-standard-dir-perm) rather than
# as open as the umask allows; the umask still narrows them.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A cross build (a toolchain file from cmake/) packages for its target: the
# architecture is Debian's name for the compiler's triple.
if(CMAKE_CROSSCOMPILING)
  find_program(DPKG_ARCHITECTURE dpkg-architecture)
  if(NOT QUARTERWAVE_CROSS_TRIPLE OR NOT DPKG_ARCHITECTURE)
    message(STATUS "cpack -G DEB: not for this cross build (needs dpkg-dev and a Linux toolchain file from cmake/)")
    return()
  endif()
  execute_process(COMMAND "${DPKG_ARCHITECTURE}" -t "${QUARTERWAVE_CROSS_TRIPLE}" -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
include(CPack)
