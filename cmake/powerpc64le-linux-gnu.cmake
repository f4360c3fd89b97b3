# Cross build for little-endian 64-bit POWER (Debian ppc64el),
# with Debian's g++-powerpc64le-linux-gnu; tests run under qemu-ppc64le:
#
#   cmake --preset ppc64el && cmake --build build-ppc64el && ctest --test-dir build-ppc64el --no-tests=error
#
# What every Linux target shares is in cross-linux.cmake; its emulator and
# the rest are in its row of targets.txt.

set(cross_triple powerpc64le-linux-gnu)
set(cross_processor ppc64le)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
