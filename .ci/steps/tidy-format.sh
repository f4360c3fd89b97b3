#!/usr/bin/env bash
# clang-tidy over src/ with the checked-in .clang-tidy, and clang-format over
# every tracked C and C++ file, wherever it is, with the checked-in
# .clang-format: no finding, no file that formatting would change.
set -euo pipefail
cd "$(dirname "$0")/../.."

# A Debug configuration keeps the asserts, so the analyzer takes the
# invariants they state as given.
echo "--- compile database in build-tidy"
cmake --preset tidy >/dev/null

status=0
echo "--- clang-tidy src/*.cpp"
clang-tidy --version | head -n 2
clang-tidy --quiet -p build-tidy src/*.cpp || status=1

mapfile -t sources < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
echo "--- clang-format --dry-run --Werror over ${#sources[@]} files (clang-format -i applies it)"
clang-format --version
clang-format --dry-run --Werror "${sources[@]}" || status=1
exit "$status"
