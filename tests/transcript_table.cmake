# Reads the transcript table, transcripts/cases.jsonl: one JSON object a line,
# in the order the cases run, read by CMake (here) and by node
# (web/test/cases.mjs) as it stands. Its fields:
#
#   name           the case: transcript.<name> in ctest
#   reply          the bytes standard input gives (a JSON string: UTF-8)
#   status         the exit status
#   stdout         the file in transcripts/ holding all of standard output, or
#                  null when it goes to stdout_target and is not compared
#   stdout_target  where standard output goes instead (/dev/full), with null
#   stderr         all of standard error
#   roles          (optional) how other tools find a case of a kind without
#                  knowing its name: typical (an everyday report), no-reply
#                  (standard input empty), no-number, divide-by-zero and
#                  overflow (the run that ends with each message)
#
# A case not recorded yet has a name and a reply alone
# (tests/record_transcript.cmake fills in the rest).
#
# For each case NAME transcript_read_table sets, in the caller's scope,
# transcript_NAME_reply, _status, _stdout, _stdout_target, _stderr and _roles
# (a list), and the list of names in transcript_names. A reply may hold ";"
# or "[", so every value is kept in one quoted variable, never in a list.

set(transcript_table "${CMAKE_CURRENT_LIST_DIR}/transcripts/cases.jsonl")

# Also sets transcript_line_count and, for each line N of the table as read
# (from 0), transcript_line_N (its text) and transcript_line_N_name (its
# case, or empty for an empty line), so a caller can write the table back
# with one line changed.
function(transcript_read_table)
  file(READ "${transcript_table}" table)
  set(names "")
  set(count 0)
  while(NOT table STREQUAL "")
    string(FIND "${table}" "\n" end)
    if(end EQUAL -1)
      set(line "${table}")
      set(table "")
    else()
      string(SUBSTRING "${table}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${table}" ${end} -1 table)
    endif()
    set(transcript_line_${count} "${line}" PARENT_SCOPE)
    set(transcript_line_${count}_name "" PARENT_SCOPE)
    math(EXPR count "${count} + 1")
    if(line STREQUAL "")
      continue()
    endif()
    set(where "transcripts: line ${count} of ${transcript_table}")
    string(JSON name ERROR_VARIABLE error GET "${line}" name)
    if(error)
      message(FATAL_ERROR "${where}: ${error}")
    endif()
    if(NOT name MATCHES "^[a-z0-9.-]+$" OR name IN_LIST names)
      message(FATAL_ERROR "${where}: the name '${name}' is not new, or not lower-case letters, digits, '.' and '-'")
    endif()
    list(APPEND names "${name}")
    math(EXPR number "${count} - 1")
    set(transcript_line_${number}_name "${name}" PARENT_SCOPE)
    string(JSON reply ERROR_VARIABLE error GET "${line}" reply)
    if(error)
      message(FATAL_ERROR "${where}: ${error}")
    endif()
    set(transcript_${name}_reply "${reply}" PARENT_SCOPE)
    string(JSON roles ERROR_VARIABLE none GET "${line}" roles)
    set(role_list "")
    if(NOT none AND NOT roles STREQUAL "[]")
      string(JSON role_count LENGTH "${roles}")
      math(EXPR role_last "${role_count} - 1")
      foreach(at RANGE ${role_last})
        string(JSON role GET "${roles}" ${at})
        list(APPEND role_list "${role}")
      endforeach()
    endif()
    set(transcript_${name}_roles "${role_list}" PARENT_SCOPE)
    # The rest only when recorded: an empty status says it is not.
    string(JSON status ERROR_VARIABLE none GET "${line}" status)
    if(none)
      set(transcript_${name}_status "" PARENT_SCOPE)
      continue()
    endif()
    string(JSON stderr ERROR_VARIABLE error GET "${line}" stderr)
    string(JSON stdout_type ERROR_VARIABLE error2 TYPE "${line}" stdout)
    if(error OR error2 OR NOT status MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${where}: a recorded case needs a status, stdout and stderr")
    endif()
    set(stdout "")
    set(target "")
    if(stdout_type STREQUAL "NULL")
      string(JSON target ERROR_VARIABLE error GET "${line}" stdout_target)
      if(error)
        message(FATAL_ERROR "${where}: a null stdout needs its stdout_target")
      endif()
    else()
      string(JSON stdout GET "${line}" stdout)
    endif()
    set(transcript_${name}_status "${status}" PARENT_SCOPE)
    set(transcript_${name}_stdout "${stdout}" PARENT_SCOPE)
    set(transcript_${name}_stdout_target "${target}" PARENT_SCOPE)
    set(transcript_${name}_stderr "${stderr}" PARENT_SCOPE)
  endwhile()
  set(transcript_names "${names}" PARENT_SCOPE)
  set(transcript_line_count ${count} PARENT_SCOPE)
endfunction()

# For the readers that find a case by what it is: in `folder`, ROLE.reply,
# ROLE.stdout (the recorded output) and ROLE.stderr of the one case with each
# role. Call after transcript_read_table.
function(transcript_write_roles folder)
  get_filename_component(recorded "${transcript_table}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  set(seen "")
  foreach(name IN LISTS transcript_names)
    foreach(role IN LISTS transcript_${name}_roles)
      if(role IN_LIST seen)
        message(FATAL_ERROR "transcripts: more than one case has the role ${role}")
      endif()
      list(APPEND seen "${role}")
      if(transcript_${name}_stdout STREQUAL "")
        message(FATAL_ERROR "transcripts: ${name} has a role but no recorded output")
      endif()
      configure_file("${recorded}/${transcript_${name}_stdout}" "${folder}/${role}.stdout" COPYONLY)
      file(WRITE "${folder}/${role}.reply" "${transcript_${name}_reply}")
      file(WRITE "${folder}/${role}.stderr" "${transcript_${name}_stderr}")
    endforeach()
  endforeach()
endfunction()

# The case whose roles include ROLE, in out_var; fails when none has it.
# Call after transcript_read_table.
function(transcript_with_role role out_var)
  foreach(name IN LISTS transcript_names)
    if(role IN_LIST transcript_${name}_roles)
      set(${out_var} "${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "transcripts: no case has the role ${role}")
endfunction()

# The output of case NAME as a terminal shows it, the reply echoed where it
# was typed: after the introduction and the prompt, which are all a run with
# no number writes before its line ends (the no-number case's stdout). Call
# after transcript_read_table.
function(transcript_as_typed name out_var)
  get_filename_component(recorded "${transcript_table}" DIRECTORY)
  transcript_with_role(no-number other)
  file(READ "${recorded}/${transcript_${other}_stdout}" prompted)
  string(REGEX REPLACE "\n+$" "" prompted "${prompted}")
  file(READ "${recorded}/${transcript_${name}_stdout}" output)
  string(LENGTH "${prompted}" length)
  string(SUBSTRING "${output}" 0 ${length} head)
  if(prompted STREQUAL "" OR NOT head STREQUAL prompted)
    message(FATAL_ERROR "transcripts: ${name} does not begin with the no-number case's prompt")
  endif()
  string(SUBSTRING "${output}" ${length} -1 rest)
  set(${out_var} "${prompted}${transcript_${name}_reply}${rest}" PARENT_SCOPE)
endfunction()
