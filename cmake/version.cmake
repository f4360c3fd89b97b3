# The release's number and date, for everything that names them.
#
# project(VERSION) is the one place the number is written; CHANGELOG.md must
# have it as its newest release. The date is SOURCE_DATE_EPOCH: from the
# environment, else the time git archive wrote into cmake/source-date-epoch
# (a source tarball), else the last commit's time, else the newest release's
# date in CHANGELOG.md. Nothing takes the time of the build, so two builds of
# one commit name the same day.

include("${CMAKE_CURRENT_LIST_DIR}/dates.cmake")

file(READ "${PROJECT_SOURCE_DIR}/CHANGELOG.md" quarterwave_changelog)
string(REGEX MATCH "\n## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])"
       newest_release "${quarterwave_changelog}")
if(NOT newest_release)
  message(FATAL_ERROR "CHANGELOG.md has no release entry of the form '## [1.2.3] - YYYY-MM-DD'")
endif()
set(changelog_version "${CMAKE_MATCH_1}")
set(changelog_date "${CMAKE_MATCH_2}")
if(NOT changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is ${changelog_version}, "
                      "but project() says ${PROJECT_VERSION}: add its entry")
endif()

set(QUARTERWAVE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(QUARTERWAVE_SOURCE_DATE_EPOCH STREQUAL "")
  file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/source-date-epoch" archived_epoch LIMIT_COUNT 1)
  if(archived_epoch MATCHES "^[0-9]+$")
    set(QUARTERWAVE_SOURCE_DATE_EPOCH "${archived_epoch}")
  endif()
endif()
if(QUARTERWAVE_SOURCE_DATE_EPOCH STREQUAL "" AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE commit_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE git_status)
    if(git_status EQUAL 0 AND commit_epoch MATCHES "^[0-9]+$")
      set(QUARTERWAVE_SOURCE_DATE_EPOCH "${commit_epoch}")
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
string(TIMESTAMP QUARTERWAVE_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QUARTERWAVE_RELEASE_YEAR "%Y" UTC)
string(TIMESTAMP QUARTERWAVE_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
message(STATUS "quarterwave ${PROJECT_VERSION}, dated ${QUARTERWAVE_RELEASE_DATE} "
               "(SOURCE_DATE_EPOCH ${QUARTERWAVE_SOURCE_DATE_EPOCH})")
