# Cross build for IBM Z (Debian s390x), big-endian,
# with Debian's g++-s390x-linux-gnu; tests run under qemu-s390x:
#
#   cmake -S . -B build-s390x-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
#   cmake --build build-s390x-linux-gnu && ctest --test-dir build-s390x-linux-gnu
#
# What every Linux target shares is in cross-linux.cmake.

set(cross_triple s390x-linux-gnu)
set(cross_processor s390x)
set(cross_qemu qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
