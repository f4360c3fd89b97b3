#!/usr/bin/env bash
# Builds the libFuzzer targets and runs every seed once and each target for
# a minute from its seeds (the fuzz preset's QUARTERWAVE_FUZZ_SECONDS), side
# by side; any finding (a crash, a sanitizer report, a disagreement, one
# input taking 10 s) fails, printing the end of the log and each finding in
# hex (fuzz/timed_run.py).
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing clang and its sanitizer and fuzzer runtimes"
/usr/bin/python3 tools/packages.py install fuzz

cmake --workflow --preset fuzz
