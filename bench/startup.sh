#!/usr/bin/env bash
# Start-up cost of quarterwave next to the least such a run can cost.
#
#   bench/startup.sh [--static] [build-folder]
#
# Counts the instructions from exec to exit of a typical run (reply 14.2,
# report to /dev/null) with callgrind, for quarterwave and for bench/floor.c, a
# C program linked against the same shared C library that reads the reply once
# and writes the same report with one write(). Prints both counts, their ratio
# and both peak resident sizes. Instruction counts do not vary from run to run,
# so the ratio can guard: exit status 1 when it is above 1.5.
#
# Without a build folder, quarterwave is built in build-startup as a user
# would build it. --static measures the static program of the release
# (QUARTERWAVE_STATIC, built in build-startup-static without a folder) against
# the same dynamic floor. Needs the packages of tools/packages.sh's startup
# group (valgrind, GNU time, cc, cmake).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=tools/packages.sh
source "$root/tools/packages.sh"

guard_ratio=1.5
goal_ratio=1.25
goal_memory_kib=1024

missing="$(packages_missing startup | paste -sd ' ')"
if [ -n "$missing" ]; then
  echo "startup: missing: $missing (apt-get install --no-install-recommends $missing)" >&2
  exit 2
fi

static=OFF
preset=program
if [ "${1:-}" = "--static" ]; then
  static=ON
  preset=static-amd64
  shift
fi
if [ "$static" = ON ]; then
  build="${1:-$root/build-startup-static}"
else
  build="${1:-$root/build-startup}"
fi
if [ $# -eq 0 ]; then
  (cd "$root" && cmake --preset "$preset" -B "$build" >/dev/null)
  cmake --build "$build" --target quarterwave --parallel 4 >/dev/null
fi
program="$build/quarterwave"
if [ ! -x "$program" ]; then
  echo "startup: no program at $program" >&2
  exit 2
fi

work="$(mktemp -d /tmp/quarterwave-startup.XXXXXX)"
trap 'rm -rf "$work"' EXIT
floor="$work/floor"
cc -O2 -o "$floor" "$root/bench/floor.c"

# The typical case of the recorded transcripts.
reply="$work/reply"
printf '14.2\n' >"$reply"
report="$root/tests/transcripts/typical-14.2.out"

# The floor is only a floor if it does the same job: same bytes out, and the
# same shared C library loaded the same way.
for subject in "$program" "$floor"; do
  "$subject" <"$reply" >"$work/out" 2>"$work/err"
  if ! cmp -s "$work/out" "$report" || [ -s "$work/err" ]; then
    echo "startup: $subject does not write the report for 14.2" >&2
    exit 2
  fi
done
# The floor always loads the shared C library; quarterwave does too, unless it
# is the static program, which must load nothing.
if ! readelf -d "$floor" | grep -q 'NEEDED.*\[libc\.so'; then
  echo "startup: $floor is not linked against the shared C library" >&2
  exit 2
fi
if [ "$static" = ON ] && readelf -lW "$program" | grep -q INTERP; then
  echo "startup: $program is not static" >&2
  exit 2
fi
if [ "$static" = OFF ] && ! readelf -d "$program" | grep -q 'NEEDED.*\[libc\.so'; then
  echo "startup: $program is not linked against the shared C library" >&2
  exit 2
fi

# A fixed, small environment: the loader reads every variable at start-up.
instructions() {
  env -i PATH=/usr/bin:/bin valgrind --tool=callgrind \
    --callgrind-out-file="$work/callgrind.out" "$1" <"$reply" >/dev/null 2>"$work/valgrind.log"
  sed -n 's/^summary: //p' "$work/callgrind.out"
}

# Peak resident size in KiB, the median of five runs: unlike the instruction
# count it moves from run to run.
peak_memory() {
  local sizes=()
  for _ in 1 2 3 4 5; do
    sizes+=("$(env -i PATH=/usr/bin:/bin /usr/bin/time -f %M "$1" <"$reply" 2>&1 >/dev/null)")
  done
  printf '%s\n' "${sizes[@]}" | sort -n | sed -n 3p
}

program_ir="$(instructions "$program")"
floor_ir="$(instructions "$floor")"
program_kib="$(peak_memory "$program")"
floor_kib="$(peak_memory "$floor")"

echo "shared libraries of quarterwave: $(readelf -d "$program" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
printf 'instructions  quarterwave %10d   floor %10d\n' "$program_ir" "$floor_ir"
printf 'peak resident quarterwave %7d KiB   floor %7d KiB   difference %d KiB\n' \
  "$program_kib" "$floor_kib" "$((program_kib - floor_kib))"
ratio="$(awk -v a="$program_ir" -v b="$floor_ir" 'BEGIN { printf "%.3f", a / b }')"
echo "ratio $ratio (goal at most $goal_ratio, guard $guard_ratio)"

if awk -v r="$ratio" -v g="$goal_ratio" 'BEGIN { exit !(r <= g) }' &&
   [ $((program_kib - floor_kib)) -le "$goal_memory_kib" ]; then
  echo "goal met: ratio at most $goal_ratio and peak memory within $goal_memory_kib KiB of the floor"
else
  echo "goal missed: ratio above $goal_ratio or peak memory more than $goal_memory_kib KiB above the floor"
fi
if awk -v r="$ratio" -v g="$guard_ratio" 'BEGIN { exit !(r > g) }'; then
  echo "startup: ratio $ratio is above $guard_ratio" >&2
  exit 1
fi
