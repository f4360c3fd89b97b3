#!/usr/bin/env bash
# The release's two web artifacts, built from an unpacked source tree:
#
#   tools/release-web.sh SOURCE-TREE OUTDIR WORKDIR
#
# - quarterwave-<version>-wasm32-wasi.wasm: the program for any WASI
#   (preview 1) host, wasm-opt -Oz;
# - quarterwave-<version>-web.zip: the page (the module inside), its manifest,
#   service worker and icon under one folder, zipped with fixed times, modes
#   and order.
#
# check_wasm and check_web_zip in tools/release-lib.sh check them as packed.
# Needs what .ci/steps/45-web.sh installs, and zip.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: tools/release-web.sh SOURCE-TREE OUTDIR WORKDIR" >&2
  exit 2
fi
src="$(cd "$1" && pwd)"
mkdir -p "$2" "$3"
outdir="$(cd "$2" && pwd)"
work="$(cd "$3" && pwd)"

umask 022
export TZ=UTC LC_ALL=C
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS MAKEFLAGS CMAKE_GENERATOR CMAKE_BUILD_TYPE \
  CMAKE_TOOLCHAIN_FILE ZIPOPT

version="$(sed -n 's/^project(quarterwave VERSION \([0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")"
build="$work/build-wasi"
cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/wasm32-wasi.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQUARTERWAVE_WERROR=ON -DBUILD_TESTING=OFF
cmake --build "$build" --parallel 2 --target web
epoch="${SOURCE_DATE_EPOCH:-$(cat "$build/web/source-date-epoch")}"

wasm="$outdir/quarterwave-$version-wasm32-wasi.wasm"
install -m 644 "$build/web/quarterwave.wasm" "$wasm"

folder="quarterwave-$version-web"
rm -rf "${work:?}/stage"
mkdir -p "$work/stage/$folder"
files=(index.html manifest.webmanifest sw.js icon.svg)
for file in "${files[@]}"; do
  install -m 644 "$build/web/page/$file" "$work/stage/$folder/$file"
done
touch -d "@$epoch" "$work/stage/$folder"/*
zip_file="$outdir/$folder.zip"
rm -f "$zip_file"
(cd "$work/stage" && zip -X -9 -D -q "$zip_file" "${files[@]/#/$folder/}")

