#!/usr/bin/env bash
# The whole build and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with the asserts on (no NDEBUG), so the
# core's preconditions are checked too; the first report of either, or a
# failed assert, ends the test that raised it, so CI fails. The preset's
# tests take the sanitizers' options and sweep the DOS float helpers over
# every float.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset sanitizers
