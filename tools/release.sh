#!/usr/bin/env bash
# Builds every release artifact of this checkout's last commit into OUTDIR:
#
#   tools/release.sh OUTDIR
#
# - quarterwave-<version>.tar.gz, the committed source;
# - quarterwave_<version>_<arch>.deb for amd64, arm64, armhf and i386;
# - quarterwave-<version>-windows-x86_64.zip, the .exe with README and LICENSE;
# - quarterwave-<version>-linux-<machine>.tar.gz for x86_64, aarch64, armhf and
#   i686: a static program (static PIE where the C library has one), the man
#   page, README and LICENSE;
# - SHA256SUMS over all of them.
#
# Every program is built from the source tarball itself and run through the
# transcript tests as it was packed (foreign ones under qemu or wine) before
# the sums are written. The same commit gives the same bytes whatever the
# folder, umask, time zone, locale or time of the run: the time that goes into
# the artifacts is SOURCE_DATE_EPOCH, the last commit's time when unset.
#
# Needs cmake, make, g++, git, dpkg-dev, file, zip, the cross compilers and
# qemu-user of the cross builds (cmake/<triple>.cmake), mingw-w64 and wine.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: tools/release.sh OUTDIR (a new or empty folder)" >&2
  exit 2
fi
outdir="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ -e "$outdir" ] && [ -n "$(ls -A "$outdir")" ]; then
  echo "release: $outdir is not empty; give a new or empty folder" >&2
  exit 2
fi
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release: $root has uncommitted changes; a release is made from a commit" >&2
  exit 2
fi

# Nothing of the caller's environment may reach the artifacts.
umask 022
export TZ=UTC LC_ALL=C
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS MAKEFLAGS CMAKE_GENERATOR CMAKE_BUILD_TYPE \
  CMAKE_TOOLCHAIN_FILE GZIP TAR_OPTIONS ZIPOPT
# dpkg-buildflags takes additions and options from DEB_* variables.
for variable in $(compgen -e); do
  case "$variable" in
    DEB_*) unset "$variable" ;;
  esac
done
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH

version="$(sed -n 's/^project(quarterwave VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
if [ -z "$version" ]; then
  echo "release: no version in $root/CMakeLists.txt" >&2
  exit 1
fi
jobs="$(nproc)"

work="$(mktemp -d /tmp/quarterwave-release.XXXXXX)"
wine_ready=0
cleanup() {
  if [ "$wine_ready" -eq 1 ]; then
    wine_prefix_remove
  fi
  rm -rf "$work"
}
trap cleanup EXIT
artifacts="$work/artifacts"
mkdir -p "$artifacts" "$work/check" "$work/stage"

