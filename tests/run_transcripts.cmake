# Runs quarterwave on recorded replies and compares stdout, stderr and the exit
# status byte for byte with the recorded results. Needs nothing but CMake, so a
# cross build or an unpacked package can be checked too:
#
#   cmake -DPROGRAM=path/to/quarterwave [-DCASE=name | -DROLE=typical]
#         [-DEMULATOR=wine] [-DLINE_END=CRLF] -P tests/run_transcripts.cmake
#
# The cases are the lines of transcripts/cases.jsonl (see
# transcript_table.cmake): all of them, the one named, or the one whose roles
# include ROLE.
# LINE_END=CRLF expects every line end as CR LF, as a Windows text stream
# writes it: the recorded results are translated first, and only then compared.

cmake_minimum_required(VERSION 3.21)

if(NOT PROGRAM)
  message(FATAL_ERROR "run_transcripts: give -DPROGRAM=<path to quarterwave>")
endif()
if(NOT WORK_DIR)
  set(WORK_DIR "${CMAKE_CURRENT_BINARY_DIR}/transcript-results")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}")

include("${CMAKE_CURRENT_LIST_DIR}/transcript_table.cmake")
transcript_read_table()
if(CASE)
  set(cases "${CASE}")
elseif(ROLE)
  transcript_with_role("${ROLE}" cases)
else()
  set(cases "${transcript_names}")
endif()

# A line as the failure message shows it: tabs and CRs made visible.
function(visible_line text out_var)
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out_var} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Splits the first line (without its line end) off `rest_var`; `line_var` says
# "(end of output)" when nothing is left, and a last line with no line end says
# so.
function(take_line rest_var line_var)
  set(rest "${${rest_var}}")
  string(LENGTH "${rest}" length)
  if(length EQUAL 0)
    set(${line_var} "(end of output)" PARENT_SCOPE)
    return()
  endif()
  string(FIND "${rest}" "\n" end)
  if(end EQUAL -1)
    visible_line("${rest}" line)
    set(${line_var} "${line} (no line end)" PARENT_SCOPE)
    set(${rest_var} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${rest}" 0 ${end} line)
  visible_line("${line}" line)
  math(EXPR after "${end} + 1")
  string(SUBSTRING "${rest}" ${after} -1 rest)
  set(${line_var} "${line}" PARENT_SCOPE)
  set(${rest_var} "${rest}" PARENT_SCOPE)
endfunction()

function(expect_same stream name expected actual_file)
  if(LINE_END STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" expected "${expected}")
  endif()
  set(translated "${WORK_DIR}/${name}.expected-${stream}")
  file(WRITE "${translated}" "${expected}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${translated}" "${actual_file}"
                  RESULT_VARIABLE differs)
  if(NOT differs)
    return()
  endif()
  file(READ "${actual_file}" actual)
  set(number 1)
  while(TRUE)
    take_line(expected wanted_line)
    take_line(actual got_line)
    if(NOT wanted_line STREQUAL got_line)
      break()
    endif()
    if(wanted_line STREQUAL "(end of output)")
      # Same text line by line: the difference is in bytes CMake cannot hold.
      set(wanted_line "(the same text; compare the files byte for byte)")
      set(got_line "${wanted_line}")
      break()
    endif()
    math(EXPR number "${number} + 1")
  endwhile()
  message(SEND_ERROR "${name}: ${stream} differs at line ${number}\n"
                     "  expected: ${wanted_line}\n"
                     "  actual:   ${got_line}\n"
                     "  full outputs: ${translated} (expected) and ${actual_file} (actual)")
endfunction()

foreach(name IN LISTS cases)
  if(NOT DEFINED transcript_${name}_reply OR transcript_${name}_status STREQUAL "")
    message(FATAL_ERROR "${name}: no such recorded case in ${transcript_table}")
  endif()
  set(input "${WORK_DIR}/${name}.in")
  file(WRITE "${input}" "${transcript_${name}_reply}")
  set(out "${WORK_DIR}/${name}.stdout")
  set(err "${WORK_DIR}/${name}.stderr")
  set(stdout_file "${transcript_${name}_stdout}")
  if(stdout_file STREQUAL "")
    set(out "${transcript_${name}_stdout_target}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${PROGRAM}"
                  INPUT_FILE "${input}" OUTPUT_FILE "${out}" ERROR_FILE "${err}"
                  RESULT_VARIABLE status)
  if(NOT status STREQUAL transcript_${name}_status)
    message(SEND_ERROR "${name}: exit status ${status}, expected ${transcript_${name}_status}")
  endif()
  if(NOT stdout_file STREQUAL "")
    file(READ "${CMAKE_CURRENT_LIST_DIR}/transcripts/${stdout_file}" expected)
    expect_same(stdout "${name}" "${expected}" "${out}")
  endif()
  expect_same(stderr "${name}" "${transcript_${name}_stderr}" "${err}")
endforeach()
list(LENGTH cases count)
message(STATUS "transcripts: ${count} case(s) run against ${PROGRAM}")
