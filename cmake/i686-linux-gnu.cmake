# Cross build for 32-bit x86 (Debian i386), floats on the x87 unit,
# with Debian's g++-i686-linux-gnu; tests run under qemu-i386:
#
#   cmake -S . -B build-i686-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
#   cmake --build build-i686-linux-gnu && ctest --test-dir build-i686-linux-gnu
#
# What every Linux target shares is in cross-linux.cmake.

set(cross_triple i686-linux-gnu)
set(cross_processor i686)
set(cross_qemu qemu-i386)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
