# Cross build for 64-bit ARM (Debian arm64, 64-bit Raspberry Pi OS),
# with Debian's g++-aarch64-linux-gnu; tests run under qemu-aarch64:
#
#   cmake -S . -B build-aarch64-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake --build build-aarch64-linux-gnu && ctest --test-dir build-aarch64-linux-gnu
#
# What every Linux target shares is in cross-linux.cmake.

set(cross_triple aarch64-linux-gnu)
set(cross_processor aarch64)
set(cross_qemu qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
