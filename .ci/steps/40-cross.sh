#!/usr/bin/env bash
# Every Linux target but i686 that has a toolchain file in cmake/,
# cross-built with Debian's g++-<triple> and tested under qemu-user: the whole
# ctest, that is the unit tests, the program as a process, every transcript
# and the sweep, in Release builds with Debian's build flags for the target.
# The packages and static programs are the release's, checked in
# 80-release.sh. Targets are built side by side, two cores each.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

# shellcheck source=tools/release-lib.sh
source tools/release-lib.sh

# triple, ELF machine as readelf names it. i686 is not here: its code (i686,
# x87 arithmetic, the same g++ 12 and glibc 2.36) is what 32-x87.sh builds
# and tests in full natively, and the release's i386 programs go through
# every transcript under qemu-i386 (80-release.sh).
targets=(
  "aarch64-linux-gnu     AArch64"
  "arm-linux-gnueabihf   ARM"
  "s390x-linux-gnu       S/390"
  "powerpc64le-linux-gnu PowerPC64"
  "riscv64-linux-gnu     RISC-V"
)

compilers=()
for target in "${targets[@]}"; do
  read -r triple _ <<<"$target"
  compilers+=("g++-$triple")
done
echo "--- installing the cross compilers, qemu-user and GoogleTest's sources"
export DEBIAN_FRONTEND=noninteractive
# Another apt-get may hold the dpkg lock for a while: wait for it.
apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends cmake make googletest \
  qemu-user binutils dpkg-dev "${compilers[@]}"

work=build-cross
rm -rf "$work"
mkdir -p "$work"

# One target, start to end; everything it prints goes to its log.
check_target() {
  local triple=$1 machine=$2
  local build="$work/$triple"
  debian_buildflags "$(dpkg-architecture -t "$triple" -qDEB_HOST_ARCH 2>/dev/null)"
  set -x
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/$triple.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUARTERWAVE_WERROR=ON \
    "-DCMAKE_CXX_FLAGS=$deb_cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$deb_ldflags"
  cmake --build "$build" --parallel 2
  readelf -h "$build/quarterwave" | grep -E 'Class|Data|Machine'
  readelf -h "$build/quarterwave" | grep -q "Machine:.*$machine"

  ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel 2 --timeout 300
  grep -h '^stride' "$build/Testing/Temporary/LastTest.log"
}

# Side by side, two cores each (at least one target at a time).
cores=$(nproc)
at_once=$((cores / 2))
[ "$at_once" -ge 1 ] || at_once=1
echo "--- ${#targets[@]} targets, $at_once at a time on $cores cores; logs in $work/"
pids=()
for target in "${targets[@]}"; do
  read -r triple machine <<<"$target"
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do
    wait -n || true
  done
  (
    begun=$SECONDS
    # Not run as an if's condition, where bash would ignore set -e inside.
    set +e
    (set -e; check_target "$triple" "$machine") >"$work/$triple.log" 2>&1
    status=$?
    set -e
    if [ "$status" -eq 0 ]; then
      echo "$triple: every test passed in $((SECONDS - begun)) s"
      echo 0 >"$work/$triple.status"
    else
      echo "$triple: FAILED after $((SECONDS - begun)) s; the end of $work/$triple.log:" >&2
      tail -n 60 "$work/$triple.log" >&2
      echo 1 >"$work/$triple.status"
    fi
  ) &
  pids+=($!)
done
wait "${pids[@]}" || true

failed=0
for target in "${targets[@]}"; do
  read -r triple _ <<<"$target"
  grep -h '^stride\|tests passed' "$work/$triple.log" | sed "s/^/$triple: /" || true
  if [ "$(cat "$work/$triple.status" 2>/dev/null)" != 0 ]; then
    failed=1
  fi
done
echo "--- cross step done in $((SECONDS - started)) s"
exit "$failed"
