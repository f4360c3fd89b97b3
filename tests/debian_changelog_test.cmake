# The Debian changelog made from a CHANGELOG.md with an Unreleased section,
# two releases, a bullet over two lines and a ";": for a build between
# releases it must equal the one written by hand beside it, whose first
# entry says which commit it is; without [Unreleased]'s bullets, or without
# the section, that entry keeps the line that says so; for a release, there
# is no such entry.
#
#   cmake -P tests/debian_changelog_test.cmake

cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/debian_changelog.cmake")

set(cases "${CMAKE_CURRENT_LIST_DIR}/debian-changelog")
set(packager "A Packager <packager@example.org>")
set(date "Thu, 24 Dec 2026 13:36:21 +0000")
file(READ "${cases}/CHANGELOG.md" changelog_text)
file(READ "${cases}/changelog" with_unreleased)
string(FIND "${with_unreleased}" "quarterwave (1.1.0)" released_at)
string(SUBSTRING "${with_unreleased}" ${released_at} -1 released)
string(REGEX REPLACE "\n- Not released yet[^\n]*" "" nothing_unreleased "${changelog_text}")
string(REPLACE "## [Unreleased]\n\n### Fixed\n" "" no_unreleased "${nothing_unreleased}")
if(nothing_unreleased STREQUAL changelog_text OR no_unreleased STREQUAL nothing_unreleased)
  message(FATAL_ERROR "${cases}/CHANGELOG.md no longer has the Unreleased section this test edits")
endif()

# build_entry(OUT VERSION LINE): the entry of a build with that one line.
function(build_entry out version line)
  set(${out} "quarterwave (${version}) unstable; urgency=medium

  * ${line}

 -- ${packager}  ${date}

${released}" PARENT_SCOPE)
endfunction()
build_entry(only_commit 1.1.0+git20261224.c3ac8fb "Not a release: a build of commit c3ac8fb after 1.1.0.")
build_entry(dirty 1.1.0+git20261224.c3ac8fb.dirty
            "Not a release: a build of commit c3ac8fb after 1.1.0, with changes not committed.")
build_entry(no_commit 1.1.0+git20261224 "Not a release: a build after 1.1.0, of no known commit.")

# Each case: the CHANGELOG.md | the build's version ("" for a release) | the changelog it gives.
set(failures 0)
foreach(case IN ITEMS "changelog_text|1.1.0+git20261224.c3ac8fb|with_unreleased"
                      "changelog_text||released"
                      "nothing_unreleased|1.1.0+git20261224.c3ac8fb|only_commit"
                      "no_unreleased|1.1.0+git20261224.c3ac8fb|only_commit"
                      "nothing_unreleased|1.1.0+git20261224.c3ac8fb.dirty|dirty"
                      "nothing_unreleased|1.1.0+git20261224|no_commit"
                      "no_unreleased||released")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 text)
  list(GET fields 1 version)
  list(GET fields 2 expected)
  quarterwave_debian_changelog(actual "${${text}}" "${version}" "${date}" "${packager}")
  if(NOT actual STREQUAL "${${expected}}")
    message(SEND_ERROR "${text} as version '${version}': the Debian changelog made is not "
                       "${expected}:\n--- made:\n${actual}--- expected:\n${${expected}}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "Debian changelog: ${failures} case(s) wrong")
endif()
message(STATUS "Debian changelog: as expected")
