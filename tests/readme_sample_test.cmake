# The README's sample run against the recorded transcript of the typical
# case, as a terminal shows it: the block that follows its
# "$ ./build/quarterwave" line, byte for byte. (The man page's sample is made
# from the transcript itself, man/sample.cmake.)
#
#   cmake -P tests/readme_sample_test.cmake

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/transcript_table.cmake")
transcript_read_table()
transcript_with_role(typical typical)
transcript_as_typed("${typical}" expected)

file(READ "${CMAKE_CURRENT_LIST_DIR}/../README.md" readme)
set(start "```\n$ ./build/quarterwave\n")
string(FIND "${readme}" "${start}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md has no block that begins with $ ./build/quarterwave")
endif()
string(LENGTH "${start}" skip)
math(EXPR at "${at} + ${skip}")
string(SUBSTRING "${readme}" ${at} -1 rest)
string(FIND "${rest}" "\n```" end)
math(EXPR end "${end} + 1")
string(SUBSTRING "${rest}" 0 ${end} sample)
if(NOT sample STREQUAL expected)
  # The first line that differs, tabs shown as \t.
  set(number 1)
  while(TRUE)
    string(FIND "${expected}" "\n" wanted_end)
    string(FIND "${sample}" "\n" got_end)
    string(SUBSTRING "${expected}" 0 ${wanted_end} wanted)
    string(SUBSTRING "${sample}" 0 ${got_end} got)
    if(NOT wanted STREQUAL got OR wanted_end EQUAL -1 OR got_end EQUAL -1)
      break()
    endif()
    math(EXPR wanted_end "${wanted_end} + 1")
    math(EXPR got_end "${got_end} + 1")
    string(SUBSTRING "${expected}" ${wanted_end} -1 expected)
    string(SUBSTRING "${sample}" ${got_end} -1 sample)
    math(EXPR number "${number} + 1")
  endwhile()
  string(REPLACE "\t" "\\t" wanted "${wanted}")
  string(REPLACE "\t" "\\t" got "${got}")
  message(FATAL_ERROR "README.md's sample run is not the transcript of ${typical} as typed, "
                      "at its line ${number}:\n  transcript: \"${wanted}\"\n  README:     \"${got}\"")
endif()
message(STATUS "README.md's sample run is the transcript of ${typical}")
