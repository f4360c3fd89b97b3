# Writes sweep_inputs.h: the lines a sweep's result begins with, naming by
# SHA-256 the core library it checks, the reference it checks it against and
# sweep.cpp itself. Run at build time, once both libraries are built:
#   cmake -DCORE=lib -DREFERENCE=lib -DSWEEP=sweep.cpp -DOUTPUT=header -P sweep_inputs.cmake
set(lines "")
foreach(input CORE REFERENCE SWEEP)
  file(SHA256 "${${input}}" sum)
  get_filename_component(name "${${input}}" NAME)
  string(TOLOWER "${input}" role)
  string(APPEND lines "    \"${role}: sha256 ${sum} (${name})\\n\"\n")
endforeach()
file(WRITE "${OUTPUT}" "// Made by sweep_inputs.cmake from the files it names.\n"
                       "const char sweep_inputs[] =\n${lines};\n")
