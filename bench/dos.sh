#!/usr/bin/env bash
# The DOS program's size and the conventional memory it needs.
#
#   bench/dos.sh [build-folder]
#
# Prints the size of QWAVE.COM (goal: at most 16 KiB) and what its start-up
# keeps of the memory DOS gives it (the PSP, the image, the BSS and the
# stack, from the link map). Then it runs the program in DOSBox with no more
# than a given number of 16-byte paragraphs free (the launcher takes the
# rest, dos/run.py): the typical case with 64 KB free (the goal), the least
# free memory with which the typical case still passes, found by bisection,
# every transcript with just that much, and with one paragraph less the
# refusal it must give. A measurement, not a timed test: exit status 1 only
# when a goal is missed or a run does not do what it must.
#
# Without a build folder, the program is built in build-dos-bench. Needs
# the packages of tools/packages.py's dos group.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
missing="$(/usr/bin/python3 "$root/tools/packages.py" missing dos | paste -sd ' ')"
if [ -n "$missing" ]; then
  echo "dos: missing: $missing (apt-get install --no-install-recommends $missing)" >&2
  exit 2
fi

goal_size=16384
goal_free_paragraphs=4096  # 64 KB

build="${1:-$root/build-dos-bench}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset dos -B "$build" -DBUILD_TESTING=OFF >/dev/null)
fi
cmake --build "$build" --target quarterwave launch >/dev/null
program="$build/qwave.com"
emulator="$root/dos/run.py;$build/dos/launch.com"
results="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-dos-bench.XXXXXX")"
trap 'rm -rf "$results"' EXIT

# transcripts PARAGRAPHS [ROLE]: the recorded cases (or the one with that
# role in the transcript table) with no more than PARAGRAPHS free for the
# program.
transcripts() {
  local args=("-DPROGRAM=$program" "-DEMULATOR=$emulator" -DLINE_END=CRLF
              "-DWORK_DIR=$results/$1")
  [ -z "${2:-}" ] || args+=("-DROLE=$2")
  QUARTERWAVE_DOS_PARAGRAPHS="$1" cmake "${args[@]}" -P "$root/tests/run_transcripts.cmake" \
    >"$results/$1.log" 2>&1
}

status=0
size="$(stat -c %s "$program")"
kept="$(sed -n 's/^ *0x0*\([0-9a-f]*\) *__program_paragraphs = .*/\1/p' "$build/quarterwave.map")"
kept=$((16#$kept))
echo "QWAVE.COM: $size bytes (goal: at most $goal_size)"
echo "memory the program keeps: $kept paragraphs, $((kept * 16)) bytes (PSP, image, BSS, stack)"
[ "$size" -le "$goal_size" ] || { echo "dos: QWAVE.COM is over its goal" >&2; status=1; }

if transcripts "$goal_free_paragraphs" typical; then
  echo "with $goal_free_paragraphs paragraphs ($((goal_free_paragraphs * 16)) bytes) free: the typical case passes"
else
  echo "dos: the typical case fails with 64 KB free:" >&2
  cat "$results/$goal_free_paragraphs.log" >&2
  status=1
fi

# The least free memory that runs the typical case: it passes at `high`.
low=0
high=$goal_free_paragraphs
while [ $((high - low)) -gt 1 ]; do
  middle=$(((low + high) / 2))
  if transcripts "$middle" typical; then
    high=$middle
  else
    low=$middle
  fi
done
echo "least free memory that runs it: $high paragraphs ($((high * 16)) bytes)"
if transcripts "$high"; then
  echo "with $high paragraphs free: every transcript passes"
else
  echo "dos: with $high paragraphs free not every transcript passes:" >&2
  tail -n 20 "$results/$high.log" >&2
  status=1
fi

# One paragraph less must end in the start-up's refusal, not a crash.
refused="$results/refused"
mkdir -p "$refused"
printf '14.2\n' >"$refused/in"
set +e
QUARTERWAVE_DOS_PARAGRAPHS=$low "$root/dos/run.py" "$build/dos/launch.com" "$program" \
  <"$refused/in" >"$refused/out" 2>"$refused/err"
refusal=$?
set -e
echo "with $low paragraphs free: exit status $refusal, stderr: $(tr -d '\r' <"$refused/err")"
if [ "$refusal" != 8 ] || ! grep -q 'not enough memory' "$refused/err"; then
  echo "dos: with too little memory the program did not refuse as it should" >&2
  status=1
fi
exit $status
