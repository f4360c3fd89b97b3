# Debian's changelog from a CHANGELOG.md in Keep a Changelog form: its
# releases, newest first, each with the bullets under its headings, dated
# midday of the day CHANGELOG.md gives. The Unreleased section is the entry
# of `unreleased_version`, dated `unreleased_date` (RFC 2822), or left out
# when that version is "".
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
  set(debian_changelog "")
  foreach(release IN LISTS changelog_releases)
    string(REGEX MATCH "^## \\[([0-9.]+)\\] - ([0-9-]+)" heading "${release}")
    if(heading)
      set(version "${CMAKE_MATCH_1}")
      quarterwave_rfc2822_date(release_date "${CMAKE_MATCH_2}")
    elseif(release MATCHES "^## \\[Unreleased\\]" AND NOT unreleased_version STREQUAL "")
      set(version "${unreleased_version}")
      set(release_date "${unreleased_date}")
    else()
      continue()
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
    if(NOT debian_changelog STREQUAL "")
      string(APPEND debian_changelog "\n")
    endif()
    string(APPEND debian_changelog
"quarterwave (${version}) unstable; urgency=medium

${entries}
 -- ${packager}  ${release_date}
")
  endforeach()
  string(REPLACE "${semicolon}" ";" debian_changelog "${debian_changelog}")
  set(${out} "${debian_changelog}" PARENT_SCOPE)
endfunction()
