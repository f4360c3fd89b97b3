# Cross build for 64-bit Windows with Debian's mingw-w64, tested under wine:
#
#   cmake --preset windows && cmake --build --preset windows && ctest --preset windows
#
# The program starts no thread, so the win32 threads variant is used: its C++
# runtime needs no libwinpthread. Everything from MinGW is linked statically,
# so quarterwave.exe runs on its own, with only the DLLs Windows itself has.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)

find_program(MINGW_CXX NAMES ${mingw_prefix}-g++-win32)
find_program(MINGW_CC NAMES ${mingw_prefix}-gcc-win32)
find_program(MINGW_RC NAMES ${mingw_prefix}-windres)
if(NOT MINGW_CXX OR NOT MINGW_CC)
  message(FATAL_ERROR
    "${mingw_prefix}-g++-win32 was not found: install Debian's g++-mingw-w64-x86-64-win32")
endif()
set(CMAKE_CXX_COMPILER "${MINGW_CXX}")
set(CMAKE_C_COMPILER "${MINGW_CC}")
if(MINGW_RC)
  set(CMAKE_RC_COMPILER "${MINGW_RC}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine package puts the launcher on PATH as wine; wine64 is what some
# other systems call it.
find_program(WINE_PROGRAM NAMES wine wine64 wine-stable)
if(NOT WINE_PROGRAM)
  message(FATAL_ERROR "wine was not found: install Debian's wine and wine64 to run the Windows build")
endif()
# The tests run wine in the build's own prefix, which the fixture wine.start
# makes and wine.stop removes (tests/CMakeLists.txt); tools/wine.py names its
# environment (WINEDEBUG=-all keeps wine's notes off the program's stderr,
# which the transcripts compare byte for byte) and says why every program of
# it shares one server and one TMPDIR.
set(WINE_FOLDER "${CMAKE_BINARY_DIR}/wine")
execute_process(COMMAND /usr/bin/python3 -B "${CMAKE_CURRENT_LIST_DIR}/../../tools/wine.py" emulator "${WINE_FOLDER}"
                OUTPUT_VARIABLE CMAKE_CROSSCOMPILING_EMULATOR OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
