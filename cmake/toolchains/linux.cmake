# Cross builds for the Linux targets of cmake/targets.txt, with Debian's
# g++-<triple>; a preset per Debian architecture names its target:
#
#   cmake --preset arm64 && cmake --build --preset arm64 && ctest --preset arm64
#
# The preset sets QUARTERWAVE_TARGET_TRIPLE (aarch64-linux-gnu) and
# QUARTERWAVE_TARGET_PROCESSOR (CMAKE_SYSTEM_PROCESSOR, uname -m). The
# compilers' C library and C++ runtime live under /usr/<triple>. The
# target's programs run under the qemu-user program of its row in
# targets.txt, so plain ctest runs every test of a cross build. GoogleTest
# for the target is built from Debian's sources with the rest
# (cmake/googletest.cmake).

if(NOT QUARTERWAVE_TARGET_TRIPLE OR NOT QUARTERWAVE_TARGET_PROCESSOR)
  message(FATAL_ERROR "linux.cmake: give QUARTERWAVE_TARGET_TRIPLE and QUARTERWAVE_TARGET_PROCESSOR")
endif()
# CMake's checks configure projects of their own with this file: hand them
# the target too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUARTERWAVE_TARGET_TRIPLE QUARTERWAVE_TARGET_PROCESSOR)
set(cross_triple "${QUARTERWAVE_TARGET_TRIPLE}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR "${QUARTERWAVE_TARGET_PROCESSOR}")
# The packaging rules name the Debian architecture from it.
set(QUARTERWAVE_CROSS_TRIPLE "${cross_triple}")

find_program(CROSS_CXX NAMES ${cross_triple}-g++)
find_program(CROSS_CC NAMES ${cross_triple}-gcc)
if(NOT CROSS_CXX OR NOT CROSS_CC)
  message(FATAL_ERROR "${cross_triple}-g++ was not found: install Debian's g++-${cross_triple}")
endif()
set(CMAKE_CXX_COMPILER "${CROSS_CXX}")
set(CMAKE_C_COMPILER "${CROSS_CC}")

set(cross_root "/usr/${cross_triple}")
set(CMAKE_FIND_ROOT_PATH "${cross_root}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

include("${CMAKE_CURRENT_LIST_DIR}/../targets.cmake")
quarterwave_target(triple "${cross_triple}")
if(target_arch STREQUAL "" OR target_emulator STREQUAL "-")
  message(FATAL_ERROR "cmake/targets.txt has no emulated target ${cross_triple}")
endif()
find_program(CROSS_QEMU NAMES ${target_emulator})
if(NOT CROSS_QEMU)
  message(FATAL_ERROR "${target_emulator} was not found: install Debian's qemu-user")
endif()
# -L alone is not enough: the target's loader still reads the host's
# /etc/ld.so.cache, and where that lists a library of the same kind (the
# i386 C library of g++-multilib in /lib32) it loads the host's copy beside
# the cross loader, and fork and pthread_create then hang. The library path
# makes the loader look in the cross root first.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CROSS_QEMU};-L;${cross_root};-E;LD_LIBRARY_PATH=${cross_root}/lib")
