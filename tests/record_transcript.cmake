# Records the results of a new transcript case from the built program, for
# review before commit: add its line to tests/transcripts/cases.jsonl with
# the name and the reply alone ({"name": "new-case", "reply": "0\n"}), then
#
#   cmake -DPROGRAM=build/quarterwave -DCASE=<name> -P tests/record_transcript.cmake
#
# fills in the line's exit status, standard output and standard error (a
# recorded case only with -DOVERWRITE=ON). The standard output is named by
# the file already holding the same bytes, or written to <name>.out. Read
# the line and the output, and `git add` them when they show what the
# program must do; the next build picks the case up by itself.

cmake_minimum_required(VERSION 3.21)

if(NOT PROGRAM OR NOT CASE)
  message(FATAL_ERROR "record_transcript: give -DPROGRAM=<path to quarterwave> -DCASE=<name>")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/transcript_table.cmake")
transcript_read_table()

# The JSON string literal of `text`, as the table writes it.
function(json_quote text out_var)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  foreach(code RANGE 1 31)
    string(ASCII ${code} char)
    if(text MATCHES "${char}")
      math(EXPR high "${code} / 16")
      math(EXPR low "${code} % 16")
      string(SUBSTRING "0123456789abcdef" ${low} 1 low)
      string(REPLACE "${char}" "\\u00${high}${low}" text "${text}")
    endif()
  endforeach()
  set(${out_var} "\"${text}\"" PARENT_SCOPE)
endfunction()

if(NOT DEFINED transcript_${CASE}_reply)
  message(FATAL_ERROR "record_transcript: add the line for ${CASE} to ${transcript_table} first")
endif()
if(NOT transcript_${CASE}_status STREQUAL "" AND NOT OVERWRITE)
  message(FATAL_ERROR "record_transcript: ${CASE} is recorded (-DOVERWRITE=ON to replace)")
endif()

set(folder "${CMAKE_CURRENT_LIST_DIR}/transcripts")
set(work "${folder}/.record-${CASE}")
file(MAKE_DIRECTORY "${work}")
file(WRITE "${work}/in" "${transcript_${CASE}_reply}")
execute_process(COMMAND "${PROGRAM}" INPUT_FILE "${work}/in" OUTPUT_FILE "${work}/out"
                ERROR_FILE "${work}/err" RESULT_VARIABLE status)

set(stdout_file "${CASE}.out")
file(GLOB outputs RELATIVE "${folder}" "${folder}/*.out")
foreach(output IN LISTS outputs)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${folder}/${output}" "${work}/out"
                  RESULT_VARIABLE differs)
  if(NOT differs)
    set(stdout_file "${output}")
    break()
  endif()
endforeach()
if(stdout_file STREQUAL "${CASE}.out")
  file(COPY_FILE "${work}/out" "${folder}/${stdout_file}")
endif()

file(READ "${work}/err" errors)
file(REMOVE_RECURSE "${work}")
json_quote("${errors}" errors)
json_quote("${transcript_${CASE}_reply}" reply)
string(CONCAT recorded "{\"name\": \"${CASE}\", \"reply\": ${reply}, \"status\": ${status}, "
       "\"stdout\": \"${stdout_file}\", \"stderr\": ${errors}")
if(NOT transcript_${CASE}_roles STREQUAL "")
  string(REPLACE ";" "\", \"" roles "${transcript_${CASE}_roles}")
  string(APPEND recorded ", \"roles\": [\"${roles}\"]")
endif()
string(APPEND recorded "}")

# The table again with the case's line replaced, every other line as it was.
set(rewritten "")
set(number 0)
while(number LESS transcript_line_count)
  if(transcript_line_${number}_name STREQUAL CASE)
    string(APPEND rewritten "${recorded}\n")
  else()
    string(APPEND rewritten "${transcript_line_${number}}\n")
  endif()
  math(EXPR number "${number} + 1")
endwhile()
file(WRITE "${transcript_table}" "${rewritten}")
message(STATUS "${CASE}: ${recorded}")
message(STATUS "recorded in ${transcript_table}: review it before committing")
