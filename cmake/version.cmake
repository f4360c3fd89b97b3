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
# clone the same placeholders are filled in by git log, so a clone, a
# shallow clone and the commit's tarball give one name; no tag or parent is
# looked at. The release holds the stamps against the tree and the commit's
# id (release/source.py), so an edited stamp is refused, not named.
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

# quarterwave_stamp(OUT NAME): cmake/NAME as git archive wrote it, or in a
# clone as it would write it for HEAD; "" when neither.
function(quarterwave_stamp out name)
  file(READ "${quarterwave_root}/cmake/${name}" text)
  if(text MATCHES "^\\$Format:(.*)\\$\n$")
    set(format "${CMAKE_MATCH_1}")
    set(text "")
    if(EXISTS "${quarterwave_root}/.git")
      find_package(Git QUIET)
      if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" --no-replace-objects log -1
                                --no-show-signature "--format=${format}" HEAD
                        WORKING_DIRECTORY "${quarterwave_root}"
                        OUTPUT_VARIABLE text ERROR_QUIET RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          set(text "")
        endif()
      endif()
    endif()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

quarterwave_stamp(stamped_commit source-commit)
quarterwave_stamp(commit_object source-commit-object)
set(quarterwave_commit "")
set(commit_time "")
set(commit_subject "")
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
if(commit_subject MATCHES "^Release ([0-9]+\\.[0-9]+\\.[0-9]+)$")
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
  # The Debian changelog's entry of this build.
  set(QUARTERWAVE_UNRELEASED_VERSION "${QUARTERWAVE_VERSION}")
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${QUARTERWAVE_VERSION}")
else()
  message(STATUS "quarterwave ${QUARTERWAVE_VERSION}, dated ${QUARTERWAVE_RELEASE_DATE} "
                 "(SOURCE_DATE_EPOCH ${QUARTERWAVE_SOURCE_DATE_EPOCH})")
endif()
