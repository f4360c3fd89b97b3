#!/usr/bin/env bash
# The DOS program (QWAVE.COM, built by Debian's g++ with cmake/i386-dos.cmake)
# through every transcript in DOSBox, line ends CR LF, standard error and exit
# status included (dos/run.sh and its launcher).
set -euo pipefail
cd "$(dirname "$0")/../.."

# g++ -m16 takes its headers where -m32 does, from g++-12-multilib (see
# 32-x87.sh for why not g++-multilib).
echo "--- installing dosbox and g++-12-multilib"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends dosbox g++-12-multilib

build=build-dos
echo "--- building the DOS program into $build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/i386-dos.cmake -DQUARTERWAVE_WERROR=ON
cmake --build "$build" --parallel 4
ls -l "$build/qwave.com"

echo "--- every transcript in DOSBox"
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel 4
