# Cross build for 32-bit ARM with hardware floating point (Debian armhf),
# with Debian's g++-arm-linux-gnueabihf; tests run under qemu-arm:
#
#   cmake -S . -B build-arm-linux-gnueabihf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
#   cmake --build build-arm-linux-gnueabihf && ctest --test-dir build-arm-linux-gnueabihf
#
# What every Linux target shares is in cross-linux.cmake.

set(cross_triple arm-linux-gnueabihf)
set(cross_processor armv7l)
set(cross_qemu qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
