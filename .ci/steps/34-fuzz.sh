#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a minute from the seed
# corpus; any finding (a crash, a sanitizer report, a disagreement) fails.
# Both at once: `34-fuzz.sh TARGET` is one of them (FUZZ_SECONDS changes the
# minute). New inputs go to a scratch corpus, so the checked-in seeds stay as
# they are. One input taking 10 s counts as a finding, a hang.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-fuzz
seconds="${FUZZ_SECONDS:-60}"

if [ $# -eq 1 ]; then
  work="$build/fuzz-run/$1"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  echo "--- $1 for $seconds s (log in $work/log)"
  if "$build/fuzz/$1" -max_total_time="$seconds" -timeout=10 -dict=fuzz/reply.dict \
      -artifact_prefix="$work/findings/" "$work/corpus" "fuzz/corpus/$1" >"$work/log" 2>&1 </dev/null &&
      [ -z "$(ls -A "$work/findings")" ]; then
    echo "$1: $(grep -E '^Done [0-9]+ runs' "$work/log"), no finding"
    exit 0
  fi
  echo "$1: FINDING; the end of its log:" >&2
  tail -n 40 "$work/log" >&2
  for finding in "$work/findings"/*; do
    [ -e "$finding" ] || continue
    echo "$finding (hex):" >&2
    od -An -tx1 "$finding" | head -n 8 >&2
  done
  exit 1
fi

echo "--- installing clang and its sanitizer and fuzzer runtimes"
/usr/bin/python3 tools/packages.py install fuzz

echo "--- building the fuzz targets into $build"
cmake --preset fuzz
cmake --build --preset fuzz

echo "--- every seed once"
ctest --preset fuzz

printf '%s\n' reply_fuzz run_fuzz | xargs -P 2 -n 1 bash .ci/steps/34-fuzz.sh
