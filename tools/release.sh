#!/usr/bin/env bash
# Builds every release artifact of this checkout's last commit into OUTDIR,
# each once, then checks the files it wrote:
#
#   tools/release.sh [--sweep-stride N] [--no-check] OUTDIR
#
# - quarterwave-<version>.tar.gz, the committed source;
# - quarterwave_<version>_<arch>.deb for amd64, arm64, armhf and i386;
# - quarterwave-<version>-linux-<machine>.tar.gz for x86_64, aarch64, armhf and
#   i686: a static program (static PIE where the C library has one), the man
#   page, README and LICENSE;
# - quarterwave-<version>-windows-x86_64.zip, the .exe with README and LICENSE;
# - quarterwave-<version>-wasm32-wasi.wasm, the program for a WASI host, and
#   quarterwave-<version>-web.zip, the page with that module inside;
# - quarterwave-<version>-dos.zip, QWAVE.COM with README.TXT and LICENSE.TXT
#   (CR LF), every name 8.3;
# - quarterwave-<version>-proof.txt, the sweep over every float on the x86-64
#   build: what was checked, on which commit and toolchain, and how to repeat
#   it (--sweep-stride N checks every Nth pattern only, and the file says so);
# - SHA256SUMS over all of them.
#
# Every program is built from the source tarball itself. The checks
# (tools/release-lib.sh, which CI runs on a release too) unpack each artifact
# and run its program through every transcript, foreign ones under qemu, wine
# or node, and the page in headless chromium; --no-check leaves them out. The same commit gives the same bytes
# whatever the folder, umask, time zone, locale or time of the run: the time
# that goes into the artifacts is SOURCE_DATE_EPOCH, the last commit's time
# when unset.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=tools/release-lib.sh
source "$root/tools/release-lib.sh"

usage() {
  echo "usage: tools/release.sh [--sweep-stride N] [--no-check] OUTDIR (a new or empty folder)" >&2
  exit 2
}
sweep_stride=1
check=1
outdir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sweep-stride)
      if [ $# -lt 2 ] || [[ ! "$2" =~ ^[1-9][0-9]*$ ]]; then
        usage
      fi
      sweep_stride="$2"
      shift 2
      ;;
    --no-check) check=0; shift ;;
    -*) usage ;;
    *) [ -z "$outdir" ] || usage; outdir="$1"; shift ;;
  esac
done
[ -n "$outdir" ] || usage

missing="$(release_missing | paste -sd ' ')"
if [ -n "$missing" ]; then
  echo "release: missing: $missing" >&2
  echo "release: install them with: apt-get install --no-install-recommends $missing" >&2
  exit 2
fi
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

version="$(release_version "$root")"
commit="$(git -C "$root" rev-parse HEAD)"
jobs="$(nproc)"
started=$SECONDS

work="$(mktemp -d /tmp/quarterwave-release.XXXXXX)"
trap 'rm -rf "$work"' EXIT
artifacts="$work/artifacts"
mkdir -p "$artifacts" "$work/stage"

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

# build NAME TOOLCHAIN TARGET [CMAKE-ARGS...]: TARGET of a Release build of
# the released source in build-NAME, with cmake/TOOLCHAIN.cmake unless empty.
build() {
  local name="$1" toolchain="$2" target="$3"
  shift 3
  local args=(-S "$src" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=Release
              -DQUARTERWAVE_WERROR=ON -DBUILD_TESTING=OFF)
  if [ -n "$toolchain" ]; then
    args+=("-DCMAKE_TOOLCHAIN_FILE=$src/cmake/$toolchain.cmake")
  fi
  quietly "$work/build-$name.log" cmake "${args[@]}" "$@"
  quietly "$work/build-$name.log" cmake --build "$work/build-$name" --parallel "$jobs" \
    --target "$target"
}

# pack_tar FOLDER ARCHIVE: FOLDER (in the stage) as a tar.gz with fixed
# owners, modes, times and order, and no name or time in the gzip header.
pack_tar() {
  tar --create --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" \
    --owner=0 --group=0 --numeric-owner --mode=go-w --directory="$work/stage" "$1" |
    gzip -9n >"$2"
}

