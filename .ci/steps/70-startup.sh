#!/usr/bin/env bash
# Start-up cost guard: instructions from exec to exit of a typical run, next to
# the floor of a plain C program that writes the same report (bench/startup.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing valgrind, GNU time and a C compiler"
/usr/bin/python3 tools/packages.py install startup

echo "--- building quarterwave into build-startup and measuring its start-up"
bash bench/startup.sh

echo "--- the release's static program, against the same floor"
bash bench/startup.sh --static
