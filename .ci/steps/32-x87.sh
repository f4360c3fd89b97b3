#!/usr/bin/env bash
# A 32-bit build whose float arithmetic runs on the x87 unit, which holds
# intermediate results in 80 bits: the recorded transcripts must still match
# byte for byte, the unit tests must pass and the sweep must find no
# mismatch. Debian has no 32-bit GoogleTest, so the build compiles its own
# from Debian's sources in /usr/src/googletest.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/packages.sh
source tools/targets.sh

echo "--- installing g++'s 32-bit headers and libraries"
install_packages x87

build=build-x87
echo "--- building with -m32 -mfpmath=387 into $build"
cmake --preset x87
cmake --build --preset x87

echo "--- the program is 32-bit code"
file -L "$build/quarterwave"
check_elf_machine "$build/quarterwave" i386

# The core's float code is in two functions: compute_dimensions compares the
# frequency with zero and halves the lengths, run_dialogue widens each to
# double for writing; everything else works on integers. Each of the two must
# do that on the x87 unit, and no SSE register may appear anywhere in the core.
echo "--- the float arithmetic is x87"
core="$build/libquarterwave_core.a"
for function in _Z18compute_dimensionsf _Z12run_dialogueR6streamS0_S0_; do
  x87="$(objdump -d --no-show-raw-insn "--disassemble=$function" "$core" |
    grep -cE '\s(fld|fst|fstp|fmul|fdiv|fucom|fcom)[a-z]*\s' || true)"
  echo "$function: $x87 x87 instructions"
  [ "$x87" -gt 0 ]
done
objdump -d --no-show-raw-insn "$core" >"$build/core.asm"
sse="$(grep -cE '%xmm|%ymm' "$build/core.asm" || true)"
echo "lines naming an SSE register in the core: $sse"
[ "$sse" -eq 0 ]

echo "--- every test: the unit tests, the transcripts byte for byte, and the sweep"
ctest --preset x87
