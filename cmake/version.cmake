# The release's version and date, for everything that names them.
#
# One name for one commit. The bare version X belongs to the commit that
# cuts X alone: its message's first line is "Release X", project(VERSION)
# and the CHANGELOG's newest section are X, and the CHANGELOG dates X on
# that commit's day (UTC, the committer's time). Every other commit is
# X+git<YYYYMMDD>.<commit>, its day and the first 7 hex digits of its id,
# which Debian orders after X and before the next release, whatever stands
# under [Unreleased]. A commit that says "Release X" but breaks the rest of
# the rule stops the configure with what to change.
#
# What names the commit is what a source tarball carries: the stamps git
# archive fills in (cmake/source-commit, cmake/source-commit-object). In a
# git work tree git itself names HEAD, whatever the stamps hold (a commit
# may carry stamps filled in by hand), with the fields git archive would
# stamp, so a clone, a shallow clone and the commit's tarball give one name;
# no tag or parent is looked at, and every history read is of the objects
# as they are (--no-replace-objects). The release holds the stamps against
# the tree and the commit's id (release/source.py), so an edited stamp
# is refused, not named.
#
# A work tree whose tracked files differ from HEAD (changed, staged, or
# hidden from git by assume-unchanged or skip-worktree) is not its commit:
# it is X+git<YYYYMMDD>.<commit>.dirty, its commit's day and id and ".dirty",
# on the commit that cuts X too (a changed tree is no release). Debian
# orders X < X+gitD.c < X+gitD.c.dirty < a later day's X+gitD'.c' < the
# next release (dpkg --compare-versions); SemVer reads all after the "+" as
# build metadata, valid as written and of no weight in precedence, so it
# ranks with X and below the next release, as every build between releases
# does. A source tarball is its commit's files, never dirty.
#
# The time in the texts is SOURCE_DATE_EPOCH: from the environment, else
# the commit's. With no commit to name (no clone, no tarball) the version is
# X+git<YYYYMMDD>, the day SOURCE_DATE_EPOCH's, else the newest release's.
# Nothing takes the time of the build.
#
# Included after project(); or run as a script, which prints the version of
# the source it is in (the release reads it so):
#
#   cmake -P cmake/version.cmake
#
# Included, it also writes quarterwave_version.h, which gives the program
# its name (QUARTERWAVE_VERSION), and makes the target quarterwave_version
# that writes it again at every build, as the tree can change after the
# configure: quarterwave_named(TARGET) gives TARGET the header. Run as a
# script with QUARTERWAVE_VERSION_HEADER, it writes that header alone.

include("${CMAKE_CURRENT_LIST_DIR}/dates.cmake")
get_filename_component(quarterwave_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${quarterwave_root}/CMakeLists.txt" project_line
       REGEX "^project\\(quarterwave VERSION [0-9.]+ " LIMIT_COUNT 1)
  string(REGEX MATCH "VERSION ([0-9.]+) " project_line "${project_line}")
  set(PROJECT_VERSION "${CMAKE_MATCH_1}")
endif()

