# The parts of the man page that differ between the systems it is read on:
# the examples, in the commands of a Unix shell or of the Windows Command
# Prompt (cmd.exe), and the exit statuses a Unix program can meet that a
# Windows one cannot (reading a directory, SIGPIPE, SIGXFSZ). In roff, as the
# page (quarterwave.1.in) takes them:
#
#   man_system_texts(unix|windows)   before configure_file of the page
#
# sets QUARTERWAVE_READ_FAILURE, QUARTERWAVE_BROKEN_PIPE, QUARTERWAVE_STARTING
# and QUARTERWAVE_COMMAND (how the interactive example starts the program)
# and QUARTERWAVE_EXAMPLES (the rest).

function(man_system_texts system)
  if(system STREQUAL "unix")
    set(read_failure [=[
The same status is given when reading itself fails, for example when
standard input is a directory or is closed; then standard error gets
.RB \(lq "quarterwave: the reply could not be read:" \(rq
and the system's reason, such as
.RB \(lq "Is a directory" \(rq.
]=])
    set(broken_pipe [=[
When standard output is a pipe whose reader has gone, the program ends by
the SIGPIPE signal, as other Unix tools do (a shell shows status 141); if it
was started with SIGPIPE ignored, the write fails and the status is 3.
Likewise, when standard output is a file that a file\-size limit
.RB ( "ulimit \-f" )
keeps from growing, the program ends by the SIGXFSZ signal (a shell shows
status 153); if it was started with SIGXFSZ ignored, the write fails with
\(lqFile too large\(rq and the status is 3.
]=])
    set(starting [=[
Interactive use: start the program, type the frequency after the prompt
and press Enter.
]=])
    set(command [=[
$ \fBquarterwave\fP
]=])
    set(examples [=[
In a script, give the reply on standard input and pick out the lines
you need:
.PP
.in +4n
.EX
echo 14.2 | quarterwave
height=$(echo 14.2 | quarterwave |
    sed \-n \(aqs/^Height of Vertical in feet \->  //p\(aq)
if ! echo "$mhz" | quarterwave > report.txt; then
    echo "no report for $mhz MHz" >&2
fi
.EE
.in
.PP
The second command sets
.I height
to 16.5; the third keeps the report only when there is one, and says so
when the exit status is not 0.
]=])
  elseif(system STREQUAL "windows")
    set(read_failure [=[
The same status is given when reading itself fails; then standard error
gets
.RB \(lq "quarterwave: the reply could not be read:" \(rq
and the system's reason.
]=])
    set(broken_pipe [=[
When standard output is a pipe whose reader has gone, the write fails and
the status is 3.
]=])
    set(starting [=[
Interactive use: in a Command Prompt, in the folder of
\%quarterwave.exe, start the program, type the frequency after the prompt
and press Enter.
]=])
    set(command [=[
\fBquarterwave.exe\fP
]=])
    set(examples [=[
In a batch file or at the prompt, give the reply on standard input, and
look at the exit status:
.PP
.in +4n
.EX
echo 14.2| quarterwave.exe
quarterwave.exe < freq.txt > report.txt
echo %ERRORLEVEL%
.EE
.in
.PP
The first command writes the report for 14.2 MHz; the second reads the
reply from the file freq.txt and writes the report into report.txt, and
the third shows the second's exit status: 0 when report.txt holds a
report.
In a batch file,
.B "if errorlevel 1"
right after the second command is true for a run that gave no report.
]=])
  else()
    message(FATAL_ERROR "man_system_texts: unix or windows, not '${system}'")
  endif()
  # The page puts each on lines of its own.
  foreach(text IN ITEMS read_failure broken_pipe starting command examples)
    string(REGEX REPLACE "\n$" "" ${text} "${${text}}")
  endforeach()
  set(QUARTERWAVE_READ_FAILURE "${read_failure}" PARENT_SCOPE)
  set(QUARTERWAVE_BROKEN_PIPE "${broken_pipe}" PARENT_SCOPE)
  set(QUARTERWAVE_STARTING "${starting}" PARENT_SCOPE)
  set(QUARTERWAVE_COMMAND "${command}" PARENT_SCOPE)
  set(QUARTERWAVE_EXAMPLES "${examples}" PARENT_SCOPE)
endfunction()
