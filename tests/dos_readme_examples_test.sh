#!/usr/bin/env bash
# README.TXT's examples that keep the report in a file, run as written by
# DOSBox's own shell (which has no pipes): the last file they write must be
# the recorded report for 14.2, the frequency they give, in CR LF.
#
#   tests/dos_readme_examples_test.sh README QWAVE.COM EXPECTED-REPORT
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 README QWAVE.COM EXPECTED-REPORT" >&2
  exit 2
fi
readme=$1
program=$2
expected=$3

# The indented example lines that write a .TXT file, in order.
mapfile -t examples < <(sed -n 's/^    \([^ ].*> *[A-Z0-9_]*\.TXT\)$/\1/p' "$readme")
if [ "${#examples[@]}" -eq 0 ]; then
  echo "$readme has no example that writes a file" >&2
  exit 1
fi
report="${examples[-1]##*>}"
report="${report// /}"

work="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-readme.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$program" "$work/c/QWAVE.COM"
commands=()
for example in "${examples[@]}"; do
  echo "example: $example"
  commands+=(-c "$example")
done
# DOSBox keeps its settings under HOME: a private one.
HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
  dosbox -c "mount c \"$work/c\"" -c "c:" "${commands[@]}" -c exit >"$work/dosbox.log" 2>&1 ||
  { cat "$work/dosbox.log" >&2; exit 1; }
if ! sed 's/$/\r/' "$expected" | cmp -s - "$work/c/$report"; then
  echo "$report is not the report of $expected in CR LF; it holds:" >&2
  head -c 400 "$work/c/$report" >&2 || true
  exit 1
fi
echo "$report: the report, in CR LF"
