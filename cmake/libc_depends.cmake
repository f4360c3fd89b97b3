# The package's Depends, from the program itself: libc6 (>= F), F the highest
# GLIBC_x.y symbol version its version-needs section asks for. The C library
# is all it may need, so the same form holds on every architecture, and a
# system with an older libc6 than the build machine's still takes it.
#
# Included by CPack (CPACK_PROJECT_CONFIG_FILE) once the program is built,
# with quarterwave_program and quarterwave_readelf set; without them it only
# defines the function, for tests/libc_depends_test.cmake. The release's
# check of a package runs it the same way, on the packaged program:
#
#   cmake -Dquarterwave_program=PROGRAM -Dquarterwave_readelf=readelf -P cmake/libc_depends.cmake

# quarterwave_libc_floor(<readelf -VW text> <out-var>): the highest GLIBC
# version in the version-needs section, "" if none. Versions compare as
# numbers, part by part (2.34 is above 2.4).
function(quarterwave_libc_floor text out_var)
  set(floor "")
  set(in_needs FALSE)
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Version needs section")
      set(in_needs TRUE)
    elseif(line MATCHES "^[A-Z]")
      set(in_needs FALSE)
    elseif(in_needs AND line MATCHES "Name: GLIBC_([0-9]+(\\.[0-9]+)*)( |$)")
      if(floor STREQUAL "" OR CMAKE_MATCH_1 VERSION_GREATER floor)
        set(floor "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  set(${out_var} "${floor}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED quarterwave_program)
  return()
endif()

execute_process(COMMAND "${quarterwave_readelf}" -dW "${quarterwave_program}"
                OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed_lines "${dynamic}")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" library "${line}")
  if(NOT library MATCHES "^(libc\\.so\\.6|ld-linux[a-z0-9_-]*\\.so\\.[0-9]+)$")
    message(FATAL_ERROR "quarterwave needs ${library}: Depends would name the C library only")
  endif()
endforeach()

execute_process(COMMAND "${quarterwave_readelf}" -VW "${quarterwave_program}"
                OUTPUT_VARIABLE versions COMMAND_ERROR_IS_FATAL ANY)
quarterwave_libc_floor("${versions}" libc_floor)
if(libc_floor STREQUAL "")
  message(FATAL_ERROR "${quarterwave_program} needs no GLIBC symbol version: is it dynamic?")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${libc_floor})")
# Run as a script (cmake -P), it says the line, for the release's check of
# a package as written.
if(CMAKE_SCRIPT_MODE_FILE)
  message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
