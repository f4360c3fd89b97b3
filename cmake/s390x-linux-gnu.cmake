# Cross build for IBM Z (Debian s390x), big-endian,
# with Debian's g++-s390x-linux-gnu; tests run under qemu-s390x:
#
#   cmake --preset s390x && cmake --build build-s390x && ctest --test-dir build-s390x --no-tests=error
#
# What every Linux target shares is in cross-linux.cmake; its emulator and
# the rest are in its row of targets.txt.

set(cross_triple s390x-linux-gnu)
set(cross_processor s390x)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
