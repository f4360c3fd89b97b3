#!/usr/bin/env bash
# Start-up cost of quarterwave next to the least such a run can cost.
#
#   bench/startup.sh [--static] [build-folder]
#
# Counts the instructions from exec to exit of a run of the typical case
# (the recorded case with the role typical, its report to /dev/null) with
# callgrind, for quarterwave and for bench/floor.c, a C program linked
# against the same shared C library that writes that case's introduction and
# prompt with one write(), reads the reply once and writes the rest with one
# more, as quarterwave delivers a report that goes to no terminal. Prints
# both counts, their ratio and both peak resident sizes. Instruction counts
# do not vary from run to run, so the ratio can guard: exit status 1 when it
# is above the guard it prints.
#
# Without a build folder, quarterwave is built in build-startup as a user
# would build it. --static measures the static program of the release
# (QUARTERWAVE_STATIC, built in build-startup-static without a folder) against
# the same dynamic floor. Needs the packages of tools/packages.py's startup
# group (valgrind, GNU time, cc, cmake).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

guard_ratio=1.5
goal_ratio=1.25
goal_memory_kib=1024

missing="$(/usr/bin/python3 "$root/tools/packages.py" missing startup | paste -sd ' ')"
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

work="$(mktemp -d -t quarterwave-startup.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The recorded cases by role, written out by the transcript table's reader:
# the typical case's reply and report, and the no-number case's output,
# which is the introduction and the prompt followed by line ends alone.
cat >"$work/roles.cmake" <<'EOF'
cmake_minimum_required(VERSION 3.21)
include("${ROOT}/tests/transcript_table.cmake")
transcript_read_table()
transcript_write_roles("${OUT}")
EOF
cmake -DROOT="$root" -DOUT="$work/roles" -P "$work/roles.cmake"
reply="$work/roles/typical.reply"
report="$work/roles/typical.stdout"
prompted="$(cat "$work/roles/no-number.stdout")"
introduction_size="$(printf '%s' "$prompted" | wc -c)"
if [ "$introduction_size" -eq 0 ] ||
   ! head -c "$introduction_size" "$report" | cmp -s - <(printf '%s' "$prompted"); then
  echo "startup: the typical report does not begin with the no-number case's prompt" >&2
  exit 2
fi

# The floor's texts, the typical report cut after the prompt, as C arrays.
c_bytes() {
  od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/ \([0-9a-f][0-9a-f]\)/0x\1,/g'
}
head -c "$introduction_size" "$report" >"$work/introduction"
tail -c +"$((introduction_size + 1))" "$report" >"$work/rest"
{
  echo "static const char introduction[] = {$(c_bytes "$work/introduction")};"
  echo "static const char rest[] = {$(c_bytes "$work/rest")};"
} >"$work/floor_report.h"
floor="$work/floor"
cc -O2 -I"$work" -o "$floor" "$root/bench/floor.c"

# The floor is only a floor if it does the same job: same bytes out, and the
# same shared C library loaded the same way.
for subject in "$program" "$floor"; do
  "$subject" <"$reply" >"$work/out" 2>"$work/err"
  if ! cmp -s "$work/out" "$report" || [ -s "$work/err" ]; then
    echo "startup: $subject does not write the typical case's report" >&2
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
