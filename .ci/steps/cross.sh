#!/usr/bin/env bash
# Every Linux target that cmake/targets.txt marks cross, cross-built with
# Debian's g++-<triple> (Debian's build flags, Release) and its whole ctest
# under qemu-user: unit tests, the program as a process, every transcript,
# the sweep and its machine code. The targets' presets are built and tested
# side by side, two cores each (their jobs), each one's output in
# build-cross/ARCH.log and its end shown when it fails. i686 is not one: its
# code is what the x87 step tests natively, and the release's i386 programs
# go through every transcript under qemu-i386.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p build-cross
at_once=$(($(nproc) / 2))
[ "$at_once" -ge 1 ] || at_once=1
/usr/bin/python3 release/table.py arches cross | xargs -P "$at_once" -I ARCH sh -c '
  if { cmake --preset "$1" && cmake --build --preset "$1" && ctest --preset "$1"; } >"build-cross/$1.log" 2>&1; then
    echo "$1: $(grep -h "tests passed" "build-cross/$1.log"); $(grep -h "^stride" "build-$1/Testing/Temporary/LastTest.log")"
  else
    echo "$1: FAILED; the end of build-cross/$1.log:" >&2
    tail -n 60 "build-cross/$1.log" >&2
    exit 1
  fi' sh ARCH
