# The DOS readme (the release's README.TXT) against the man page, where the
# exit statuses are written: the paragraph of the readme that names
# ERRORLEVEL gives exactly the man page's statuses, less those past 127 (a
# signal's, which DOS has not), plus DOS's own 8 (not enough memory). So a
# status added to or dropped from the manual cannot leave the readme behind.
# Each status's words in the readme must also carry its meaning: a phrase of
# the table below, found in that status's item of the man page too, so two
# meanings swapped between statuses are caught.
#
#   cmake -P tests/dos_readme_test.cmake

cmake_minimum_required(VERSION 3.21)

set(root "${CMAKE_CURRENT_LIST_DIR}/..")
file(STRINGS "${root}/man/quarterwave.1.in" page)
file(READ "${root}/man/quarterwave.1.in" page_text)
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

# status, then a phrase its readme clause and its man page item both hold
# (the man page has no 8: DOS gives it before the program runs).
set(meanings "0|report was written" "1|zero" "2|could be read" "3|could not be written"
             "8|not enough memory")
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${paragraph}")
foreach(meaning IN LISTS meanings)
  string(REPLACE "|" ";" meaning "${meaning}")
  list(GET meaning 0 status)
  list(GET meaning 1 phrase)
  # A status's clause runs from its number to the next semicolon or full stop.
  if(NOT flat MATCHES "(^|[^0-9.])${status} ([^;.]*)")
    message(FATAL_ERROR "dos/readme.txt says nothing of status ${status}")
  endif()
  string(TOLOWER "${CMAKE_MATCH_2}" clause)
  string(FIND "${clause}" "${phrase}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "dos/readme.txt: status ${status} is \"${clause}\", which does not say \"${phrase}\"")
  endif()
  if(status EQUAL 8)
    continue()
  endif()
  string(REGEX MATCH "\n\\.B ${status}\n[^\n]*" item "${page_text}")
  string(TOLOWER "${item}" item)
  string(FIND "${item}" "${phrase}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the man page's status ${status} does not say \"${phrase}\"; make this test's table and dos/readme.txt say its meaning")
  endif()
endforeach()
message(STATUS "dos/readme.txt gives the man page's statuses and their meanings: ${given}")
