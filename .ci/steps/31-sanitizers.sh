#!/usr/bin/env bash
# The whole build and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with the asserts on (no NDEBUG), so the
# core's preconditions are checked too; the first report of either, or a
# failed assert, ends the test that raised it, so CI fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-sanitizers
echo "--- building with g++ and both sanitizers into $build"
cmake --preset sanitizers
cmake --build --preset sanitizers

echo "--- every test"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1
ctest --preset sanitizers
