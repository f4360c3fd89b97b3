# The sweep in four slices, run as separate processes and merged, gives the
# whole sweep's result byte for byte; the merge refuses a set of slices that
# is not the whole, clean sweep.
#   cmake -DSWEEP=sweep -DEMULATOR=list -DSTRIDE=N -DWORK_DIR=dir -P shards_test.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# sweep(NAME ARGS...): runs the sweep, its stdout into WORK_DIR/NAME; stops
# the test unless it passes.
function(sweep name)
  execute_process(COMMAND ${EMULATOR} "${SWEEP}" ${ARGN}
                  OUTPUT_FILE "${WORK_DIR}/${name}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "sweep ${ARGN}: status ${status}: ${errors}")
  endif()
endfunction()

# merge(NAME EXPECTED FILES...): merges FILES, one after another, into
# WORK_DIR/NAME; EXPECTED is "" for a merge that must pass, or what the one
# line of a refusal must say.
function(merge name expected)
  set(input "${WORK_DIR}/${name}.input")
  file(WRITE "${input}" "")
  foreach(part IN LISTS ARGN)
    file(READ "${WORK_DIR}/${part}" text)
    file(APPEND "${input}" "${text}")
  endforeach()
  execute_process(COMMAND ${EMULATOR} "${SWEEP}" --merge INPUT_FILE "${input}"
                  OUTPUT_FILE "${WORK_DIR}/${name}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "merge ${name} of ${ARGN}: status ${status}: ${errors}")
    endif()
  elseif(NOT status EQUAL 1 OR NOT errors MATCHES "^sweep: merge: [^\n]*${expected}[^\n]*\n$")
    message(FATAL_ERROR "merge ${name} of ${ARGN}: status ${status}, expected 1 and "
                        "\"${expected}\" in one line; got: ${errors}")
  else()
    message(STATUS "refused ${name}: ${errors}")
  endif()
endfunction()

# edited(NAME FROM REGEX REPLACEMENT): a copy of WORK_DIR/FROM as
# WORK_DIR/NAME with REGEX replaced, which must change it.
function(edited name from regex replacement)
  file(READ "${WORK_DIR}/${from}" text)
  string(REGEX REPLACE "${regex}" "${replacement}" changed "${text}")
  if(changed STREQUAL text)
    message(FATAL_ERROR "${regex} changes nothing in ${from}")
  endif()
  file(WRITE "${WORK_DIR}/${name}" "${changed}")
endfunction()

sweep(whole --stride ${STRIDE})
foreach(index 1 2 3 4)
  sweep(${index}of4 --stride ${STRIDE} --shard ${index}/4 --threads 2)
endforeach()
sweep(1of2 --stride ${STRIDE} --shard 1/2)

# In any order.
merge(merged "" 3of4 1of4 4of4 2of4)
file(READ "${WORK_DIR}/whole" whole)
file(READ "${WORK_DIR}/merged" merged)
if(NOT merged STREQUAL whole)
  message(FATAL_ERROR "the merged slices:\n${merged}\nare not the whole sweep:\n${whole}")
endif()
string(REGEX MATCH "[^\n]*\n$" last "${whole}")
message(STATUS "four slices merged into the whole: ${last}")

edited(failed 3of4 ", no mismatch" ", stopped at the first mismatch")
edited(other-core 2of4 "core: sha256 [0-9a-f]" "core: sha256 x")
edited(other-c-library 2of4 "C library: [^\n]*" "C library: another")
edited(miscounted 4of4 "([0-9]+) patterns" "1\\1 patterns")
edited(whole-head 4of4 "shard [^\n]*\n$" "")
merge(missing "slice 3/4 is missing" 1of4 2of4 4of4)
merge(twice "slice 2/4 is there more than once" 1of4 2of4 2of4 3of4 4of4)
merge(overlapping "not slices of one sweep" 1of2 3of4 4of4)
merge(failed "slice 3/4 did not pass: stopped at the first mismatch" 1of4 2of4 failed 4of4)
merge(other-core "slice 2/4 and this sweep differ in their inputs at \"core: sha256 x"
      1of4 other-core 3of4 4of4)
merge(other-c-library "differ in their inputs at \"C library: another\"" 1of4 other-c-library 3of4 4of4)
merge(miscounted "slice 4/4 checked 1[0-9]+ patterns where it holds" 1of4 2of4 3of4 miscounted)
merge(cut-short "text after the last slice's result" 1of4 2of4 3of4 whole-head)
