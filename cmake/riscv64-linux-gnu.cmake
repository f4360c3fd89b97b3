# Cross build for 64-bit RISC-V (Debian riscv64),
# with Debian's g++-riscv64-linux-gnu; tests run under qemu-riscv64:
#
#   cmake --preset riscv64 && cmake --build build-riscv64 && ctest --test-dir build-riscv64 --no-tests=error
#
# What every Linux target shares is in cross-linux.cmake; its emulator and
# the rest are in its row of targets.txt.

set(cross_triple riscv64-linux-gnu)
set(cross_processor riscv64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
