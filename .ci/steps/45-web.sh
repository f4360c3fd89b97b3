#!/usr/bin/env bash
# The WebAssembly build and the web page: the WASI build's whole ctest under
# node (unit tests, transcripts, the sweep at a stride, the optimised module
# through every transcript and on a terminal, the runner's own failures and
# its non-blocking and closed streams, the page's WASI layer with the page's
# module); the module's transcripts, terminal and runner under Debian 12's own
# node 18, which a test fixture unpacks into the build (tools/node.py); then
# the page in chromium, firefox-esr and WebKitGTK, one test from a copy of
# web/ with its npm packages, its screenshots kept in build-web/web/screenshots
# (web/CMakeLists.txt; web/test/browser.mjs says what it checks).
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing clang-$(cat cmake/llvm-version) for wasm32-wasi, binaryen, librsvg, node,"
echo "    Debian's node 18's libraries, xvfb and the three browsers"
/usr/bin/python3 tools/packages.py install web

cmake --workflow --preset wasi-test
