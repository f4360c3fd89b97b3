# The version cmake/version.cmake gives a source tree, in a scratch copy of
# its files with each case's CHANGELOG.md, project() and stamps:
#
#   cmake -P tests/version_test.cmake
#
# Each case: project()'s version | the [Unreleased] section | the commit
# git archive wrote ("" for none) | the version it must give, or FAIL.

cmake_minimum_required(VERSION 3.21)
set(root "${CMAKE_CURRENT_LIST_DIR}/..")
set(work "${CMAKE_CURRENT_BINARY_DIR}/version-test")
set(commit c3ac8fb0a9e2c4f1a0b1d2e3f405162738495a6b)
set(cases
  "1.1.0|### Added\n|${commit}|1.1.0"
  "1.1.0||${commit}|1.1.0"
  "1.1.0|### Added\n- A change.\n|${commit}|1.1.0+git20261224.c3ac8fb"
  "1.1.0|### Fixed\n- A fix\n  over two lines.\n\n### Added\n- More.\n||1.1.0+git20261224"
  "1.2.0||${commit}|FAIL"
  "1.0.0|### Added\n- A change.\n|${commit}|FAIL")

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 project_version)
  list(GET fields 1 unreleased)
  list(GET fields 2 archived_commit)
  list(GET fields 3 expected)
  file(REMOVE_RECURSE "${work}")
  file(COPY "${root}/cmake/version.cmake" "${root}/cmake/dates.cmake" DESTINATION "${work}/cmake")
  file(WRITE "${work}/CMakeLists.txt" "project(quarterwave VERSION ${project_version} LANGUAGES CXX)\n")
  file(WRITE "${work}/CHANGELOG.md" "# Changelog\n\n## [Unreleased]\n\n${unreleased}
## [1.1.0] - 2026-12-22\n\n### Added\n- A feature.\n\n## [1.0.0] - 2026-03-01\n\n- The first.\n")
  # 2026-12-24 13:06:16 UTC, as git archive writes a commit's time.
  file(WRITE "${work}/cmake/source-date-epoch" "1798117576\n")
  if(archived_commit STREQUAL "")
    file(WRITE "${work}/cmake/source-commit" "$Format:%H %T$\n")
  else()
    file(WRITE "${work}/cmake/source-commit" "${archived_commit} ${archived_commit}\n")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=SOURCE_DATE_EPOCH
                          "${CMAKE_COMMAND}" -P "${work}/cmake/version.cmake"
                  RESULT_VARIABLE status OUTPUT_VARIABLE version ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(expected STREQUAL "FAIL")
    if(status EQUAL 0 OR NOT errors MATCHES "project\\(\\)")
      message(SEND_ERROR "project() ${project_version}: gave '${version}' (status ${status}), "
                         "not a failure naming project():\n${errors}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(NOT status EQUAL 0 OR NOT version STREQUAL expected)
    message(SEND_ERROR "project() ${project_version}, [Unreleased] '${unreleased}': "
                       "gave '${version}' (status ${status}), not '${expected}'\n${errors}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE "${work}")
if(failures GREATER 0)
  message(FATAL_ERROR "version: ${failures} case(s) wrong")
endif()
message(STATUS "version: every case as expected")
