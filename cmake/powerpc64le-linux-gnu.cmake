# Cross build for little-endian 64-bit POWER (Debian ppc64el),
# with Debian's g++-powerpc64le-linux-gnu; tests run under qemu-ppc64le:
#
#   cmake -S . -B build-powerpc64le-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/powerpc64le-linux-gnu.cmake
#   cmake --build build-powerpc64le-linux-gnu && ctest --test-dir build-powerpc64le-linux-gnu
#
# What every Linux target shares is in cross-linux.cmake.

set(cross_triple powerpc64le-linux-gnu)
set(cross_processor ppc64le)
set(cross_qemu qemu-ppc64le)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
