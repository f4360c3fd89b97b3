#!/usr/bin/env bash
# clang-tidy over src/ with the checked-in .clang-tidy, and clang-format over
# every tracked C and C++ file, wherever it is, with the checked-in
# .clang-format: no finding, no file that formatting would change.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing clang, clang-tidy and clang-format"
/usr/bin/python3 tools/packages.py install tidy

# A Debug configuration keeps the asserts, so the analyzer takes the
# invariants they state as given.
build=build-tidy
echo "--- compile database in $build"
cmake --preset tidy >/dev/null

status=0
clang-tidy --version | head -n 2
for source in src/*.cpp; do
  echo "--- clang-tidy $source"
  clang-tidy --quiet -p "$build" "$source" || status=1
done

echo "--- clang-format --dry-run --Werror"
clang-format --version
mapfile -t sources < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
echo "${#sources[@]} files"
unformatted=()
for source in "${sources[@]}"; do
  if ! clang-format --dry-run --Werror "$source" 2>/dev/null; then
    unformatted+=("$source")
  fi
done
if [ "${#unformatted[@]}" -ne 0 ]; then
  echo "clang-format would change these files (clang-format -i to apply):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  status=1
fi
exit "$status"
