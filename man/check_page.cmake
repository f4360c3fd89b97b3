# Formats the man page as man(1) would and fails on any troff warning, and on a
# title line that names another version than the program's.
#
#   cmake -DMAN_PAGE=build/quarterwave.1 -DVERSION="$(cmake -P cmake/version.cmake)" \
#     -P man/check_page.cmake

if(NOT MAN_PAGE OR NOT VERSION)
  message(FATAL_ERROR "check_page: give -DMAN_PAGE=<page> and -DVERSION=<version>")
endif()

# A missing groff must fail the check, never pass it unseen.
find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "check_page: groff not found (Debian: apt-get install groff-base)")
endif()

# The default device and the one man(1) uses on a UTF-8 terminal.
foreach(device IN ITEMS "" -Tutf8)
  execute_process(COMMAND "${GROFF}" -man -ww -z ${device} "${MAN_PAGE}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT output STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z ${device} ${MAN_PAGE}: status ${status}\n${errors}${output}")
  endif()
endforeach()

file(STRINGS "${MAN_PAGE}" title REGEX "^\\.TH " LIMIT_COUNT 1)
string(FIND "${title}" "\"quarterwave ${VERSION}\"" version_at)
if(version_at LESS 0)
  message(FATAL_ERROR "${MAN_PAGE}: title line '${title}' does not name quarterwave ${VERSION}")
endif()
message(STATUS "${MAN_PAGE}: no troff warning, version ${VERSION}")
