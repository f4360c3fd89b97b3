# A work tree that is not its commit never takes the commit's name, and git
# names a clone whatever its stamps say. In a scratch repository holding the
# version files and a tiny program named as quarterwave is
# (quarterwave_named), whose commit cuts 1.1.0:
# - a change to the program after the configure gives, at the next build, a
#   program named 1.1.0+git<day>.<commit>.dirty, and the tree's name at a
#   configure is that too; cmake --install refuses that program, named
#   otherwise than the configure named the rest; the change undone gives
#   1.1.0 again, which installs, and a build of an unchanged tree leaves the
#   header as it was;
# - a staged change, and a change git is told not to look at
#   (assume-unchanged), are dirty too;
# - a later commit that carries the cut's stamps filled in is still named
#   by its own commit.
# Needs git and a C++ compiler:
#
#   cmake -DCXX=c++ -P tests/version_dirty_test.cmake

cmake_minimum_required(VERSION 3.21)
find_package(Git REQUIRED)
if(NOT CXX)
  set(CXX c++)
endif()
set(root "${CMAKE_CURRENT_LIST_DIR}/..")
set(work "${CMAKE_CURRENT_BINARY_DIR}/version-dirty-test")
file(REMOVE_RECURSE "${work}")
set(repository "${work}/repository")
set(build "${work}/build")

include("${CMAKE_CURRENT_LIST_DIR}/scratch_git.cmake")

# run(ARG...): a command that must succeed, its output in `run_output`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}\n${output}\n${errors}")
  endif()
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

set(failures 0)
# expect(WHAT GOT EXPECTED)
function(expect what got expected)
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${what}: '${got}', not '${expected}'")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# The name the tree gives as the release reads it, and the one the built
# program carries, as strings(1) finds it.
function(tree_name out)
  run("${CMAKE_COMMAND}" -E env --unset=SOURCE_DATE_EPOCH
      "${CMAKE_COMMAND}" -P "${repository}/cmake/version.cmake")
  set(${out} "${run_output}" PARENT_SCOPE)
endfunction()
function(built_name out)
  run("${CMAKE_COMMAND}" --build "${build}")
  file(GLOB program "${build}/named" "${build}/named.exe")
  file(STRINGS "${program}" name REGEX "^@\\(#\\)quarterwave ")
  string(REPLACE "@(#)quarterwave " "" name "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

file(COPY "${root}/cmake/version.cmake" "${root}/cmake/dates.cmake" "${root}/cmake/source-commit"
          "${root}/cmake/source-commit-object" "${root}/cmake/source-date-epoch"
     DESTINATION "${repository}/cmake")
file(COPY "${root}/.gitattributes" DESTINATION "${repository}")
file(WRITE "${repository}/CHANGELOG.md" "# Changelog\n\n## [Unreleased]\n
## [1.1.0] - 2026-12-22\n\n### Added\n- A feature.\n")
file(WRITE "${repository}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.21)
project(quarterwave VERSION 1.1.0 LANGUAGES CXX)
include(cmake/version.cmake)
add_executable(named main.cpp)
quarterwave_named(named)
install(CODE \"\${QUARTERWAVE_NAMED_AS_CONFIGURED}\")
install(TARGETS named DESTINATION bin)
")
set(program_text "#include \"quarterwave_version.h\"
extern const char name[];
const char name[] = \"@(#)quarterwave \" QUARTERWAVE_VERSION;
int main() { return name[0] == 0; }
")
file(WRITE "${repository}/main.cpp" "${program_text}")
git_in("${repository}" init -q -b main .)
commit(2026-12-22 "Release 1.1.0")
set(cut "${short}")
set(dirty "1.1.0+git20261222.${cut}.dirty")

run("${CMAKE_COMMAND}" -E env --unset=SOURCE_DATE_EPOCH
    "${CMAKE_COMMAND}" -S "${repository}" -B "${build}" "-DCMAKE_CXX_COMPILER=${CXX}")
built_name(name)
expect("the cut, built" "${name}" "1.1.0")

file(APPEND "${repository}/main.cpp" "// A change after the configure.\n")
built_name(name)
expect("a change after the configure, built" "${name}" "${dirty}")
# installs(OUT): whether cmake --install put the program in a fresh prefix.
function(installs out)
  file(REMOVE_RECURSE "${work}/prefix")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${work}/prefix"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  file(GLOB installed "${work}/prefix/bin/*")
  string(FIND "${errors}" "built as \"${dirty}\"" named_at)
  if(status EQUAL 0 AND installed)
    set(${out} "installed" PARENT_SCOPE)
  elseif(NOT status EQUAL 0 AND NOT installed AND named_at GREATER_EQUAL 0 AND errors MATCHES "configure again")
    set(${out} "refused" PARENT_SCOPE)
  else()
    set(${out} "status ${status}, installed '${installed}': ${errors}" PARENT_SCOPE)
  endif()
endfunction()
installs(said)
expect("an install of the program built after a change, configured before it" "${said}" "refused")
tree_name(name)
expect("a change after the configure, the tree" "${name}" "${dirty}")
file(TIMESTAMP "${build}/version/quarterwave_version.h" written "%s")
# A second's wait, so that a header written again would show it.
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
built_name(name)
file(TIMESTAMP "${build}/version/quarterwave_version.h" rewritten "%s")
expect("the header's time after a build of the same tree" "${rewritten}" "${written}")

file(WRITE "${repository}/main.cpp" "${program_text}")
built_name(name)
expect("the change undone, built" "${name}" "1.1.0")
installs(said)
expect("an install of the program named as configured" "${said}" "installed")

file(APPEND "${repository}/main.cpp" "// A staged change.\n")
git_in("${repository}" add main.cpp)
tree_name(name)
expect("a staged change" "${name}" "${dirty}")
git_in("${repository}" reset -q --hard)

git_in("${repository}" update-index --assume-unchanged main.cpp)
file(APPEND "${repository}/main.cpp" "// A change git is told not to see.\n")
git_in("${repository}" status --porcelain --untracked-files=no)
expect("git status of a file it is told not to see" "${git_output}" "")
tree_name(name)
expect("an assume-unchanged change" "${name}" "${dirty}")
git_in("${repository}" update-index --no-assume-unchanged main.cpp)
git_in("${repository}" reset -q --hard)

# The cut's stamps as its git archive fills them in, committed with a change.
git_in("${repository}" archive --format=tar -o "${work}/cut.tar" HEAD cmake)
file(ARCHIVE_EXTRACT INPUT "${work}/cut.tar" DESTINATION "${work}/cut")
file(COPY "${work}/cut/cmake/" DESTINATION "${repository}/cmake")
file(READ "${repository}/cmake/source-commit" stamp)
if(NOT stamp MATCHES "^[0-9a-f]+ ")
  message(FATAL_ERROR "git archive filled in no stamp: '${stamp}'")
endif()
file(APPEND "${repository}/main.cpp" "// A change committed with filled-in stamps.\n")
commit(2026-12-23 "Change the program")
tree_name(name)
expect("a commit carrying the cut's stamps" "${name}" "1.1.0+git20261223.${short}")

file(REMOVE_RECURSE "${work}")
if(failures GREATER 0)
  message(FATAL_ERROR "version of a changed tree: ${failures} case(s) wrong")
endif()
message(STATUS "version of a changed tree: ${dirty} when changed after the configure, staged or "
               "hidden from git status; a commit with filled-in stamps named by itself")
