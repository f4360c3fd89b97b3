# The DOS readme (the release's README.TXT) against the man page, where the
# exit statuses are written: the paragraph of the readme that names
# ERRORLEVEL gives exactly the man page's statuses, less those past 127 (a
# signal's, which DOS has not), plus DOS's own 8 (not enough memory). So a
# status added to or dropped from the manual cannot leave the readme behind.
#
#   cmake -P tests/dos_readme_test.cmake

cmake_minimum_required(VERSION 3.21)

set(root "${CMAKE_CURRENT_LIST_DIR}/..")
file(STRINGS "${root}/man/quarterwave.1.in" page)
set(manual "")
set(inside FALSE)
foreach(line IN LISTS page)
  if(line MATCHES "^\\.SH ")
    set(inside FALSE)
    if(line MATCHES "^\\.SH \"EXIT STATUS\"")
      set(inside TRUE)
    endif()
  elseif(inside AND line MATCHES "^\\.B ([0-9]+)$" AND CMAKE_MATCH_1 LESS 128)
    list(APPEND manual "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(APPEND manual 8)
list(SORT manual COMPARE NATURAL)

file(READ "${root}/dos/readme.txt" readme)
string(REGEX MATCH "[^\n]*(\n[^\n]+)*ERRORLEVEL([^\n]*\n?)([^\n]+\n?)*" paragraph "${readme}")
if(paragraph STREQUAL "")
  message(FATAL_ERROR "dos/readme.txt has no paragraph naming ERRORLEVEL")
endif()
string(REGEX MATCHALL "(^|[^0-9.])[0-9]+([^0-9.]|$)" found "${paragraph}")
set(given "")
foreach(match IN LISTS found)
  string(REGEX MATCH "[0-9]+" number "${match}")
  list(APPEND given "${number}")
endforeach()
list(REMOVE_DUPLICATES given)
list(SORT given COMPARE NATURAL)
if(NOT given STREQUAL manual)
  message(FATAL_ERROR "dos/readme.txt gives the statuses ${given}; the man page and DOS give ${manual}")
endif()
message(STATUS "dos/readme.txt gives the man page's statuses: ${given}")
