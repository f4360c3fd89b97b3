# The release's version and date, for everything that names them.
#
# CHANGELOG.md decides: when its [Unreleased] section lists no change, the
# version is its newest release's, dated as the CHANGELOG dates it; when it
# lists some, the version is that release's followed by
# +git<YYYYMMDD>.<commit>, the day and the first 7 hex digits of the commit,
# which Debian orders after the bare version and before the next one, dated
# that day. project(VERSION) must be the CHANGELOG's newest release: its
# numbers are those of the fields that take numbers only (the Windows
# version resource). Cutting a release is moving [Unreleased]'s entries
# into a dated section and writing that number into project().
#
# The time is SOURCE_DATE_EPOCH: from the environment, else the time git
# archive wrote into cmake/source-date-epoch (a source tarball), else the
# last commit's time, else the newest release's date. The commit is the one
# git archive wrote into cmake/source-commit, else the clone's HEAD. Nothing
# takes the time of the build, so two builds of one commit name the same
# version and day.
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

set(QUARTERWAVE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(QUARTERWAVE_SOURCE_DATE_EPOCH STREQUAL "")
  file(STRINGS "${quarterwave_root}/cmake/source-date-epoch" archived_epoch LIMIT_COUNT 1)
  if(archived_epoch MATCHES "^[0-9]+$")
    set(QUARTERWAVE_SOURCE_DATE_EPOCH "${archived_epoch}")
  endif()
endif()
file(STRINGS "${quarterwave_root}/cmake/source-commit" archived_commit LIMIT_COUNT 1)
if(archived_commit MATCHES "^([0-9a-f]+) ")
  set(quarterwave_commit "${CMAKE_MATCH_1}")
else()
  set(quarterwave_commit "")
endif()
if((QUARTERWAVE_SOURCE_DATE_EPOCH STREQUAL "" OR quarterwave_commit STREQUAL "")
   AND EXISTS "${quarterwave_root}/.git")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct%n%H
                    WORKING_DIRECTORY "${quarterwave_root}"
                    OUTPUT_VARIABLE git_head OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE git_status)
    if(git_status EQUAL 0 AND git_head MATCHES "^([0-9]+)\n([0-9a-f]+)$")
      if(QUARTERWAVE_SOURCE_DATE_EPOCH STREQUAL "")
        set(QUARTERWAVE_SOURCE_DATE_EPOCH "${CMAKE_MATCH_1}")
      endif()
      if(quarterwave_commit STREQUAL "")
        set(quarterwave_commit "${CMAKE_MATCH_2}")
      endif()
    endif()
  endif()
endif()
if(QUARTERWAVE_SOURCE_DATE_EPOCH STREQUAL "")
  # No git, no archive: midnight (UTC) of the newest release's day.
  quarterwave_date_epoch(QUARTERWAVE_SOURCE_DATE_EPOCH "${changelog_date}")
endif()
if(NOT QUARTERWAVE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds since 1970, not '${QUARTERWAVE_SOURCE_DATE_EPOCH}'")
endif()

# string(TIMESTAMP) reads SOURCE_DATE_EPOCH from the environment.
set(ENV{SOURCE_DATE_EPOCH} "${QUARTERWAVE_SOURCE_DATE_EPOCH}")
string(TIMESTAMP QUARTERWAVE_RELEASE_YEAR "%Y" UTC)
string(TIMESTAMP QUARTERWAVE_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(unreleased_changes)
  string(TIMESTAMP QUARTERWAVE_RELEASE_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP day "%Y%m%d" UTC)
  set(QUARTERWAVE_VERSION "${PROJECT_VERSION}+git${day}")
  if(NOT quarterwave_commit STREQUAL "")
    string(SUBSTRING "${quarterwave_commit}" 0 7 short_commit)
    string(APPEND QUARTERWAVE_VERSION ".${short_commit}")
  endif()
  # The Debian changelog's entry for the changes since.
  set(QUARTERWAVE_UNRELEASED_VERSION "${QUARTERWAVE_VERSION}")
else()
  set(QUARTERWAVE_RELEASE_DATE "${changelog_date}")
  set(QUARTERWAVE_VERSION "${PROJECT_VERSION}")
  set(QUARTERWAVE_UNRELEASED_VERSION "")
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${QUARTERWAVE_VERSION}")
else()
  message(STATUS "quarterwave ${QUARTERWAVE_VERSION}, dated ${QUARTERWAVE_RELEASE_DATE} "
                 "(SOURCE_DATE_EPOCH ${QUARTERWAVE_SOURCE_DATE_EPOCH})")
endif()
