# Cross build for 32-bit ARM with hardware floating point (Debian armhf),
# with Debian's g++-arm-linux-gnueabihf; tests run under qemu-arm:
#
#   cmake --preset armhf && cmake --build build-armhf && ctest --test-dir build-armhf --no-tests=error
#
# What every Linux target shares is in cross-linux.cmake; its emulator and
# the rest are in its row of targets.txt.

set(cross_triple arm-linux-gnueabihf)
set(cross_processor armv7l)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
