# Records the results of a new transcript case from the built program, for
# review before commit: write the reply as tests/transcripts/<name>.in, then
#
#   cmake -DPROGRAM=build/quarterwave -DCASE=<name> -P tests/record_transcript.cmake
#
# writes <name>.out, <name>.err and <name>.status beside it (existing ones
# only with -DOVERWRITE=ON). Read them, and `git add` them when they show
# what the program must do; the next build picks the case up by itself.

cmake_minimum_required(VERSION 3.16)

if(NOT PROGRAM OR NOT CASE)
  message(FATAL_ERROR "record_transcript: give -DPROGRAM=<path to quarterwave> -DCASE=<name>")
endif()
set(base "${CMAKE_CURRENT_LIST_DIR}/transcripts/${CASE}")
if(NOT EXISTS "${base}.in")
  message(FATAL_ERROR "record_transcript: write the reply to ${base}.in first")
endif()
if(NOT OVERWRITE)
  foreach(kind IN ITEMS out err status)
    if(EXISTS "${base}.${kind}")
      message(FATAL_ERROR "record_transcript: ${base}.${kind} exists (-DOVERWRITE=ON to replace)")
    endif()
  endforeach()
endif()

execute_process(COMMAND "${PROGRAM}" INPUT_FILE "${base}.in" OUTPUT_FILE "${base}.out"
                ERROR_FILE "${base}.err" RESULT_VARIABLE status)
file(WRITE "${base}.status" "${status}\n")
file(READ "${base}.err" errors)
message(STATUS "${CASE}: exit status ${status}; stderr: ${errors}")
message(STATUS "recorded ${base}.out, .err and .status: review them before committing")
