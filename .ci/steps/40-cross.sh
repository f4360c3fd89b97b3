#!/usr/bin/env bash
# Every Linux target that cmake/targets.txt marks cross, cross-built with
# Debian's g++-<triple> and tested under qemu-user: the whole
# ctest, that is the unit tests, the program as a process, every transcript
# and the sweep, in Release builds with Debian's build flags for the target.
# The packages and static programs are the release's, checked in
# 80-release.sh. Targets are built side by side, two cores each (their
# presets' jobs); `40-cross.sh ARCH` is one target, start to end, in its
# preset's build-ARCH, everything it prints in build-cross/ARCH.log.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=build-cross

if [ $# -eq 1 ]; then
  mkdir -p "$work"
  exec >"$work/$1.log" 2>&1
  set -x
  build="build-$1"
  rm -rf "$build"
  cmake --preset "$1"
  cmake --build --preset "$1"
  readelf -h "$build/quarterwave" | grep -E 'Class|Data|Machine'
  /usr/bin/python3 release/table.py elf "$build/quarterwave" "$1"
  ctest --preset "$1"
  grep -h '^stride' "$build/Testing/Temporary/LastTest.log"
  echo "$1: every test passed in $SECONDS s"
  exit
fi

started=$SECONDS
# The targets whose row in cmake/targets.txt says cross. i686 is not one:
# its code (i686, x87 arithmetic, the same g++ and glibc 2.36) is what
# 32-x87.sh builds and tests in full natively, and the release's i386
# programs go through every transcript under qemu-i386 (80-release.sh).
mapfile -t targets < <(/usr/bin/python3 release/table.py arches cross)
echo "--- installing the cross compilers, qemu-user and GoogleTest's sources"
/usr/bin/python3 tools/packages.py install cross

rm -rf "$work"
mkdir -p "$work"
at_once=$(($(nproc) / 2))
[ "$at_once" -ge 1 ] || at_once=1
echo "--- ${#targets[@]} targets, $at_once at a time on $(nproc) cores; logs in $work/"
printf '%s\n' "${targets[@]}" | xargs -P "$at_once" -n 1 bash .ci/steps/40-cross.sh || true

failed=0
for arch in "${targets[@]}"; do
  if grep -h "^$arch: every test passed" "$work/$arch.log"; then
    grep -h '^stride\|tests passed' "$work/$arch.log" | sed "s/^/$arch: /"
  else
    failed=1
    echo "$arch: FAILED; the end of $work/$arch.log:" >&2
    tail -n 60 "$work/$arch.log" >&2
  fi
done
echo "--- cross step done in $((SECONDS - started)) s"
exit "$failed"
