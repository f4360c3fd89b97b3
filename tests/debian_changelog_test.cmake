# The Debian changelog made from a CHANGELOG.md with an Unreleased section,
# two releases, a bullet over two lines and a ";": with the unreleased
# changes as a version of their own it must equal the one written by hand
# beside it, and without them that one less its first entry.
#
#   cmake -P tests/debian_changelog_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/debian_changelog.cmake")

set(cases "${CMAKE_CURRENT_LIST_DIR}/debian-changelog")
set(packager "A Packager <packager@example.org>")
file(READ "${cases}/CHANGELOG.md" changelog_text)
file(READ "${cases}/changelog" with_unreleased)
string(FIND "${with_unreleased}" "quarterwave (1.1.0)" released_at)
string(SUBSTRING "${with_unreleased}" ${released_at} -1 released)

quarterwave_debian_changelog(actual "${changelog_text}" "1.1.0+git20261224.c3ac8fb"
                             "Thu, 24 Dec 2026 13:36:21 +0000" "${packager}")
if(NOT actual STREQUAL with_unreleased)
  message(FATAL_ERROR "the Debian changelog made from ${cases}/CHANGELOG.md differs from "
                      "${cases}/changelog:\n--- made:\n${actual}--- expected:\n${with_unreleased}")
endif()
quarterwave_debian_changelog(actual "${changelog_text}" "" "" "${packager}")
if(NOT actual STREQUAL released)
  message(FATAL_ERROR "without an unreleased version, the Debian changelog made from "
                      "${cases}/CHANGELOG.md is not its releases':\n--- made:\n${actual}"
                      "--- expected:\n${released}")
endif()
message(STATUS "Debian changelog: as expected")
