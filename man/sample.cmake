# The man page's sample run, made from the recorded transcript of the typical
# case as a terminal shows it, so the page cannot show another report than
# the program's:
#
#   man_sample(QUARTERWAVE_SAMPLE)   before configure_file of the page
#
# In roff: tabs expanded to 8 columns (a man page's tab stops are others),
# each minus as \-, a backslash as \e, an empty line or a leading control
# character guarded by \&.

include("${CMAKE_CURRENT_LIST_DIR}/../tests/transcript_table.cmake")

function(man_sample out_var)
  transcript_read_table()
  transcript_with_role(typical typical)
  transcript_as_typed("${typical}" text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${transcript_table}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/transcripts/${transcript_${typical}_stdout}")
  # A character at a time, not as a list: a line may hold ";" or "[".
  set(roff "")
  set(line "")
  string(ASCII 9 tab)
  string(LENGTH "${text}" length)
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${text}" ${at} 1 char)
    math(EXPR at "${at} + 1")
    if(char STREQUAL tab)
      string(LENGTH "${line}" column)
      math(EXPR pad "8 - ${column} % 8")
      string(REPEAT " " ${pad} spaces)
      string(APPEND line "${spaces}")
    elseif(NOT char STREQUAL "\n")
      string(APPEND line "${char}")
    endif()
    if(char STREQUAL "\n" OR at EQUAL length)
      string(REPLACE "\\" "\\e" line "${line}")
      string(REPLACE "-" "\\-" line "${line}")
      if(line STREQUAL "" OR line MATCHES "^[.']")
        set(line "\\&${line}")
      endif()
      if(NOT roff STREQUAL "")
        string(APPEND roff "\n")
      endif()
      string(APPEND roff "${line}")
      set(line "")
    endif()
  endwhile()
  set(${out_var} "${roff}" PARENT_SCOPE)
endfunction()
