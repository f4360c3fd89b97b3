# For the tests that build histories of their own in a scratch repository:
#
#   include(scratch_git.cmake)
#   git_in(DIR ARG...)      git in DIR with no configuration but the test's;
#                           its output in `git_output`
#   commit(DAY MESSAGE)     everything in `repository` committed at midday of
#                           DAY; its short id in `short`

function(git_in dir)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
                          "${GIT_EXECUTABLE}" -c user.name=Tester -c user.email=tester@example.org
                          -c protocol.file.allow=always ${ARGN}
                  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ${ARGN} in ${dir}: ${errors}")
  endif()
  set(git_output "${output}" PARENT_SCOPE)
endfunction()

function(commit day message)
  set(ENV{GIT_AUTHOR_DATE} "${day}T12:00:00+0000")
  set(ENV{GIT_COMMITTER_DATE} "${day}T12:00:00+0000")
  git_in("${repository}" add -A)
  git_in("${repository}" commit -q -m "${message}")
  git_in("${repository}" rev-parse --short=7 HEAD)
  set(short "${git_output}" PARENT_SCOPE)
endfunction()