# The source: the committed files under one top folder. cmake/source-date-epoch
# gets the commit's time (export-subst), so the tarball builds to the same date.
source_tarball() {
  local name="quarterwave-$version"
  echo "--- $name.tar.gz"
  git -C "$root" archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$artifacts/$name.tar.gz"
  tar -xzf "$artifacts/$name.tar.gz" -C "$work"
  src="$work/$name"
}

# deb ARCH: the Debian package, built with Debian's flags for ARCH.
deb() {
  local arch="$1" file="quarterwave_${version}_$1.deb"
  echo "--- $file"
  debian_buildflags "$arch"
  build "deb-$arch" "$(arch_toolchain "$arch")" all "-DCMAKE_CXX_FLAGS=$deb_cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$deb_ldflags"
  (cd "$work/build-deb-$arch" && quietly "$work/cpack-$arch.log" cpack -G DEB)
  if [ ! -f "$work/build-deb-$arch/$file" ]; then
    echo "release: cpack wrote no $file:" >&2
    ls "$work/build-deb-$arch" >&2
    exit 1
  fi
  cp "$work/build-deb-$arch/$file" "$artifacts/"
}

# linux ARCH: the static program with its documents.
linux() {
  local arch="$1" folder
  folder="quarterwave-$version-linux-$(static_machine "$arch")"
  echo "--- $folder.tar.gz"
  build "static-$arch" "$(arch_toolchain "$arch")" quarterwave -DQUARTERWAVE_STATIC=ON -DCMAKE_EXE_LINKER_FLAGS=-s
  mkdir "$work/stage/$folder"
  install -m 755 "$work/build-static-$arch/quarterwave" "$work/stage/$folder/quarterwave"
  install -m 644 "$work/build-static-$arch/quarterwave.1" "$src/README.md" "$src/LICENSE" \
    "$work/stage/$folder/"
  pack_tar "$folder" "$artifacts/$folder.tar.gz"
}

