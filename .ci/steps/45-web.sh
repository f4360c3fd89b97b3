#!/usr/bin/env bash
# The WebAssembly build and the web page: the WASI build's whole ctest under
# node (unit tests, transcripts, the sweep at a stride, the optimised module
# through every transcript), then the page in headless chromium, hosted on
# 127.0.0.1 and opened from disk: every transcript case typed at the prompt,
# the layout 390 px wide, a second visit with the network off, a screenshot.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

echo "--- installing clang-19 for wasm32-wasi, binaryen, node and chromium"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends cmake make googletest \
  clang-19 lld-19 wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 \
  libclang-rt-19-dev-wasm32 binaryen chromium
# Node's own package may bring npm with it; Debian's npm is only for a node
# without one.
command -v node >/dev/null || apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends nodejs
command -v npm >/dev/null || apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends npm
node --version

echo "--- npm ci (playwright-core only; it downloads no browser)"
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
(cd web && npm ci --no-audit --no-fund)

build=build-web
rm -rf "$build"
echo "--- building for wasm32-wasi into $build"
cmake --preset wasi-test
cmake --build "$build" --parallel 2

echo "--- every test under node"
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel 2
grep -h '^stride' "$build/Testing/Temporary/LastTest.log"
page="$build/web/page"
ls -l "$build/web/quarterwave.wasm" "$page"

echo "--- the page hosted on 127.0.0.1"
node web/test/serve.mjs "$page" >"$build/web/serve.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q '^serving' "$build/web/serve.log" && break
  sleep 0.1
done
url=$(sed -n 's/^serving .* on //p' "$build/web/serve.log")
[ -n "$url" ] || { cat "$build/web/serve.log" >&2; exit 1; }
status=0
node web/test/browser.mjs --url "$url" --screenshot "$PWD/$build/web/finished-run.png" || status=1
kill "$server"
wait "$server" 2>/dev/null || true
trap - EXIT

echo "--- the page opened from disk"
node web/test/browser.mjs --url "file://$PWD/$page/index.html" || status=1

echo "--- web step done in $((SECONDS - started)) s"
exit "$status"
