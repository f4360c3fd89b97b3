#!/usr/bin/env bash
# A 32-bit build whose float arithmetic runs on the x87 unit, which holds
# intermediate results in 80 bits: the recorded transcripts must still match
# byte for byte, the unit tests must pass and the sweep must find no
# mismatch. The preset's tests also check that the program is i386 code and
# that the core's float arithmetic is x87 code with no SSE register, and that
# the check refuses it built for SSE, for soft-float or on the encodings
# alone. Debian has no 32-bit GoogleTest, so the build compiles its own from
# Debian's sources in /usr/src/googletest.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing g++'s 32-bit headers and libraries"
/usr/bin/python3 tools/packages.py install x87

cmake --workflow --preset x87
