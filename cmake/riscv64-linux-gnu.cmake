# Cross build for 64-bit RISC-V (Debian riscv64),
# with Debian's g++-riscv64-linux-gnu; tests run under qemu-riscv64:
#
#   cmake -S . -B build-riscv64-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/riscv64-linux-gnu.cmake
#   cmake --build build-riscv64-linux-gnu && ctest --test-dir build-riscv64-linux-gnu
#
# What every Linux target shares is in cross-linux.cmake.

set(cross_triple riscv64-linux-gnu)
set(cross_processor riscv64)
set(cross_qemu qemu-riscv64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake")