# pack_zip FOLDER FILE...: FOLDER (in the stage) as FOLDER.zip in the
# artifacts, holding the FILEs in that order, with fixed times and modes.
pack_zip() {
  local folder="$1"
  shift
  touch -d "@$SOURCE_DATE_EPOCH" "$work/stage/$folder"/*
  (cd "$work/stage" && quietly "$work/zip-$folder.log" zip -X -9 -D "$artifacts/$folder.zip" \
    "${@/#/$folder/}")
}

# windows: the .exe (stripped at link, which leaves no time stamp) with README
# and LICENSE in CR LF.
windows() {
  local folder="quarterwave-$version-windows-x86_64"
  echo "--- $folder.zip"
  build windows mingw-w64-x86_64 quarterwave -DCMAKE_EXE_LINKER_FLAGS=-s
  mkdir "$work/stage/$folder"
  install -m 755 "$work/build-windows/quarterwave.exe" "$work/stage/$folder/"
  for text in README.md LICENSE; do
    sed 's/$/\r/' "$src/$text" >"$work/stage/$folder/$text"
    chmod 644 "$work/stage/$folder/$text"
  done
  pack_zip "$folder" LICENSE README.md quarterwave.exe
}

# web: quarterwave-<version>-wasm32-wasi.wasm, the program for any WASI
# (preview 1) host, and quarterwave-<version>-web.zip, the page with that
# module inside, its manifest, service worker and icons, from one WASI build.
web() {
  local folder="quarterwave-$version-web"
  echo "--- quarterwave-$version-wasm32-wasi.wasm, $folder.zip"
  build wasi wasm32-wasi web
  install -m 644 "$work/build-wasi/web/quarterwave.wasm" \
    "$artifacts/quarterwave-$version-wasm32-wasi.wasm"
  mkdir "$work/stage/$folder"
  # Every file the page's build wrote: web/build-page.mjs names them.
  local files=() file
  for file in "$work/build-wasi/web/page"/*; do
    files+=("$(basename "$file")")
    install -m 644 "$file" "$work/stage/$folder/"
  done
  pack_zip "$folder" "${files[@]}"
}

# dos: quarterwave-<version>-dos.zip, every name 8.3 for DOS: the folder
# QWAVE holding QWAVE.COM, README.TXT and LICENSE.TXT, the texts in CR LF.
dos() {
  local file="quarterwave-$version-dos.zip" folder=QWAVE
  echo "--- $file"
  build dos i386-dos quarterwave
  mkdir "$work/stage/$folder"
  install -m 644 "$work/build-dos/qwave.com" "$work/stage/$folder/QWAVE.COM"
  sed 's/$/\r/' "$src/dos/readme.txt" >"$work/stage/$folder/README.TXT"
  sed 's/$/\r/' "$src/LICENSE" >"$work/stage/$folder/LICENSE.TXT"
  chmod 644 "$work/stage/$folder"/*.TXT
  pack_zip "$folder" QWAVE.COM README.TXT LICENSE.TXT
  mv "$artifacts/$folder.zip" "$artifacts/$file"
}

# proof: the sweep, on the x86-64 build of the source tarball, at
# --sweep-stride (1: every pattern). The file says what was run on which
# commit and toolchain, never where or how fast, so it repeats bit for bit.
proof() {
  local file="quarterwave-$version-proof.txt"
  echo "--- $file (stride $sweep_stride)"
  local configure=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DQUARTERWAVE_UNIT_TESTS=OFF)
  quietly "$work/build-proof.log" cmake -S "$src" -B "$work/build-proof" "${configure[@]}"
  quietly "$work/build-proof.log" cmake --build "$work/build-proof" --parallel "$jobs" --target sweep
  local begun=$SECONDS
  quietly "$work/sweep.log" "$work/build-proof/tools/sweep" --stride "$sweep_stride"
  # The sweep's last line: "stride S, T threads: N patterns checked, RESULT".
  local last stride patterns result
  last="$(tail -n 1 "$work/sweep.log")"
  echo "    $last, in $((SECONDS - begun)) s"
  stride="$(sed -n 's/^stride \([0-9]*\),.*/\1/p' <<<"$last")"
  patterns="$(sed -n 's/.* \([0-9][0-9]*\) patterns checked.*/\1/p' <<<"$last")"
  result="$(sed -n 's/.* patterns checked, \(.*\)$/\1/p' <<<"$last")"
  if [ "$stride" != "$sweep_stride" ] || [ -z "$patterns" ] || [ "$result" != "no mismatch" ]; then
    echo "release: the sweep's last line is not a passing sweep at stride $sweep_stride: $last" >&2
    exit 1
  fi
  local cxx
  cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$work/build-proof/CMakeCache.txt")"
  {
    if [ "$stride" = 1 ]; then
      echo "quarterwave $version: every float read as the frequency checked, no mismatch"
    else
      echo "NOT THE WHOLE PROOF: quarterwave $version, one float pattern in $stride checked (stride $stride), no mismatch"
    fi
    echo
    echo "commit: $commit"
    echo "compiler: $("$(readlink -f "$cxx")" --version | head -n 1)"
    echo "C library: $(getconf GNU_LIBC_VERSION), Debian libc6 $(dpkg-query -W -f '${Version}' "libc6:$(dpkg --print-architecture)")"
    echo "machine: $(uname -m)"
    echo "checked: $patterns patterns of the 4278190082 that are not NaNs"
    echo "stride: $stride"
    echo "result: $result"
    echo
    echo "Each pattern, read as the frequency, goes through the program's reader,"
    echo "its arithmetic and its writer, and is compared with a reference worked"
    echo "out another way (CONTRIBUTING.md, \"Proof over every float\")."
    echo "To repeat it, from this release's source tarball:"
    echo
    echo "  tar -xzf quarterwave-$version.tar.gz && cd quarterwave-$version &&"
    echo "  cmake -S . -B build ${configure[*]} &&"
    echo "  cmake --build build --target sweep && build/tools/sweep --stride $stride"
  } >"$artifacts/$file"
}

echo "=== quarterwave $version, commit $commit, SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH, in $work"
source_tarball
deb amd64
deb arm64
deb armhf
deb i386
linux amd64
linux arm64
linux armhf
linux i386
windows
web
dos
proof

echo "--- SHA256SUMS"
(cd "$artifacts" && sha256sum -- * >SHA256SUMS)
if [ "$check" = 1 ]; then
  echo "--- checking every artifact"
  check_release "$artifacts"
fi
mkdir -p "$outdir"
cp "$artifacts"/* "$outdir/"
cat "$outdir/SHA256SUMS"
echo "=== release $version written to $outdir in $((SECONDS - started)) s"
