#!/usr/bin/env bash
# A 32-bit build whose float arithmetic runs on the x87 unit, which holds
# intermediate results in 80 bits: the recorded transcripts must still match
# byte for byte, the unit tests must pass and the sweep must find no
# mismatch. Debian has no 32-bit GoogleTest, so the build compiles its own
# from Debian's sources in /usr/src/googletest.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing g++'s 32-bit headers and libraries"
/usr/bin/python3 tools/packages.py install x87

build=build-x87
echo "--- building with -m32 -mfpmath=387 into $build"
cmake --preset x87
cmake --build --preset x87

echo "--- the program is 32-bit code"
file -L "$build/quarterwave"
/usr/bin/python3 release/table.py elf "$build/quarterwave" i386

# The core's float arithmetic is in compute_dimensions alone: it compares
# the frequency with zero and halves the half wave twice. Everything else
# works on integers and only moves floats, so no SSE register may appear
# anywhere in the core.
function=_Z18compute_dimensionsf

# x87_float_code OBJECT: whether OBJECT's compute_dimensions does its
# comparison (fucomi, fcomi, fucom, fcom, ftst) and at least two products or
# quotients (the halvings) as x87 instructions; loads and stores alone are
# not enough.
x87_float_code() {
  local listing comparisons halvings
  listing="$(objdump -d --no-show-raw-insn "--disassemble=$function" "$1")" || return 1
  comparisons="$(grep -cE '\s(fu?comi?p{0,2}|ftst|fi?comp?[sl]?)\s' <<<"$listing" || true)"
  halvings="$(grep -cE '\s(fi?mul|fi?divr?)[psl]?\s' <<<"$listing" || true)"
  echo "$1: $function: $comparisons x87 comparisons, $halvings x87 products or quotients"
  [ "$comparisons" -ge 1 ] && [ "$halvings" -ge 2 ]
}

echo "--- the float arithmetic is x87"
core="$build/libquarterwave_core.a"
x87_float_code "$core"
objdump -d --no-show-raw-insn "$core" >"$build/core.asm"
sse="$(grep -cE '%xmm|%ymm' "$build/core.asm" || true)"
echo "lines naming an SSE register in the core: $sse"
[ "$sse" -eq 0 ]

# The same check refuses compute_dimensions done any other way: built for
# SSE, for soft-float, and written on the encodings alone.
echo "--- the check refuses float arithmetic that is not x87"
refused="$build/x87-refused"
rm -rf "$refused"
mkdir -p "$refused"
compile=(g++ -std=c++17 -O2 -m32 -idirafter /usr/include/x86_64-linux-gnu -Isrc -c)
"${compile[@]}" -mfpmath=sse -msse2 src/dimensions.cpp -o "$refused/sse.o"
"${compile[@]}" -msoft-float src/dimensions.cpp -o "$refused/soft-float.o"
"${compile[@]}" -mfpmath=387 tests/x87_integer_fixture.cpp -o "$refused/integer.o"
for object in sse soft-float integer; do
  if x87_float_code "$refused/$object.o"; then
    echo "the x87 check passes compute_dimensions built as $object" >&2
    exit 1
  fi
done

echo "--- every test: the unit tests, the transcripts byte for byte, and the sweep"
ctest --preset x87
