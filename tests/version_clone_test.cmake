# The name cmake/version.cmake gives a commit is the same from its clone, a
# shallow clone and its own git archive: in a scratch repository holding
# the version files, the commit that cuts 1.1.0 is 1.1.0 from all three, and
# the next, which changes one comment and lists nothing under [Unreleased],
# is 1.1.0+git<its day>.<its commit> from all three. Needs git:
#
#   cmake -P tests/version_clone_test.cmake

cmake_minimum_required(VERSION 3.21)
find_package(Git REQUIRED)
set(root "${CMAKE_CURRENT_LIST_DIR}/..")
set(work "${CMAKE_CURRENT_BINARY_DIR}/version-clone-test")
file(REMOVE_RECURSE "${work}")
set(repository "${work}/repository")

include("${CMAKE_CURRENT_LIST_DIR}/scratch_git.cmake")

file(COPY "${root}/cmake/version.cmake" "${root}/cmake/dates.cmake" "${root}/cmake/source-commit"
          "${root}/cmake/source-commit-object" "${root}/cmake/source-date-epoch"
     DESTINATION "${repository}/cmake")
file(COPY "${root}/.gitattributes" DESTINATION "${repository}")
file(WRITE "${repository}/CHANGELOG.md" "# Changelog\n\n## [Unreleased]\n
## [1.1.0] - 2026-12-22\n\n### Added\n- A feature.\n")
file(WRITE "${repository}/CMakeLists.txt" "# The build.\nproject(quarterwave VERSION 1.1.0 LANGUAGES CXX)\n")
git_in("${work}" init -q -b cut repository)
commit(2026-12-22 "Release 1.1.0")
git_in("${repository}" branch after)
git_in("${repository}" checkout -q after)
file(WRITE "${repository}/CMakeLists.txt" "# The build, in one line.\nproject(quarterwave VERSION 1.1.0 LANGUAGES CXX)\n")
commit(2026-12-23 "Say what the build file is")
git_in("${repository}" rev-parse --short=7 HEAD)
set(after_version "1.1.0+git20261223.${git_output}")

# named(OUT DIR): the version of the source in DIR.
function(named out dir)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=SOURCE_DATE_EPOCH
                          "${CMAKE_COMMAND}" -P "${dir}/cmake/version.cmake"
                  RESULT_VARIABLE status OUTPUT_VARIABLE version ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    set(version "an error: ${errors}")
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

set(failures 0)
foreach(case IN ITEMS "cut|1.1.0" "after|${after_version}")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 branch)
  list(GET fields 1 expected)
  git_in("${repository}" checkout -q "${branch}")
  git_in("${work}" clone -q --depth 1 --branch "${branch}" "file://${repository}" "shallow-${branch}")
  git_in("${work}/shallow-${branch}" rev-parse --is-shallow-repository)
  if(NOT git_output STREQUAL "true")
    message(FATAL_ERROR "git clone --depth 1 made no shallow clone")
  endif()
  file(MAKE_DIRECTORY "${work}/archive-${branch}")
  git_in("${repository}" archive --format=tar -o "${work}/${branch}.tar" HEAD)
  file(ARCHIVE_EXTRACT INPUT "${work}/${branch}.tar" DESTINATION "${work}/archive-${branch}")
  foreach(from IN ITEMS "${repository}" "${work}/shallow-${branch}" "${work}/archive-${branch}")
    named(version "${from}")
    if(NOT version STREQUAL expected)
      message(SEND_ERROR "${branch} from ${from}: named '${version}', not '${expected}'")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${work}")
if(failures GREATER 0)
  message(FATAL_ERROR "version from a clone: ${failures} case(s) wrong")
endif()
message(STATUS "version from a clone: 1.1.0 for its cut, ${after_version} for the next, "
               "from the clone, a shallow clone and git archive")
