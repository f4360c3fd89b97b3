#!/usr/bin/env bash
# The DOS program (QWAVE.COM, built by Debian's g++ with cmake/toolchains/i386-dos.cmake)
# through every transcript in DOSBox, line ends CR LF, standard error and exit
# status included (dos/run.sh and its launcher), then with a closed standard
# input and a closed standard output. Its build fails if its code holds an
# x87 instruction (dos/check-x87.sh). Its float helpers are swept over every
# float on this machine by the sanitizers step (31-sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

# g++ -m16 takes its headers where -m32 does, from g++-N-multilib.
echo "--- installing dosbox and g++'s 32-bit headers"
/usr/bin/python3 tools/packages.py install dos

cmake --workflow --preset dos
