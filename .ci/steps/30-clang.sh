#!/usr/bin/env bash
# The whole build and every test with clang++, which warns about different
# things than g++ and lays out floating-point code in its own way.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing clang"
/usr/bin/python3 tools/packages.py install clang

build=build-clang
echo "--- building with clang++ into $build"
cmake --preset clang
cmake --build --preset clang

echo "--- every test"
ctest --preset clang
