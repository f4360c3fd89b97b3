#!/usr/bin/env bash
# The DOS program (QWAVE.COM, built by Debian's g++ with cmake/toolchains/i386-dos.cmake)
# through every transcript in DOSBox, line ends CR LF, standard error and exit
# status included (dos/run.sh and its launcher). Its build fails if its code
# holds an x87 instruction (dos/check-x87.sh); its float helpers are checked
# on this machine over every float the program gives them.
set -euo pipefail
cd "$(dirname "$0")/../.."

# g++ -m16 takes its headers where -m32 does, from g++-N-multilib.
echo "--- installing dosbox and g++'s 32-bit headers"
/usr/bin/python3 tools/packages.py install dos

build=build-dos
echo "--- building the DOS program into $build"
cmake --preset dos
cmake --build --preset dos
ls -l "$build/qwave.com"

echo "--- the float helpers against this machine's floats, for every float"
host=build-dos-host
cmake --preset native -B "$host" -DQUARTERWAVE_UNIT_TESTS=OFF >/dev/null
cmake --build "$host" --parallel 4 --target dos_float_sweep
begun=$SECONDS
"$host/tests/dos_float_sweep"
echo "the whole sweep of the float helpers: $((SECONDS - begun)) s on $(nproc) cores"

echo "--- every transcript in DOSBox"
ctest --preset dos

# No transcript has a stream that fails for DOS's own reasons: a closed
# handle gives DOS error 6, which the program must name.
echo "--- a closed standard input, then a closed standard output"
launcher="$build/dos/launch.com"
program="$build/qwave.com"
# expect_failure NAME STATUS WANTED-STATUS WANTED-STDERR
expect_failure() {
  local got
  got="$(tr -d '\r' <"$build/$1.err")"
  echo "$1: exit status $2, stderr: $got"
  if [ "$2" != "$3" ] || [ "$got" != "$4" ]; then
    echo "$1: expected exit status $3 and stderr: $4" >&2
    exit 1
  fi
}
status=0
dos/run.sh "$launcher" "$program" <&- >/dev/null 2>"$build/closed-input.err" || status=$?
expect_failure closed-input "$status" 2 "quarterwave: the reply could not be read: Invalid handle"
status=0
echo 14.2 | dos/run.sh "$launcher" "$program" >&- 2>"$build/closed-output.err" || status=$?
expect_failure closed-output "$status" 3 "quarterwave: the report could not be written: Invalid handle"
