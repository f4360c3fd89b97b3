#!/usr/bin/env bash
# The WebAssembly build and the web page: the WASI build's whole ctest under
# node (unit tests, transcripts, the sweep at a stride, the optimised module
# through every transcript and on a terminal, the runner's own failures and
# its non-blocking and closed streams, the page's WASI layer with the page's
# module); the module's transcripts, terminal and runner under Debian 12's own
# node 18, unpacked beside the machine's node; then the page in chromium,
# firefox-esr and WebKitGTK, one launch each (firefox-esr and WebKit a second
# one with JavaScript off), failing on any violation of the page's own
# policy: every transcript case typed, a page whose program text was changed
# refused, axe-core and the accessibility tree,
# 390 (WebKit: 447) and 1280 px wide with screenshots at the prompt, after a
# report, after a failed run and with JavaScript off (and printed, in chromium), one
# printed A4 page (chromium and firefox-esr), hosted on
# 127.0.0.1 with the page's _headers, the service worker's later
# visits with the server stopped and with the host answering 503 and 500,
# and its update to a changed build.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

echo "--- installing clang-$(cat cmake/llvm-version) for wasm32-wasi, binaryen, librsvg, node,"
echo "    Debian's node 18's libraries and the three browsers"
/usr/bin/python3 tools/packages.py install web
node --version

build=build-web
rm -rf "$build"
# The page's tests and their npm packages in a folder of the build's, not in
# the source's web/.
echo "--- npm ci (puppeteer-core, selenium-webdriver, axe-core; no browser is downloaded)"
browser_test="$(/usr/bin/python3 -B tools/node.py web-tests "$build/web-tests")"
echo "--- building for wasm32-wasi into $build"
cmake --preset wasi-test
cmake --build --preset wasi-test

echo "--- every test under node"
ctest --preset wasi-test
grep -h '^stride' "$build/Testing/Temporary/LastTest.log"
page="$build/web/page"
ls -l "$build/web/quarterwave.wasm" "$page"

echo "--- Debian 12's own node 18: every transcript, a terminal and the runner's checks"
node18="$(/usr/bin/python3 -B tools/node.py node18 "$build/node18")"
"$node18" --version
cmake "-DPROGRAM=$build/web/quarterwave.wasm" "-DEMULATOR=$node18;--no-warnings;$PWD/web/wasi-run.mjs" \
  "-DWORK_DIR=$build/node18/transcripts" -P tests/run_transcripts.cmake
node web/test/wasi-terminal.mjs --module "$build/web/quarterwave.wasm" \
  --cases tests/transcripts/cases.jsonl --node "$node18"
node web/test/wasi-runner.mjs --module "$build/web/quarterwave.wasm" \
  --cases tests/transcripts/cases.jsonl --node "$node18"

echo "--- the page in chromium, firefox-esr and WebKitGTK"
# The same page with other bytes, for the service worker's update.
node web/build-page.mjs "$build/web/quarterwave-page.wasm" changed-build \
  "$build/web/apple-touch-icon.png" "$build/web/page-changed"
xvfb-run -a node "$browser_test" --page "$page" --cases tests/transcripts/cases.jsonl \
  --changed-page "$build/web/page-changed" --screenshots "$PWD/$build/web/screenshots"
ls "$build/web/screenshots"

echo "--- web step done in $((SECONDS - started)) s"
