#!/usr/bin/env bash
# Every Linux target that has a toolchain file in cmake/, cross-built with
# Debian's g++-<triple> and tested under qemu-user: the whole ctest, that is
# the unit tests, the program as a process, every transcript and the sweep.
# For arm64, armhf and i386 also the .deb from the same build: its name,
# architecture and Depends, lintian, and the installed program through every
# transcript under qemu. Targets are built side by side, two cores each.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

# triple, qemu-user program, ELF machine as readelf names it, Debian
# architecture of its package (- for none).
targets=(
  "aarch64-linux-gnu     qemu-aarch64 AArch64     arm64"
  "arm-linux-gnueabihf   qemu-arm     ARM         armhf"
  "i686-linux-gnu        qemu-i386    80386       i386"
  "s390x-linux-gnu       qemu-s390x   S/390       -"
  "powerpc64le-linux-gnu qemu-ppc64le PowerPC64   -"
  "riscv64-linux-gnu     qemu-riscv64 RISC-V      -"
)

compilers=()
for target in "${targets[@]}"; do
  read -r triple _ <<<"$target"
  compilers+=("g++-$triple")
done
echo "--- installing the cross compilers, qemu-user, GoogleTest's sources and the packaging tools"
export DEBIAN_FRONTEND=noninteractive
# Another apt-get may hold the dpkg lock for a while: wait for it.
apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends cmake make googletest \
  qemu-user binutils file dpkg-dev lintian "${compilers[@]}"

work=build-cross
rm -rf "$work"
mkdir -p "$work"

# One target, start to end; everything it prints goes to its log.
check_target() {
  local triple=$1 qemu=$2 machine=$3 arch=$4
  local build="$work/$triple" root="/usr/$triple"
  local emulator="$(command -v "$qemu");-L;$root;-E;LD_LIBRARY_PATH=$root/lib"
  local deb_arch
  deb_arch=$(dpkg-architecture -t "$triple" -qDEB_HOST_ARCH 2>/dev/null)
  flags() { DEB_HOST_ARCH=$deb_arch dpkg-buildflags --get "$1"; }
  set -x
  # A Release build with Debian's build flags for the target: the tests run
  # on the very program that is packaged.
  CXXFLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" LDFLAGS="$(flags LDFLAGS)" \
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/$triple.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DQUARTERWAVE_WERROR=ON
  cmake --build "$build" --parallel 2
  readelf -h "$build/quarterwave" | grep -E 'Class|Data|Machine'
  readelf -h "$build/quarterwave" | grep -q "Machine:.*$machine"

  ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel 2 --timeout 300
  grep -h '^stride' "$build/Testing/Temporary/LastTest.log"

  [ "$arch" != - ] || return 0
  (cd "$build" && cpack -G DEB)
  local deb
  deb=$(ls "$build"/quarterwave_*.deb)
  local expected="quarterwave_$(dpkg-deb -f "$deb" Version)_$arch.deb"
  [ "$(basename "$deb")" = "$expected" ]
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ]
  dpkg-deb --info "$deb"
  # Depends comes from dpkg-shlibdeps over the cross root: every library the
  # program needs must be the target's C library (with its loader, which
  # holds the stack guard on arm64 and armhf), and Depends must name it.
  objdump -p "$build/quarterwave" | sed -n 's/^ *NEEDED *//p' >"$build/needed"
  cat "$build/needed"
  if grep -vE '^(libc\.so\.6|ld-linux-[a-z0-9_-]+\.so\.[0-9]+)$' "$build/needed"; then
    echo "the program needs more than the C library" >&2
    return 1
  fi
  dpkg-deb -f "$deb" Depends | grep -E "^libc6(:$arch)? \(>= [0-9][0-9.]*\)$"
  lintian --fail-on error --display-info "$deb"

  # Installed by dpkg into a scratch root of its own; the target's C library
  # is not there (it is in the cross root, where qemu looks), so its
  # dependency is reported and overridden.
  local install="$build/installed"
  mkdir -p "$install/var/lib/dpkg/info" "$install/var/lib/dpkg/updates"
  touch "$install/var/lib/dpkg/status" "$install/var/lib/dpkg/available"
  dpkg --root="$install" --force-architecture --force-depends --force-not-root \
    --log=/dev/null -i "$deb"
  local program="$install/usr/bin/quarterwave"
  file "$program" | grep ', stripped'
  cmake "-DPROGRAM=$program" "-DEMULATOR=$emulator" "-DWORK_DIR=$build/installed-transcripts" \
    -P tests/run_transcripts.cmake
}

# Side by side, two cores each (at least one target at a time).
cores=$(nproc)
at_once=$((cores / 2))
[ "$at_once" -ge 1 ] || at_once=1
echo "--- ${#targets[@]} targets, $at_once at a time on $cores cores; logs in $work/"
pids=()
for target in "${targets[@]}"; do
  read -r triple qemu machine arch <<<"$target"
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do
    wait -n || true
  done
  (
    begun=$SECONDS
    # Not run as an if's condition, where bash would ignore set -e inside.
    set +e
    (set -e; check_target "$triple" "$qemu" "$machine" "$arch") >"$work/$triple.log" 2>&1
    status=$?
    set -e
    if [ "$status" -eq 0 ]; then
      echo "$triple: every test passed$([ "$arch" = - ] || echo ", package $arch checked") in $((SECONDS - begun)) s"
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
