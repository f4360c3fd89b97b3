#!/usr/bin/env bash
# The WebAssembly build and the web page: the WASI build's whole ctest under
# node (unit tests, transcripts, the sweep at a stride, the optimised module
# through every transcript, the page's WASI layer with the page's module),
# then the page in chromium, firefox-esr and WebKitGTK, one launch each:
# every transcript case typed, axe-core and the accessibility tree, 390 and
# 1280 px wide with screenshots, hosted on 127.0.0.1 with the service
# worker's second visit with the server stopped and its update to a changed
# build.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

echo "--- installing clang-19 for wasm32-wasi, binaryen, librsvg, node and the three browsers"
export DEBIAN_FRONTEND=noninteractive
# MiniBrowser has no headless mode: it runs under xvfb-run, which needs
# xauth, a recommendation that --no-install-recommends leaves out.
apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends cmake make googletest \
  clang-19 lld-19 wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 \
  libclang-rt-19-dev-wasm32 binaryen librsvg2-bin chromium firefox-esr \
  webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb xauth
# Node's own package may bring npm with it; Debian's npm is only for a node
# without one.
command -v node >/dev/null || apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends nodejs
command -v npm >/dev/null || apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends npm
node --version

echo "--- npm ci (playwright-core, puppeteer-core, selenium-webdriver, axe-core; no browser is downloaded)"
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1
(cd web && npm ci --no-audit --no-fund)

build=build-web
rm -rf "$build"
echo "--- building for wasm32-wasi into $build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DQUARTERWAVE_WERROR=ON
cmake --build "$build" --parallel 2

echo "--- every test under node"
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel 2
grep -h '^stride' "$build/Testing/Temporary/LastTest.log"
page="$build/web/page"
ls -l "$build/web/quarterwave.wasm" "$page"

echo "--- the page in chromium, firefox-esr and WebKitGTK"
# The same page with other bytes, for the service worker's update.
node web/build-page.mjs "$build/web/quarterwave-page.wasm" changed-build \
  "$build/web/apple-touch-icon.png" "$build/web/page-changed"
xvfb-run -a node web/test/browser.mjs --page "$page" --cases "$build/tests/transcripts.json" \
  --changed-page "$build/web/page-changed" --screenshots "$PWD/$build/web/screenshots"
ls "$build/web/screenshots"

echo "--- web step done in $((SECONDS - started)) s"
