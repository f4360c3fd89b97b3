# The version cmake/version.cmake gives a source tree, in a scratch copy of
# its files with each case's CHANGELOG.md, project() and stamps as git
# archive writes them:
#
#   cmake -P tests/version_test.cmake
#
# The CHANGELOG dates 1.1.0 on 2026-12-22. Each case: project()'s version |
# the [Unreleased] section | the commit's message ("" for no stamps: not a
# tarball, not a clone) | its committer time as "YYYY-MM-DD HH:MM:SS" (UTC)
# and zone | the caller's SOURCE_DATE_EPOCH ("" for none) | the version it
# must give, or FAIL: and what the error must say.
# tests/version_clone_test.cmake does the same from a real clone, a shallow
# clone and git archive.

cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/dates.cmake")
set(root "${CMAKE_CURRENT_LIST_DIR}/..")
set(work "${CMAKE_CURRENT_BINARY_DIR}/version-test")
set(commit c3ac8fb0a9e2c4f1a0b1d2e3f405162738495a6b)
set(cases
  # The commit that cuts 1.1.0, with [Unreleased] empty or only headings.
  "1.1.0||Release 1.1.0|2026-12-22 14:22:43 +0000||1.1.0"
  "1.1.0|### Added\n|Release 1.1.0\n\nWith a body.|2026-12-22 09:00:00 -0500|1|1.1.0"
  # Its day is UTC's: late on the 22nd in UTC is the 23rd in Auckland.
  "1.1.0||Release 1.1.0|2026-12-22 23:30:00 +1300||1.1.0"
  # A later commit is named apart, with or without [Unreleased] entries,
  # by its own day whatever SOURCE_DATE_EPOCH says.
  "1.1.0||Change a comment|2026-12-24 13:06:16 +0000||1.1.0+git20261224.c3ac8fb"
  "1.1.0||Change a comment|2026-12-24 13:06:16 +0000|1|1.1.0+git20261224.c3ac8fb"
  "1.1.0|### Fixed\n- A fix\n  over two lines.\n\n### Added\n- More.\n|A fix|2026-12-24 13:06:16 +0000||1.1.0+git20261224.c3ac8fb"
  # Only the first line, exactly, cuts a release.
  "1.1.0||Release 1.1.0 again|2026-12-22 14:22:43 +0000||1.1.0+git20261222.c3ac8fb"
  "1.1.0||Prepare\n\nRelease 1.1.0|2026-12-22 14:22:43 +0000||1.1.0+git20261222.c3ac8fb"
  # No stamps: never the bare version; the day is SOURCE_DATE_EPOCH's, else
  # the newest release's.
  "1.1.0||||1798117576|1.1.0+git20261224"
  "1.1.0|### Added\n- A change.\n||||1.1.0+git20261222"
  # A commit that says it cuts a release but does not.
  "1.1.0||Release 1.1.0|2026-12-24 13:06:16 +0000||FAIL:dates it 2026-12-22, not the commit's day 2026-12-24"
  "1.1.0|### Added\n- A change.\n|Release 1.1.0|2026-12-22 14:22:43 +0000||FAIL:under \\[Unreleased\\]"
  "1.1.0||Release 1.2.0|2026-12-22 14:22:43 +0000||FAIL:says 'Release 1.2.0', but project\\(\\)"
  # project() and the CHANGELOG out of step.
  "1.2.0||A change|2026-12-24 13:06:16 +0000||FAIL:project\\(\\) in CMakeLists.txt says 1.2.0"
  "1.0.0|### Added\n- A change.\n|A change|2026-12-24 13:06:16 +0000||FAIL:project\\(\\) in CMakeLists.txt says 1.0.0")

# stamp_time(OUT ISO): seconds since 1970 of "YYYY-MM-DD HH:MM:SS +ZZZZ".
function(stamp_time out iso)
  string(REGEX MATCH "^([0-9-]+) ([0-9]+):([0-9]+):([0-9]+) " parts "${iso}")
  quarterwave_date_epoch(midnight "${CMAKE_MATCH_1}")
  math(EXPR seconds "${midnight} + ${CMAKE_MATCH_2} * 3600 + ${CMAKE_MATCH_3} * 60 + ${CMAKE_MATCH_4}")
  set(${out} "${seconds}" PARENT_SCOPE)
endfunction()

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 project_version)
  list(GET fields 1 unreleased)
  list(GET fields 2 message)
  list(GET fields 3 committed)
  list(GET fields 4 caller_epoch)
  list(GET fields 5 expected)
  file(REMOVE_RECURSE "${work}")
  file(COPY "${root}/cmake/version.cmake" "${root}/cmake/dates.cmake" DESTINATION "${work}/cmake")
  # Stamps as the commit holds them, which git archive has not filled in
  # (and no clone around to fill them in).
  file(WRITE "${work}/cmake/source-commit" "$Format:%H %T$\n")
  file(WRITE "${work}/cmake/source-commit-object" "$Format:%B$\n")
  file(WRITE "${work}/CMakeLists.txt" "project(quarterwave VERSION ${project_version} LANGUAGES CXX)\n")
  file(WRITE "${work}/CHANGELOG.md" "# Changelog\n\n## [Unreleased]\n\n${unreleased}
## [1.1.0] - 2026-12-22\n\n### Added\n- A feature.\n\n## [1.0.0] - 2026-03-01\n\n- The first.\n")
  if(NOT message STREQUAL "")
    stamp_time(seconds "${committed}")
    # The local time in the ISO form is not read; the seconds are. A commit
    # with no encoding header leaves its line empty after the name.
    set(no_encoding "")
    file(WRITE "${work}/cmake/source-commit" "${commit} 4b825dc642cb6eb9a060e54bf8d69288fbee4904\n")
    file(WRITE "${work}/cmake/source-commit-object"
"tree 4b825dc642cb6eb9a060e54bf8d69288fbee4904
parents 0240eadfb4608bb484124dc9ca1cd1d0d3883082
author A Author <author@example.org> ${seconds} ${committed}
committer A Author <author@example.org> ${seconds} ${committed}
encoding ${no_encoding}

${message}\n\n")
  endif()
  set(environment --unset=SOURCE_DATE_EPOCH)
  if(NOT caller_epoch STREQUAL "")
    set(environment "SOURCE_DATE_EPOCH=${caller_epoch}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment}
                          "${CMAKE_COMMAND}" -P "${work}/cmake/version.cmake"
                  RESULT_VARIABLE status OUTPUT_VARIABLE version ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" "\\n" shown "${project_version}, '${unreleased}', '${message}', ${committed}")
  if(expected MATCHES "^FAIL:(.*)")
    string(REPLACE "\n" " " joined "${errors}")
    string(REGEX REPLACE " +" " " joined "${joined}")
    if(status EQUAL 0 OR NOT joined MATCHES "${CMAKE_MATCH_1}")
      message(SEND_ERROR "${shown}: gave '${version}' (status ${status}), not a failure "
                         "saying '${CMAKE_MATCH_1}':\n${errors}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(NOT status EQUAL 0 OR NOT version STREQUAL expected)
    message(SEND_ERROR "${shown}: gave '${version}' (status ${status}), not '${expected}'\n${errors}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE "${work}")
if(failures GREATER 0)
  message(FATAL_ERROR "version: ${failures} case(s) wrong")
endif()
message(STATUS "version: every case as expected")
