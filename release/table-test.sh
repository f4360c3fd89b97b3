#!/usr/bin/env bash
# The README's account of the release against release/artifacts.txt: every
# file of the table is listed_files in the README, its table of releases has a row
# for each file a user runs, those rows name no other file, and a row for
# one file an architecture lists the release's architectures (or machines),
# in the order of cmake/targets.txt.
#
#   release/table-test.sh [README]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
readme="${1:-$root/README.md}"
# shellcheck source=release/release-lib.sh
source "$root/release/release-lib.sh"
targets_load

status=0
problem() {
  echo "release table: $*" >&2
  status=1
}

# The README's table of releases: the first cell of each row after the head.
mapfile -t cells < <(sed -n '/^## Releases/,/^## /p' "$readme" | grep '^| `' | cut -d '|' -f 2)
[ "${#cells[@]}" -gt 0 ] || problem "$readme has no table of releases"
listed_files=()
while read -r _ file _; do
  pattern="${file//@version@/<version>}"
  pattern="${pattern//@arch@/<arch>}"
  pattern="${pattern//@machine@/<machine>}"
  listed_files+=("$pattern")
  grep -qF "\`$pattern\`" "$readme" || problem "$readme does not name $pattern"
  row=""
  for cell in "${cells[@]}"; do
    [[ "$cell" != " \`$pattern\`"* ]] || row="$cell"
  done
  case "$file" in
    *-proof.txt | *-buildinfo.txt) continue ;;
  esac
  [ -n "$row" ] || { problem "the table of releases in $readme has no row for $pattern"; continue; }
  case "$file" in
    *@arch@*) wanted="$(printf '%s, ' "${release_arches[@]}")" ;;
    *@machine@*) wanted="$(for arch in "${release_arches[@]}"; do printf '%s, ' "${target_machine[$arch]}"; done)" ;;
    *) continue ;;
  esac
  wanted="${wanted%, }"
  [ "$row" = " \`$pattern\`: $wanted " ] || problem "the row of $pattern lists '${row#*: }', not the release's $wanted"
done < <(release_rows)
# A signed release's own files have rows too, though no row of the table
# (a folder's cell ends in a slash).
mapfile -t -O "${#listed_files[@]}" listed_files < <(signing_files)
for cell in "${cells[@]}"; do
  pattern="${cell#*\`}"
  pattern="${pattern%%\`*}"
  pattern="${pattern%/}"
  printf '%s\n' "${listed_files[@]}" | grep -qxF "$pattern" || problem "the table of releases names $pattern, which is no file of release/artifacts.txt"
done
[ "$status" = 0 ] && echo "release table: the README names every file of release/artifacts.txt as it does"
exit "$status"
