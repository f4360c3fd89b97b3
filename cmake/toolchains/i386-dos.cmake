# DOS .COM programs with Debian's own g++: -m16 emits code for real mode with
# 32-bit operations (so a 386 or later), and GNU ld with dos/com.ld makes the
# flat image. The tests run in DOSBox:
#
#   cmake --preset dos && cmake --build --preset dos && ctest --preset dos
#
# g++ -m16 finds its headers where -m32 does: it needs g++-N-multilib, N
# the version in cmake/gcc-version.

# CMake's own DOS platform (made for Open Watcom) sets DOS and the file names;
# dos/CMakeLists.txt names the programs .COM.
set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i386)

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../gcc-version" gcc LIMIT_COUNT 1)
find_program(DOS_CXX NAMES "g++-${gcc}" g++)
if(NOT DOS_CXX)
  message(FATAL_ERROR "g++ was not found: install Debian's g++-${gcc} and g++-${gcc}-multilib")
endif()
set(CMAKE_CXX_COMPILER "${DOS_CXX}")
# No C library and no C++ runtime: no exceptions, RTTI, unwind tables or
# guarded statics. No x87 either, so that a 386SX or 486SX without a
# coprocessor runs the program: g++ calls a helper for each float operation
# instead (dos/float.cpp), and dos/check_x87.py fails the build if an x87
# instruction is left. The x86_64 multiarch folder holds the kernel headers
# that g++-multilib's /usr/include/asm link would otherwise name.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -msoft-float -ffreestanding -fno-exceptions -fno-rtti \
-fno-pic -fno-asynchronous-unwind-tables -fno-threadsafe-statics \
-idirafter /usr/include/x86_64-linux-gnu")
# Small before fast, and never the asserts: they would need a C library to
# report through. (g++'s own defaults for each build type would come after
# anything given as _INIT.)
set(CMAKE_CXX_FLAGS_DEBUG "-Os -g -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-Os -g -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Os -DNDEBUG" CACHE STRING "")
# The compiler check cannot link a DOS program without the start-up.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# dos/run.py starts DOSBox on the program through the launcher the build
# makes (dos/launch.cpp).
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../../dos/run.py;${CMAKE_BINARY_DIR}/dos/launch.com")
