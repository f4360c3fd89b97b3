# Windows has no SIGPIPE: when the reader of the program's standard output
# has gone, its write fails and the status is 3, as its man page says. The
# reader here ends in a few milliseconds, before wine has started the
# program (tens of them); were it still there, the status would be 0.
#
#   cmake -DPROGRAM=quarterwave.exe -DEMULATOR=wine -DWORK_DIR=dir -P tests/gone_reader_test.cmake

cmake_minimum_required(VERSION 3.21)

file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/reply" "14.2\n")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}"
                COMMAND "${CMAKE_COMMAND}" -E true
                INPUT_FILE "${WORK_DIR}/reply" RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
list(GET statuses 0 status)
if(NOT status EQUAL 3 OR NOT errors MATCHES "^quarterwave: the report could not be written: [^\n]+\r?\n$")
  message(FATAL_ERROR "with its reader gone: status ${status}, expected 3 and one line; "
                      "standard error: ${errors}")
endif()
message(STATUS "with its reader gone: status 3, ${errors}")
