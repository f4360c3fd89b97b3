# The recording recipe on a table whose last line has no line end: it must
# fill in that case, end the line, and leave the other lines as they were.
#
#   cmake -DPROGRAM=build/quarterwave -DWORK_DIR=<scratch> -P tests/record_transcript_test.cmake

cmake_minimum_required(VERSION 3.21)

if(NOT PROGRAM OR NOT WORK_DIR)
  message(FATAL_ERROR "record_transcript_test: give -DPROGRAM=<quarterwave> -DWORK_DIR=<scratch>")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/transcripts")
foreach(script record_transcript.cmake transcript_table.cmake)
  file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/${script}" "${WORK_DIR}/${script}")
endforeach()
# The line kept is the table's typical case, as it stands, with its output.
include("${CMAKE_CURRENT_LIST_DIR}/transcript_table.cmake")
transcript_read_table()
transcript_with_role(typical typical)
math(EXPR last "${transcript_line_count} - 1")
foreach(number RANGE ${last})
  if(transcript_line_${number}_name STREQUAL typical)
    set(kept "${transcript_line_${number}}\n")
  endif()
endforeach()
file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/transcripts/${transcript_${typical}_stdout}"
     "${WORK_DIR}/transcripts/${transcript_${typical}_stdout}")

# A reply with the bytes the table must escape, and one it need not.
set(new [=[{"name": "new-case", "reply": "\u001b\"\\;[0\n", "roles": ["a", "b"]}]=])
file(WRITE "${WORK_DIR}/transcripts/cases.jsonl" "${kept}${new}")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${PROGRAM}" -DCASE=new-case
                        -P "${WORK_DIR}/record_transcript.cmake"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
                TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "recording failed (${status}):\n${output}")
endif()

file(READ "${WORK_DIR}/transcripts/cases.jsonl" table)
set(expected [=[{"name": "new-case", "reply": "\u001b\"\\;[0\n", "status": 2, "stdout": "new-case.out", "stderr": "quarterwave: no frequency was read; type a number of MHz, such as 14.2\n", "roles": ["a", "b"]}]=])
set(expected "${kept}${expected}\n")
if(NOT table STREQUAL expected)
  message(FATAL_ERROR "the table after recording:\n${table}\nexpected:\n${expected}")
endif()
if(NOT EXISTS "${WORK_DIR}/transcripts/new-case.out")
  message(FATAL_ERROR "the recording wrote no new-case.out")
endif()
