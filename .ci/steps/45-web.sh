#!/usr/bin/env bash
# The WebAssembly build and the web page: the WASI build's whole ctest under
# node (unit tests, transcripts, the sweep at a stride, the optimised module
# through every transcript and on a terminal, the page's WASI layer with the
# page's module); the module's transcripts and terminal under Debian 12's own
# node 18, unpacked beside the machine's node; then the page in chromium,
# firefox-esr and WebKitGTK, one launch each, failing on any violation of
# the page's own policy: every transcript case typed, axe-core and the
# accessibility tree, 390 (WebKit: 447) and 1280 px wide with screenshots
# after a report and after a failed run (and printed, in chromium), hosted
# on 127.0.0.1 with the headers of web/headers, the service worker's second
# visit with the server stopped and its update to a changed build.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
# shellcheck source=tools/release-lib.sh
source tools/release-lib.sh

echo "--- installing clang-$llvm_version for wasm32-wasi, binaryen, librsvg, node and the three browsers"
# MiniBrowser has no headless mode: it runs under xvfb-run, which needs
# xauth, a recommendation that --no-install-recommends leaves out. The last
# line is the libraries of Debian's node 18, which runs below.
release_install cmake make googletest "${wasi_packages[@]}" "${web_check_packages[@]}" \
  libbrotli1 libc-ares2 libicu72 libnghttp2-14 libssl3 libuv1 zlib1g
node --version

echo "--- npm ci (playwright-core, puppeteer-core, selenium-webdriver, axe-core; no browser is downloaded)"
web_node_modules

build=build-web
rm -rf "$build"
echo "--- building for wasm32-wasi into $build"
cmake --preset wasi-test
cmake --build --preset wasi-test

echo "--- every test under node"
ctest --preset wasi-test
grep -h '^stride' "$build/Testing/Temporary/LastTest.log"
page="$build/web/page"
ls -l "$build/web/quarterwave.wasm" "$page"

echo "--- Debian 12's own node 18: every transcript and a terminal"
# Debian's nodejs would replace this machine's node, so its packages are
# unpacked beside it. Its built-in modules are read from /usr/share/nodejs:
# the unpacked /usr/share is laid over the real one in a mount namespace of
# the run's own.
node18="$PWD/$build/node18"
debian_node="$(apt-cache madison nodejs | awk -F' *[|] *' '$2 ~ /[+]dfsg/ { print $2; exit }')"
libnode="$(apt-cache show "nodejs=$debian_node" | sed -n 's/^Depends:.*\(libnode[0-9]*\) .*/\1/p' | head -n 1)"
if [ -z "$debian_node" ] || [ -z "$libnode" ]; then
  echo "no Debian nodejs in the package lists" >&2
  exit 1
fi
mkdir -p "$node18/debs"
(cd "$node18/debs" && apt-get -o APT::Sandbox::User=root download "nodejs=$debian_node" "$libnode=$debian_node" \
  node-cjs-module-lexer node-acorn node-undici)
for deb in "$node18"/debs/*.deb; do
  dpkg -x "$deb" "$node18/root"
done
cat >"$node18/node" <<SCRIPT
#!/bin/sh
exec unshare --mount sh -c 'mount -t overlay overlay -o "lowerdir=\$0/usr/share:/usr/share" /usr/share &&
  LD_LIBRARY_PATH="\$0/usr/lib/$(gcc -dumpmachine)" exec "\$0/usr/bin/nodejs" "\$@"' "$node18/root" "\$@"
SCRIPT
chmod +x "$node18/node"
"$node18/node" --version
cmake "-DPROGRAM=$build/web/quarterwave.wasm" "-DEMULATOR=$node18/node;--no-warnings;$PWD/web/wasi-run.mjs" \
  "-DWORK_DIR=$build/node18/transcripts" -P tests/run_transcripts.cmake
node web/test/wasi-terminal.mjs --module "$build/web/quarterwave.wasm" \
  --cases tests/transcripts/cases.jsonl --node "$node18/node"

echo "--- the page in chromium, firefox-esr and WebKitGTK"
# The same page with other bytes, for the service worker's update.
node web/build-page.mjs "$build/web/quarterwave-page.wasm" changed-build \
  "$build/web/apple-touch-icon.png" "$build/web/page-changed"
xvfb-run -a node web/test/browser.mjs --page "$page" --cases tests/transcripts/cases.jsonl \
  --changed-page "$build/web/page-changed" --screenshots "$PWD/$build/web/screenshots"
ls "$build/web/screenshots"

echo "--- web step done in $((SECONDS - started)) s"
