#!/usr/bin/env bash
# Every Linux target that cmake/targets.txt marks cross, cross-built with
# Debian's g++-<triple> and tested under qemu-user: the whole
# ctest, that is the unit tests, the program as a process, every transcript
# and the sweep, in Release builds with Debian's build flags for the target.
# The packages and static programs are the release's, checked in
# 80-release.sh. Targets are built side by side, two cores each.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

# The targets whose row in cmake/targets.txt says cross. i686 is not one:
# its code (i686, x87 arithmetic, the same g++ and glibc 2.36) is what
# 32-x87.sh builds and tests in full natively, and the release's i386
# programs go through every transcript under qemu-i386 (80-release.sh).
mapfile -t targets < <(/usr/bin/python3 release/table.py arches cross)
echo "--- installing the cross compilers, qemu-user and GoogleTest's sources"
/usr/bin/python3 tools/packages.py install cross

work=build-cross
rm -rf "$work"
mkdir -p "$work"

# One target, start to end, with its presets (Debian's flags, Release), in
# the preset's build-<arch>; everything it prints goes to its log.
check_target() {
  local arch=$1
  local build="build-$arch"
  set -x
  rm -rf "$build"
  cmake --preset "$arch"
  cmake --build --preset "$arch"
  readelf -h "$build/quarterwave" | grep -E 'Class|Data|Machine'
  /usr/bin/python3 release/table.py elf "$build/quarterwave" "$arch"

  ctest --preset "$arch"
  grep -h '^stride' "$build/Testing/Temporary/LastTest.log"
}

# Side by side, two cores each (at least one target at a time).
cores=$(nproc)
at_once=$((cores / 2))
[ "$at_once" -ge 1 ] || at_once=1
echo "--- ${#targets[@]} targets, $at_once at a time on $cores cores; logs in $work/"
pids=()
for arch in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do
    wait -n || true
  done
  (
    begun=$SECONDS
    # Not run as an if's condition, where bash would ignore set -e inside.
    set +e
    (set -e; check_target "$arch") >"$work/$arch.log" 2>&1
    status=$?
    set -e
    if [ "$status" -eq 0 ]; then
      echo "$arch: every test passed in $((SECONDS - begun)) s"
      echo 0 >"$work/$arch.status"
    else
      echo "$arch: FAILED after $((SECONDS - begun)) s; the end of $work/$arch.log:" >&2
      tail -n 60 "$work/$arch.log" >&2
      echo 1 >"$work/$arch.status"
    fi
  ) &
  pids+=($!)
done
wait "${pids[@]}" || true

failed=0
for arch in "${targets[@]}"; do
  grep -h '^stride\|tests passed' "$work/$arch.log" | sed "s/^/$arch: /" || true
  if [ "$(cat "$work/$arch.status" 2>/dev/null)" != 0 ]; then
    failed=1
  fi
done
echo "--- cross step done in $((SECONDS - started)) s"
exit "$failed"
