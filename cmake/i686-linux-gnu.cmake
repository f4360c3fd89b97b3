# Cross build for 32-bit x86 (Debian i386), floats on the x87 unit,
# with Debian's g++-i686-linux-gnu; tests run under qemu-i386:
#
#   cmake --preset i386 && cmake --build build-i386 && ctest --test-dir build-i386 --no-tests=error
#
# What every Linux target shares is in cross-linux.cmake; its emulator and
# the rest are in its row of targets.txt.

set(cross_triple i686-linux-gnu)
set(cross_processor i686)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
