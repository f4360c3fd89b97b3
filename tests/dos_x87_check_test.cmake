# dos/check_x87.py on the fixture program (dos_x87_fixture.cpp): it must fail
# and name the one x87 instruction in the code, and no byte of the data.
#
#   cmake -DCHECK=... -DPROGRAM=... -DMAP=... -P dos_x87_check_test.cmake

file(READ "${PROGRAM}" image HEX)
if(NOT image MATCHES "d9e8dec99b")
  message(FATAL_ERROR "${PROGRAM} lacks the data that reads as x87 instructions")
endif()
execute_process(COMMAND "${CHECK}" "${PROGRAM}" "${MAP}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "the check gave exit status ${status}, not 1")
endif()
if(NOT output MATCHES "x87 instructions in \\.text [^:]*: 1\n" OR NOT output MATCHES "\tfninit *\n")
  message(FATAL_ERROR "the check did not find exactly the one fninit in the code")
endif()
