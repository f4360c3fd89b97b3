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
file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/transcripts/typical-14.2.out"
     "${WORK_DIR}/transcripts/typical-14.2.out")

set(kept "# a comment\ntypical\t\"14.2\\n\"\t0\ttypical-14.2.out\t\"\"\ttypical\n")
file(WRITE "${WORK_DIR}/transcripts/cases.txt" "${kept}new-case\t\"0\\n\"")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${PROGRAM}" -DCASE=new-case
                        -P "${WORK_DIR}/record_transcript.cmake"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
                TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "recording failed (${status}):\n${output}")
endif()

file(READ "${WORK_DIR}/transcripts/cases.txt" table)
set(expected "${kept}new-case\t\"0\\n\"\t1\tnew-case.out\t\"Floating point error: Divide by 0.\\n\"\n")
if(NOT table STREQUAL expected)
  message(FATAL_ERROR "the table after recording:\n${table}\nexpected:\n${expected}")
endif()
if(NOT EXISTS "${WORK_DIR}/transcripts/new-case.out")
  message(FATAL_ERROR "the recording wrote no new-case.out")
endif()