file(READ "${quarterwave_root}/CHANGELOG.md" quarterwave_changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${quarterwave_root}/CHANGELOG.md")
string(REGEX MATCH "\n## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])"
       newest_release "${quarterwave_changelog}")
if(NOT newest_release)
  message(FATAL_ERROR "CHANGELOG.md has no release entry of the form '## [1.2.3] - YYYY-MM-DD'")
endif()
set(changelog_version "${CMAKE_MATCH_1}")
set(changelog_date "${CMAKE_MATCH_2}")
if(NOT changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is ${changelog_version}, "
                      "but project() in CMakeLists.txt says ${PROJECT_VERSION}: make them one")
endif()
# A change listed under [Unreleased]: a bullet before the next release's heading.
set(unreleased_changes FALSE)
string(FIND "${quarterwave_changelog}" "\n## [Unreleased]" unreleased_at)
if(unreleased_at GREATER_EQUAL 0)
  string(SUBSTRING "${quarterwave_changelog}" ${unreleased_at} -1 unreleased)
  string(FIND "${unreleased}" "${newest_release}" newest_at)
  string(SUBSTRING "${unreleased}" 0 ${newest_at} unreleased)
  if(unreleased MATCHES "\n- ")
    set(unreleased_changes TRUE)
  endif()
endif()

# quarterwave_git(OUT ARG...): git's output in the source, as it is: no
# replaced objects, no lock taken; "" when git fails.
function(quarterwave_git out)
  execute_process(COMMAND "${GIT_EXECUTABLE}" --no-replace-objects --no-optional-locks ${ARGN}
                  WORKING_DIRECTORY "${quarterwave_root}"
                  OUTPUT_VARIABLE text ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(quarterwave_commit "")
set(commit_time "")
set(commit_subject "")
set(dirty FALSE)
if(EXISTS "${quarterwave_root}/.git")
  # The fields git archive would stamp for HEAD, from git alone.
  find_package(Git QUIET)
  if(GIT_FOUND)
    quarterwave_git(head log -1 --no-show-signature "--format=%H %ct%n%B" HEAD)
    if(head MATCHES "^([0-9a-f]+) ([0-9]+)\n([^\n]*)")
      set(quarterwave_commit "${CMAKE_MATCH_1}")
      set(commit_time "${CMAKE_MATCH_2}")
      set(commit_subject "${CMAKE_MATCH_3}")
      quarterwave_git(changed status --porcelain --untracked-files=no)
      # Lower case marks assume-unchanged, S skip-worktree: files git no
      # longer compares with HEAD.
      quarterwave_git(unwatched ls-files -v)
      if(NOT changed STREQUAL "" OR unwatched MATCHES "(^|\n)([a-z]|S) ")
        set(dirty TRUE)
      endif()
    endif()
  endif()
else()
  file(READ "${quarterwave_root}/cmake/source-commit" stamped_commit)
  file(READ "${quarterwave_root}/cmake/source-commit-object" commit_object)
  if(stamped_commit MATCHES "^([0-9a-f]+) ")
    set(quarterwave_commit "${CMAKE_MATCH_1}")
    if(commit_object MATCHES "\ncommitter [^\n]* ([0-9]+) [0-9-]+ [0-9:]+ [+-][0-9]+\n")
      set(commit_time "${CMAKE_MATCH_1}")
    endif()
    string(FIND "${commit_object}" "\n\n" message_at)
    if(message_at GREATER_EQUAL 0)
      math(EXPR message_at "${message_at} + 2")
      string(SUBSTRING "${commit_object}" ${message_at} -1 message)
      string(REGEX MATCH "^[^\n]*" commit_subject "${message}")
    endif()
    if(commit_time STREQUAL "")
      message(FATAL_ERROR "cmake/source-commit-object gives no committer time for commit "
                          "${quarterwave_commit}")
    endif()
  endif()
endif()

set(QUARTERWAVE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(QUARTERWAVE_SOURCE_DATE_EPOCH STREQUAL "")
  set(QUARTERWAVE_SOURCE_DATE_EPOCH "${commit_time}")
endif()
if(QUARTERWAVE_SOURCE_DATE_EPOCH STREQUAL "")
  # No git, no archive: midnight (UTC) of the newest release's day.
  quarterwave_date_epoch(QUARTERWAVE_SOURCE_DATE_EPOCH "${changelog_date}")
endif()
if(NOT QUARTERWAVE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds since 1970, not '${QUARTERWAVE_SOURCE_DATE_EPOCH}'")
endif()

# The day of the name is the commit's, never the caller's SOURCE_DATE_EPOCH.
set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
if(commit_time STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${QUARTERWAVE_SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP commit_date "%Y-%m-%d" UTC)
string(TIMESTAMP commit_day "%Y%m%d" UTC)
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH from the environment.
set(ENV{SOURCE_DATE_EPOCH} "${QUARTERWAVE_SOURCE_DATE_EPOCH}")
string(TIMESTAMP QUARTERWAVE_RELEASE_YEAR "%Y" UTC)
string(TIMESTAMP QUARTERWAVE_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(cuts "")
if(NOT dirty AND commit_subject MATCHES "^Release ([0-9]+\\.[0-9]+\\.[0-9]+)$")
  set(cuts "${CMAKE_MATCH_1}")
  string(SUBSTRING "${quarterwave_commit}" 0 7 short_commit)
  if(NOT cuts STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "commit ${short_commit} says 'Release ${cuts}', but project() and "
                        "CHANGELOG.md's newest release are ${PROJECT_VERSION}: make them one")
  endif()
  if(NOT changelog_date STREQUAL commit_date)
    message(FATAL_ERROR "commit ${short_commit} cuts ${cuts}, but CHANGELOG.md dates it "
                        "${changelog_date}, not the commit's day ${commit_date} (UTC): date it "
                        "${commit_date} and commit again")
  endif()
  if(unreleased_changes)
    message(FATAL_ERROR "commit ${short_commit} cuts ${cuts}, but CHANGELOG.md still lists "
                        "changes under [Unreleased]: move them into ${cuts}'s section")
  endif()
endif()

if(NOT cuts STREQUAL "")
  set(QUARTERWAVE_RELEASE_DATE "${changelog_date}")
  set(QUARTERWAVE_VERSION "${PROJECT_VERSION}")
  set(QUARTERWAVE_UNRELEASED_VERSION "")
else()
  set(QUARTERWAVE_RELEASE_DATE "${commit_date}")
  set(QUARTERWAVE_VERSION "${PROJECT_VERSION}+git${commit_day}")
  if(NOT quarterwave_commit STREQUAL "")
    string(SUBSTRING "${quarterwave_commit}" 0 7 short_commit)
    string(APPEND QUARTERWAVE_VERSION ".${short_commit}")
  endif()
  if(dirty)
    string(APPEND QUARTERWAVE_VERSION ".dirty")
  endif()
  # The Debian changelog's entry of this build.
  set(QUARTERWAVE_UNRELEASED_VERSION "${QUARTERWAVE_VERSION}")
endif()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(QUARTERWAVE_VERSION_HEADER "${PROJECT_BINARY_DIR}/version/quarterwave_version.h")
  # The caller's SOURCE_DATE_EPOCH at the configure, if any, is the build's.
  set(version_environment --unset=SOURCE_DATE_EPOCH)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(version_environment "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")
  endif()
  add_custom_target(quarterwave_version
    COMMAND "${CMAKE_COMMAND}" -E env ${version_environment}
            "${CMAKE_COMMAND}" "-DQUARTERWAVE_VERSION_HEADER=${QUARTERWAVE_VERSION_HEADER}"
            -P "${CMAKE_CURRENT_LIST_FILE}"
    BYPRODUCTS "${QUARTERWAVE_VERSION_HEADER}"
    VERBATIM)
  # The man page, the page and the package are named at the configure, the
  # program at its build. This code, for an install's or a package's script,
  # refuses a tree changed between the two rather than ship the program
  # under the older name.
  set(QUARTERWAVE_NAMED_AS_CONFIGURED
"file(READ \"${QUARTERWAVE_VERSION_HEADER}\" built)
string(FIND \"\${built}\" \"\\\"${QUARTERWAVE_VERSION}\\\"\" named_at)
if(named_at LESS 0)
  string(REGEX MATCH \"\\\"[^\\\"]*\\\"\" built \"\${built}\")
  message(FATAL_ERROR \"quarterwave: the program was built as \${built}, but configured as ${QUARTERWAVE_VERSION} (its man page and package): configure again\")
endif()
")
endif()

function(quarterwave_named target)
  get_filename_component(header_dir "${QUARTERWAVE_VERSION_HEADER}" DIRECTORY)
  target_include_directories(${target} PRIVATE "${header_dir}")
  add_dependencies(${target} quarterwave_version)
endfunction()

# file(CONFIGURE) rewrites it only when its text changes, so a build of an
# unchanged tree recompiles nothing.
if(QUARTERWAVE_VERSION_HEADER)
  file(CONFIGURE OUTPUT "${QUARTERWAVE_VERSION_HEADER}"
       CONTENT "#define QUARTERWAVE_VERSION \"${QUARTERWAVE_VERSION}\"\n" @ONLY)
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT QUARTERWAVE_VERSION_HEADER)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${QUARTERWAVE_VERSION}")
  endif()
else()
  message(STATUS "quarterwave ${QUARTERWAVE_VERSION}, dated ${QUARTERWAVE_RELEASE_DATE} "
                 "(SOURCE_DATE_EPOCH ${QUARTERWAVE_SOURCE_DATE_EPOCH})")
endif()
