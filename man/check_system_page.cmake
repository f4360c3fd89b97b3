# One system's man page (man/system_texts.cmake): check_page.cmake's checks,
# then the page rendered as the release renders quarterwave.txt, which must
# give no warning, show the commands a user of that system types and none
# of the other system's.
#
#   cmake -DMAN_PAGE=build/man-windows/quarterwave.1 -DVERSION=1.2.0 -DSYSTEM=windows \
#     -P man/check_system_page.cmake

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/check_page.cmake")

# Regular expressions: what the page must show, and what it must not have,
# rendered or in its source.
if(SYSTEM STREQUAL "windows")
  set(shows "\n *echo 14\\.2\\| quarterwave\\.exe\n" "\n *quarterwave\\.exe < freq\\.txt > report\\.txt\n"
            "\n *echo %ERRORLEVEL%\n" "write +fails[ \n]+and +the +status +is +3")
  # A shell prompt, a shell's substitution and variables, Unix's pipe tools,
  # a signal, and the program named as a Unix one at a pipe.
  set(never "(^|\n) *\\$ " "\\$\\(" "\\$[a-z]" "(^|[^a-z])(sed|head|grep|awk)[ \n]" "SIGPIPE" "141"
            "[Ss]ignal" "Unix" "Is a directory" "\\| *quarterwave([^.]|$)" ">&2")
elseif(SYSTEM STREQUAL "unix")
  set(shows "\n *\\$ quarterwave\n" "\n *echo 14\\.2 \\| quarterwave\n" "SIGPIPE" "status[ \n]+141")
  set(never "quarterwave\\.exe" "%ERRORLEVEL%" "errorlevel" "Command Prompt")
else()
  message(FATAL_ERROR "check_system_page: give -DSYSTEM=unix or -DSYSTEM=windows")
endif()

set(ENV{GROFF_NO_SGR} 1)
execute_process(COMMAND "${GROFF}" -man -Tascii -P-c -P-b -P-u -rcR=1 -rLL=78n -rLT=78n "${MAN_PAGE}"
                RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff -Tascii ${MAN_PAGE}: status ${status}\n${errors}")
endif()
file(READ "${MAN_PAGE}" source)

foreach(form IN LISTS shows)
  if(NOT text MATCHES "${form}")
    message(FATAL_ERROR "${MAN_PAGE} as text does not show '${form}':\n${text}")
  endif()
endforeach()
foreach(form IN LISTS never)
  foreach(seen IN ITEMS text source)
    if(${seen} MATCHES "${form}")
      message(FATAL_ERROR "${MAN_PAGE}, a ${SYSTEM} page, has '${CMAKE_MATCH_0}' in its ${seen}")
    endif()
  endforeach()
endforeach()
message(STATUS "${MAN_PAGE}: rendered without a warning, in ${SYSTEM} terms")
