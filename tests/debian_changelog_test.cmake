# The Debian changelog made from a CHANGELOG.md with an Unreleased section,
# two releases, a bullet over two lines and a ";": it must equal the one
# written by hand beside it.
#
#   cmake -P tests/debian_changelog_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/debian_changelog.cmake")

set(cases "${CMAKE_CURRENT_LIST_DIR}/debian-changelog")
file(READ "${cases}/CHANGELOG.md" changelog_text)
file(READ "${cases}/changelog" expected)
quarterwave_debian_changelog(actual "${changelog_text}" "Tue, 22 Dec 2026 13:36:21 +0000"
                             "A Packager <packager@example.org>")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "the Debian changelog made from ${cases}/CHANGELOG.md differs from "
                      "${cases}/changelog:\n--- made:\n${actual}--- expected:\n${expected}")
endif()
message(STATUS "Debian changelog: as expected")
