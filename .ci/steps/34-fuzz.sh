#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a minute from the seed
# corpus; any finding (a crash, a sanitizer report, a disagreement) fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing clang and its sanitizer and fuzzer runtimes"
/usr/bin/python3 tools/packages.py install fuzz

build=build-fuzz
echo "--- building the fuzz targets into $build"
cmake --preset fuzz
cmake --build --preset fuzz

echo "--- every seed once"
ctest --preset fuzz

# Both at once: the minute each is spent in parallel (FUZZ_SECONDS changes
# it). New inputs go to a scratch corpus, so the checked-in seeds stay as they
# are. One input taking 10 s counts as a finding, a hang.
seconds="${FUZZ_SECONDS:-60}"
targets=(reply_fuzz run_fuzz)
pids=()
for target in "${targets[@]}"; do
  work="$build/fuzz-run/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  echo "--- $target for $seconds s (log in $work/log)"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -dict=fuzz/reply.dict \
    -artifact_prefix="$work/findings/" "$work/corpus" "fuzz/corpus/$target" \
    >"$work/log" 2>&1 </dev/null &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  work="$build/fuzz-run/$target"
  if wait "${pids[$i]}" && [ -z "$(ls -A "$work/findings")" ]; then
    echo "$target: $(grep -E '^Done [0-9]+ runs' "$work/log"), no finding"
  else
    failed=1
    echo "$target: FINDING; the end of its log:" >&2
    tail -n 40 "$work/log" >&2
    for finding in "$work/findings"/*; do
      [ -e "$finding" ] || continue
      echo "$finding (hex):" >&2
      od -An -tx1 "$finding" | head -n 8 >&2
    done
  fi
done
exit "$failed"
