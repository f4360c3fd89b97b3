# Cross build for 64-bit ARM (Debian arm64, 64-bit Raspberry Pi OS),
# with Debian's g++-aarch64-linux-gnu; tests run under qemu-aarch64:
#
#   cmake --preset arm64 && cmake --build build-arm64 && ctest --test-dir build-arm64 --no-tests=error
#
# What every Linux target shares is in cross-linux.cmake; its emulator and
# the rest are in its row of targets.txt.

set(cross_triple aarch64-linux-gnu)
set(cross_processor aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