# quietly LOG COMMAND...: the command's output goes to LOG, and its end is
# shown if the command fails.
quietly() {
  local log="$1"
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "release: failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# configure NAME TOOLCHAIN [CMAKE-ARGS...]: a Release build of the released
# source in build-NAME, for the host when TOOLCHAIN is empty.
configure() {
  local name="$1" toolchain="$2"
  shift 2
  local args=(-S "$src" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=Release
              -DQUARTERWAVE_WERROR=ON -DQUARTERWAVE_UNIT_TESTS=OFF)
  if [ -n "$toolchain" ]; then
    args+=("-DCMAKE_TOOLCHAIN_FILE=$src/cmake/$toolchain.cmake")
  fi
  quietly "$work/build-$name.log" cmake "${args[@]}" "$@"
}

# transcripts NAME: the build's transcript tests, run on the program the build
# was configured to check (QUARTERWAVE_TRANSCRIPT_PROGRAM).
transcripts() {
  quietly "$work/transcripts-$1.log" ctest --test-dir "$work/build-$1" -R '^transcript\.' \
    --output-on-failure --no-tests=error --parallel "$jobs"
  echo "    $(grep -E 'tests passed' "$work/transcripts-$1.log")"
}

# pack_tar FOLDER ARCHIVE: FOLDER (in the stage) as a tar.gz with fixed
# owners, modes, times and order, and no name or time in the gzip header.
pack_tar() {
  tar --create --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" \
    --owner=0 --group=0 --numeric-owner --mode=go-w --directory="$work/stage" "$1" |
    gzip -9n >"$2"
}

echo "=== quarterwave $version, SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH, in $work"

# The source: the committed files under one top folder. cmake/source-date-epoch
# gets the commit's time (export-subst), so the tarball builds to the same date.
source_name="quarterwave-$version"
echo "--- $source_name.tar.gz"
git -C "$root" archive --format=tar --prefix="$source_name/" HEAD |
  gzip -9n >"$artifacts/$source_name.tar.gz"
tar -xzf "$artifacts/$source_name.tar.gz" -C "$work"
src="$work/$source_name"

# deb ARCH TOOLCHAIN: the Debian package, built with Debian's flags for ARCH.
deb() {
  local arch="$1" toolchain="$2" name="deb-$1"
  local file="quarterwave_${version}_$arch.deb"
  echo "--- $file"
  local cxxflags ldflags
  cxxflags="$(DEB_HOST_ARCH="$arch" dpkg-buildflags --get CPPFLAGS) $(DEB_HOST_ARCH="$arch" dpkg-buildflags --get CXXFLAGS)"
  ldflags="$(DEB_HOST_ARCH="$arch" dpkg-buildflags --get LDFLAGS)"
  configure "$name" "$toolchain" "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
    "-DQUARTERWAVE_TRANSCRIPT_PROGRAM=$work/check/$name/usr/bin/quarterwave"
  quietly "$work/build-$name.log" cmake --build "$work/build-$name" --parallel "$jobs"
  (cd "$work/build-$name" && quietly "$work/cpack-$name.log" cpack -G DEB)
  if [ ! -f "$work/build-$name/$file" ]; then
    echo "release: cpack wrote no $file:" >&2
    ls "$work/build-$name" >&2
    exit 1
  fi
  if [ "$(dpkg-deb -f "$work/build-$name/$file" Architecture)" != "$arch" ]; then
    echo "release: $file is not for $arch" >&2
    exit 1
  fi
  dpkg-deb -x "$work/build-$name/$file" "$work/check/$name"
  transcripts "$name"
  cp "$work/build-$name/$file" "$artifacts/"
}

# linux MACHINE TOOLCHAIN: the static program with its documents.
linux() {
  local machine="$1" toolchain="$2" name="static-$1"
  local folder="quarterwave-$version-linux-$machine"
  echo "--- $folder.tar.gz"
  configure "$name" "$toolchain" -DQUARTERWAVE_STATIC=ON -DCMAKE_EXE_LINKER_FLAGS=-s \
    "-DQUARTERWAVE_TRANSCRIPT_PROGRAM=$work/check/$name/$folder/quarterwave"
  quietly "$work/build-$name.log" cmake --build "$work/build-$name" --parallel "$jobs" \
    --target quarterwave
  local program="$work/build-$name/quarterwave"
  if readelf -lW "$program" | grep -q 'INTERP' || readelf -dW "$program" | grep -q 'NEEDED'; then
    echo "release: $program is not static" >&2
    exit 1
  fi
  echo "    $(file -b "$program" | grep -oE "static-pie linked|statically linked")"
  mkdir "$work/stage/$folder"
  install -m 755 "$program" "$work/stage/$folder/quarterwave"
  install -m 644 "$work/build-$name/quarterwave.1" "$src/README.md" "$src/LICENSE" \
    "$work/stage/$folder/"
  pack_tar "$folder" "$artifacts/$folder.tar.gz"
  mkdir "$work/check/$name"
  tar -xzf "$artifacts/$folder.tar.gz" -C "$work/check/$name"
  transcripts "$name"
}

# windows: the .exe (stripped at link, which leaves no time stamp) with README
# and LICENSE in CR LF, zipped with fixed times, modes and order.
windows() {
  local name=windows folder="quarterwave-$version-windows-x86_64"
  echo "--- $folder.zip"
  configure "$name" mingw-w64-x86_64 -DCMAKE_EXE_LINKER_FLAGS=-s \
    "-DQUARTERWAVE_TRANSCRIPT_PROGRAM=$work/check/$name/$folder/quarterwave.exe"
  quietly "$work/build-$name.log" cmake --build "$work/build-$name" --parallel "$jobs" \
    --target quarterwave
  mkdir "$work/stage/$folder"
  install -m 755 "$work/build-$name/quarterwave.exe" "$work/stage/$folder/"
  for text in README.md LICENSE; do
    sed 's/$/\r/' "$src/$text" >"$work/stage/$folder/$text"
    chmod 644 "$work/stage/$folder/$text"
  done
  touch -d "@$SOURCE_DATE_EPOCH" "$work/stage/$folder"/*
  (cd "$work/stage" && quietly "$work/zip.log" zip -X -9 -D "$artifacts/$folder.zip" \
    "$folder/LICENSE" "$folder/README.md" "$folder/quarterwave.exe")
  mkdir "$work/check/$name"
  (cd "$work/check/$name" && cmake -E tar xf "$artifacts/$folder.zip")
  if [ "$wine_ready" -eq 0 ]; then
    # shellcheck source=tools/wine-prefix.sh
    source "$src/tools/wine-prefix.sh" >/dev/null
    wine_ready=1
  fi
  transcripts "$name"
}

deb amd64 ""
deb arm64 aarch64-linux-gnu
deb armhf arm-linux-gnueabihf
deb i386 i686-linux-gnu
linux x86_64 ""
linux aarch64 aarch64-linux-gnu
linux armhf arm-linux-gnueabihf
linux i686 i686-linux-gnu
windows

# web: the WASI module and the web page, built and checked by
# tools/release-web.sh (under node, and in headless chromium from disk).
web() {
  echo "--- quarterwave-$version-wasm32-wasi.wasm, quarterwave-$version-web.zip"
  if [ -z "${NODE_MODULES:-}" ] && [ -d "$root/web/node_modules" ]; then
    export NODE_MODULES="$root/web/node_modules"
  fi
  quietly "$work/web.log" bash "$src/tools/release-web.sh" "$src" "$artifacts" "$work/web"
  echo "    $(grep -E '^-- transcripts:' "$work/web.log")"
  echo "    $(grep -E '^browser:' "$work/web.log")"
}
web

echo "--- SHA256SUMS"
(cd "$artifacts" && sha256sum -- * >SHA256SUMS)
mkdir -p "$outdir"
cp "$artifacts"/* "$outdir/"
cat "$outdir/SHA256SUMS"
echo "=== release $version written to $outdir"
