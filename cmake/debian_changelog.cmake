# Debian's changelog from a CHANGELOG.md in Keep a Changelog form: its
# releases, newest first, each with the bullets under its headings, dated
# midday of the day CHANGELOG.md gives. A build between releases,
# `unreleased_version` X+git<day>.<commit> (.dirty after it for a tree
# with changes not committed), is an entry of its own on top,
# dated `unreleased_date` (RFC 2822): first a line saying which commit after
# X it is, so it is never empty, then the bullets under [Unreleased]. With
# `unreleased_version` "" there is no such entry.
include("${CMAKE_CURRENT_LIST_DIR}/dates.cmake")

function(quarterwave_debian_changelog out changelog_text unreleased_version unreleased_date
         packager)
  # A ";" would split CMake's list of releases, so it is set aside meanwhile.
  # A release's block takes the line end before the next heading, so
  # headings are matched without one in front.
  string(ASCII 1 semicolon)
  string(REPLACE ";" "${semicolon}" changelog_text "${changelog_text}")
  string(REGEX MATCHALL "## \\[[^\n]*(\n###[^\n]*|\n[^#\n][^\n]*|\n)*"
         changelog_releases "${changelog_text}")
  set(build_entries "")
  if(NOT unreleased_version STREQUAL "")
    if(NOT unreleased_version MATCHES
       "^([0-9]+\\.[0-9]+\\.[0-9]+)\\+git[0-9]+(\\.([0-9a-f]+)(\\.dirty)?)?$")
      message(FATAL_ERROR "not a version between releases: '${unreleased_version}'")
    endif()
    if(CMAKE_MATCH_4)
      string(CONCAT build_entries "  * Not a release: a build of commit ${CMAKE_MATCH_3} after "
                                  "${CMAKE_MATCH_1}, with changes not committed.\n")
    elseif(CMAKE_MATCH_3)
      set(build_entries "  * Not a release: a build of commit ${CMAKE_MATCH_3} after ${CMAKE_MATCH_1}.\n")
    else()
      set(build_entries "  * Not a release: a build after ${CMAKE_MATCH_1}, of no known commit.\n")
    endif()
  endif()
  set(debian_changelog "")
  foreach(release IN LISTS changelog_releases)
    string(REGEX MATCH "^## \\[([0-9.]+)\\] - ([0-9-]+)" heading "${release}")
    if(heading)
      set(version "${CMAKE_MATCH_1}")
      quarterwave_rfc2822_date(release_date "${CMAKE_MATCH_2}")
    endif()
    # Bullets and their continuation lines become Debian's "  * " and "    ".
    string(REGEX MATCHALL "\n- [^\n]*(\n  [^\n]+)*" bullets "${release}")
    set(entries "")
    foreach(bullet IN LISTS bullets)
      string(REGEX REPLACE "^\n- " "  * " bullet "${bullet}")
      string(REPLACE "\n  " "\n    " bullet "${bullet}")
      string(REPLACE "`" "" bullet "${bullet}")
      string(APPEND entries "${bullet}\n")
    endforeach()
    if(release MATCHES "^## \\[Unreleased\\]")
      string(APPEND build_entries "${entries}")
      continue()
    elseif(NOT heading)
      continue()
    endif()
    string(APPEND debian_changelog "\n"
"quarterwave (${version}) unstable; urgency=medium

${entries}
 -- ${packager}  ${release_date}
")
  endforeach()
  if(NOT unreleased_version STREQUAL "")
    string(CONCAT debian_changelog "\n"
"quarterwave (${unreleased_version}) unstable; urgency=medium

${build_entries}
 -- ${packager}  ${unreleased_date}
${debian_changelog}")
  endif()
  # Each entry came with the empty line that goes between two.
  string(REGEX REPLACE "^\n" "" debian_changelog "${debian_changelog}")
  string(REPLACE "${semicolon}" ";" debian_changelog "${debian_changelog}")
  set(${out} "${debian_changelog}" PARENT_SCOPE)
endfunction()
