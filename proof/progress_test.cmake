# The sweep says how far it is on standard error, and its result, on standard
# output, stays exactly the inputs and the result line: what the merge makes
# of it. Where there are threads (MIDWAY true) the lines come as it goes;
# without, only the last.
#   cmake -DSWEEP=sweep -DEMULATOR=list -DSTRIDE=N -DMIDWAY=bool -DWORK_DIR=dir -P progress_test.cmake
cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

execute_process(COMMAND ${EMULATOR} "${SWEEP}" --stride ${STRIDE} --threads 2
                OUTPUT_FILE "${WORK_DIR}/result" ERROR_FILE "${WORK_DIR}/progress"
                RESULT_VARIABLE status)
file(READ "${WORK_DIR}/progress" progress)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sweep --stride ${STRIDE}: status ${status}: ${progress}")
endif()

execute_process(COMMAND ${EMULATOR} "${SWEEP}" --merge INPUT_FILE "${WORK_DIR}/result"
                OUTPUT_FILE "${WORK_DIR}/merged" RESULT_VARIABLE status ERROR_VARIABLE errors)
file(READ "${WORK_DIR}/result" result)
file(READ "${WORK_DIR}/merged" merged)
if(NOT status EQUAL 0 OR NOT merged STREQUAL result)
  message(FATAL_ERROR "the sweep's standard output:\n${result}\nis not what the merge makes "
                      "of it (status ${status}: ${errors}):\n${merged}")
endif()
string(REGEX MATCH "([0-9]+) patterns checked, no mismatch\n$" result_line "${result}")
set(total "${CMAKE_MATCH_1}")

# Every line of standard error: the threads, then how far.
string(REGEX MATCHALL "[^\n]*\n" lines "${progress}")
list(POP_FRONT lines threads)
if(NOT threads STREQUAL "sweep: 2 threads\n")
  message(FATAL_ERROR "the first line is not the threads': ${threads}")
endif()
set(before 0)
set(midway 0)
set(left "")
foreach(line IN LISTS lines)
  if(left STREQUAL "done")
    message(FATAL_ERROR "a line after the one that says done: ${line}")
  endif()
  if(NOT line MATCHES "^sweep: ([0-9]+) of ([0-9]+) patterns \\(([0-9]+) %\\), (about [1-9][0-9]* (s|min) left|done)\n$")
    message(FATAL_ERROR "not a line of how far the sweep is: ${line}")
  endif()
  set(count "${CMAKE_MATCH_1}")
  set(left "${CMAKE_MATCH_4}")
  math(EXPR percent "${count} * 100 / ${total}")
  if(NOT CMAKE_MATCH_2 EQUAL total OR NOT CMAKE_MATCH_3 EQUAL percent OR count LESS before)
    message(FATAL_ERROR "after ${before} of ${total} patterns: ${line}")
  endif()
  if(NOT left STREQUAL "done")
    math(EXPR midway "${midway} + 1")
  endif()
  set(before "${count}")
  set(last "${line}")
endforeach()
if(NOT last MATCHES "^sweep: ${total} of ${total} patterns \\(100 %\\), done\n$")
  message(FATAL_ERROR "the last line does not say that all ${total} are done: ${last}")
endif()
# The short sweep takes well over the main thread's 10 ms between looks.
if(MIDWAY AND midway LESS 2)
  message(FATAL_ERROR "${midway} lines before the end:\n${progress}")
elseif(NOT MIDWAY AND NOT midway EQUAL 0)
  message(FATAL_ERROR "lines before the end without threads:\n${progress}")
endif()
message(STATUS "${midway} lines before the end, then: ${last}")
