#!/usr/bin/env bash
# Builds every release artifact of this checkout's last commit (or of this
# unpacked source tarball) into OUTDIR, each once, then checks the files it
# wrote:
#
#   release/release.sh [--sweep-stride N] [--no-check] [--signing-key FINGERPRINT] OUTDIR
#
# - quarterwave-<version>.tar.gz, the committed source;
# - quarterwave_<version>_<arch>.deb for each release architecture of
#   cmake/targets.txt (amd64, arm64, armhf and i386);
# - quarterwave-<version>-linux-<machine>.tar.gz for each of them (x86_64,
#   aarch64, armhf and i686): a static program (static PIE where the C
#   library has one), the man page, README and LICENSE;
# - quarterwave-<version>-windows-x86_64.zip, the .exe with README and LICENSE;
# - quarterwave-<version>-wasi.zip, the program for a WASI host with its
#   runner for node, and quarterwave-<version>-web.zip, the page with that
#   module inside;
# - quarterwave-<version>-dos.zip, QWAVE.COM with README.TXT and LICENSE.TXT
#   (CR LF), every name 8.3;
# - quarterwave-<version>-proof.txt, the sweep over every float on the code
#   of the x86-64 static program: what was checked, on which commit, artifact
#   and toolchain, and how to repeat it (--sweep-stride N checks every Nth
#   pattern only, and the file says so);
# - quarterwave-<version>-buildinfo.txt, the Debian packages (and versions)
#   whose files made the bytes;
# - SHA256SUMS over all of them;
# - with --signing-key, SHA256SUMS.asc and the apt repository apt/, signed by
#   that key of the caller's GnuPG (release/signing.sh), outside SHA256SUMS.
#
# Every program is built from the source as it goes into the tarball, each
# with its preset in CMakePresets.json. It runs the same in a clone (its last
# commit) and in an unpacked source tarball (whose commit, tree, time and
# commit object are in cmake/source-*, checked against each other), on an amd64 Debian
# host, in an environment of its own (below). The checks
# (release/release-lib.sh, which CI runs on a release too) unpack each artifact
# and run its program through every transcript, foreign ones under qemu, wine
# or node, and the page in headless chromium; --no-check leaves them out.
# The same commit gives the same bytes whatever the folder, umask, time zone,
# locale, environment or time of the run: the only time that goes into the
# artifacts is SOURCE_DATE_EPOCH, the commit's time.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=release/release-lib.sh
source "$root/release/release-lib.sh"
targets_load

usage() {
  echo "usage: release/release.sh [--sweep-stride N] [--no-check] [--signing-key FINGERPRINT] OUTDIR (a new or empty folder)" >&2
  exit 2
}
# The script runs twice: as called, where it makes its work folder, and
# again (--inside WORK) in an environment of its own.
work=""
if [ "${1:-}" = --inside ]; then
  work="$2"
  shift 2
fi
arguments=("$@")
sweep_stride=1
check=1
signing_key=""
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
    --signing-key) [ $# -ge 2 ] || usage; signing_key="$2"; shift 2 ;;
    -*) usage ;;
    *) [ -z "$outdir" ] || usage; outdir="$1"; shift ;;
  esac
done
[ -n "$outdir" ] || usage

# Every build is native amd64 code or cross-built from amd64 (the packages
# and static programs of the other architectures, the .exe, the module).
host="$(dpkg --print-architecture 2>/dev/null || uname -m)"
if [ "$host" != amd64 ]; then
  echo "release: a release is built on an amd64 Debian host only; this one is $host" >&2
  exit 2
fi

# Nothing of the caller's environment may reach the artifacts: every step
# runs with these variables and no other (SOURCE_DATE_EPOCH comes from the
# source, below). HOME and XDG_CONFIG_HOME are empty folders of the release's
# own, so no user configuration (dpkg's, git's, npm's) is read, and TMPDIR is
# inside the work folder, which is in the caller's TMPDIR.
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-release.XXXXXX")"
  mkdir -p "$work/home/.config" "$work/tmp" "$work/logs"
  umask 022
  # The caller's GnuPG home and what a passphrase prompt needs, for gpg alone.
  signing=()
  [ -z "$signing_key" ] || mapfile -d '' -t signing < <(signing_passed_environment)
  exec env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home/.config" LC_ALL=C TZ=UTC TMPDIR="$work/tmp" "${signing[@]}" \
    bash "$root/release/release.sh" --inside "$work" "${arguments[@]}"
fi
signing_take_environment

# On failure the work folder stays, with every step's log in it.
trap 'if [ $? = 0 ]; then rm -rf "$work"; else echo "release: logs kept in $work/logs" >&2; fi' EXIT

missing="$(packages_missing release | paste -sd ' ')"
if [ -n "$missing" ]; then
  echo "release: missing: $missing" >&2
  echo "release: install them with: apt-get install --no-install-recommends $missing" >&2
  exit 2
fi
if [ -e "$outdir" ] && [ -n "$(ls -A "$outdir")" ]; then
  echo "release: $outdir is not empty; give a new or empty folder" >&2
  exit 2
fi
[ -z "$signing_key" ] || signing_key="$(signing_check_key "$signing_key")" || exit 2
mkdir -p "$outdir"
outdir="$(cd "$outdir" && pwd)"

jobs="$(nproc)"
started=$SECONDS
artifacts="$work/artifacts"
mkdir -p "$artifacts" "$work/stage"

# The source, from a clone (its last commit, as git archive writes it) or
# from an unpacked source tarball (which says its commit, tree and time in
# the files git archive fills in): either way its stamps and files are
# checked, and the same files go to $src. SOURCE_DATE_EPOCH is the commit's
# time; the version is the one the source gives (cmake/version.cmake).
taken="$work/stage/source"
if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
  if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "release: $root has uncommitted changes; a release is made from a commit" >&2
    exit 2
  fi
  commit="$(release_archive "$root" "$work/archived" "$work/scan.git" "$taken")" || exit 1
  from="the clone $root"
else
  commit="$(release_take_source "$root" "$taken" "$work/scan.git")" || exit 1
  from="the source tarball unpacked in $root"
fi
version="$(release_version "$taken")" || exit 1
src="$work/stage/quarterwave-$version"
mv "$taken" "$src"
SOURCE_DATE_EPOCH="$(cat "$src/cmake/source-date-epoch")"
export SOURCE_DATE_EPOCH

# quietly LOG COMMAND...: the command's output goes to LOG (in the logs
# folder), and its end is shown if the command fails.
quietly() {
  local log="$work/logs/$1"
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "release: failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# build NAME PRESET TARGET [CMAKE-ARGS...]: TARGET of the released source
# configured by PRESET (CMakePresets.json) in build-NAME; its configure and
# build logs are NAME.configure.log and NAME.build.log.
build() {
  local name="$1" preset="$2" target="$3"
  shift 3
  quietly "$name.configure.log" cmake -S "$src" --preset "$preset" -B "$work/build-$name" "$@"
  quietly "$name.build.log" cmake --build "$work/build-$name" --parallel "$jobs" --target "$target"
}

# pack_tar FOLDER ARCHIVE: FOLDER (in the stage) as a tar.gz with fixed
# owners, times and order, and no name or time in the gzip header. Modes are
# 0755 for folders and for files with an execute bit, 0644 for the rest,
# with no setuid, setgid or sticky bit, whatever the files carry.
pack_tar() {
  tar --create --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" \
    --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX,a-st --directory="$work/stage" "$1" |
    gzip -9n >"$2"
}

# The source: what git archive writes for the commit (release_take_source),
# under one top folder, in fixed order, owners and times, its modes git's.
source_tarball() {
  local name="quarterwave-$version"
  echo "--- $name.tar.gz"
  pack_tar "$name" "$artifacts/$name.tar.gz"
}

# deb ARCH: the Debian package, from ARCH's preset (Debian's build flags).
deb() {
  local arch="$1" file="quarterwave_${version}_$1.deb"
  echo "--- $file"
  # CPack builds every target first: the tests stay out.
  build "deb-$arch" "$arch" all -DBUILD_TESTING=OFF
  (cd "$work/build-deb-$arch" && quietly "cpack-$arch.log" cpack -G DEB)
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
  folder="quarterwave-$version-linux-${target_machine[$arch]}"
  echo "--- $folder.tar.gz"
  build "static-$arch" "static-$arch" quarterwave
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
  (cd "$work/stage" && quietly "zip-$folder.log" zip -X -9 -D "$artifacts/$folder.zip" \
    "${@/#/$folder/}")
}

# windows: the .exe (stripped at link, which leaves no time stamp) with README
# and LICENSE in CR LF.
windows() {
  local folder="quarterwave-$version-windows-x86_64"
  echo "--- $folder.zip"
  build windows windows quarterwave
  mkdir "$work/stage/$folder"
  install -m 755 "$work/build-windows/quarterwave.exe" "$work/stage/$folder/"
  for text in README.md LICENSE; do
    sed 's/$/\r/' "$src/$text" >"$work/stage/$folder/$text"
    chmod 644 "$work/stage/$folder/$text"
  done
  pack_zip "$folder" LICENSE README.md quarterwave.exe
}

# web: quarterwave-<version>-wasi.zip, the program for any WASI (preview 1)
# host with its runner for node, README.txt and LICENSE, and
# quarterwave-<version>-web.zip, the page with that module inside, its
# manifest, service worker and icons, from one WASI build. The zip takes the
# bare module's place: as every other platform's file, it holds the program
# with what runs it and its licence, and another host takes the module from
# it.
web() {
  local wasi="quarterwave-$version-wasi" folder="quarterwave-$version-web"
  echo "--- $wasi.zip, $folder.zip"
  build wasi wasi-release web
  mkdir "$work/stage/$wasi"
  install -m 644 "$work/build-wasi/web/quarterwave.wasm" "$(wasi_runner "$src")" "$src/LICENSE" \
    "$work/stage/$wasi/"
  install -m 644 "$src/release/wasi-readme.txt" "$work/stage/$wasi/README.txt"
  pack_zip "$wasi" LICENSE README.txt quarterwave.wasm wasi-run.mjs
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
  build dos dos quarterwave
  mkdir "$work/stage/$folder"
  install -m 644 "$work/build-dos/qwave.com" "$work/stage/$folder/QWAVE.COM"
  sed 's/$/\r/' "$src/dos/readme.txt" >"$work/stage/$folder/README.TXT"
  sed 's/$/\r/' "$src/LICENSE" >"$work/stage/$folder/LICENSE.TXT"
  chmod 644 "$work/stage/$folder"/*.TXT
  pack_zip "$folder" QWAVE.COM README.TXT LICENSE.TXT
  mv "$artifacts/$folder.zip" "$artifacts/$file"
}

# proof: the sweep at --sweep-stride (1: every pattern), linked from the very
# core library the x86-64 static program was linked from (its build folder,
# so the library is not built again). The file says what was run on which
# commit, artifact and toolchain, never where or how fast, so it repeats bit
# for bit.
proof() {
  local file="quarterwave-$version-proof.txt" static="quarterwave-$version-linux-x86_64.tar.gz"
  local core="$work/build-static-amd64/libquarterwave_core.a"
  echo "--- $file (stride $sweep_stride)"
  local core_sum
  core_sum="$(sha256sum <"$core" | cut -d ' ' -f 1)"
  quietly static-amd64.sweep.log cmake --build "$work/build-static-amd64" --parallel "$jobs" --target sweep
  if [ "$(sha256sum <"$core" | cut -d ' ' -f 1)" != "$core_sum" ]; then
    echo "release: building the sweep changed the static program's core library" >&2
    exit 1
  fi
  local begun=$SECONDS
  quietly sweep.log "$work/build-static-amd64/proof/sweep" --stride "$sweep_stride"
  # The sweep's last line: "stride S, N patterns checked, RESULT".
  local last stride patterns result
  last="$(tail -n 1 "$work/logs/sweep.log")"
  echo "    $last, in $((SECONDS - begun)) s"
  stride="$(sed -n 's/^stride \([0-9]*\),.*/\1/p' <<<"$last")"
  patterns="$(sed -n 's/.* \([0-9][0-9]*\) patterns checked.*/\1/p' <<<"$last")"
  result="$(sed -n 's/.* patterns checked, \(.*\)$/\1/p' <<<"$last")"
  if [ "$stride" != "$sweep_stride" ] || [ -z "$patterns" ] || [ "$result" != "no mismatch" ]; then
    echo "release: the sweep's last line is not a passing sweep at stride $sweep_stride: $last" >&2
    exit 1
  fi
  local cxx
  cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$work/build-static-amd64/CMakeCache.txt")"
  {
    if [ "$stride" = 1 ]; then
      echo "quarterwave $version: every float read as the frequency checked, no mismatch"
    else
      echo "NOT THE WHOLE PROOF: quarterwave $version, one float pattern in $stride checked (stride $stride), no mismatch"
    fi
    echo
    echo "commit: $commit"
    echo "code: the core library (libquarterwave_core.a, sha256 $core_sum) that the"
    echo "  program of $static is linked from"
    echo "compiler: $("$(readlink -f "$(command -v "$cxx")")" --version | head -n 1)"
    echo "C library: $(getconf GNU_LIBC_VERSION), Debian libc6 $(dpkg-query -W -f '${Version}' "libc6:$host")"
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
    echo "  cmake --preset static-amd64 && cmake --build build-static-amd64 --target quarterwave sweep &&"
    echo "  build-static-amd64/proof/sweep --stride $stride"
  } >"$artifacts/$file"
}

# buildinfo: the version of every Debian package whose files made the bytes:
# each build's compiler, its back end, linker, C library and C++ runtime
# (the packages that own them, found from the compiler itself), and the
# tools that wrote the archives and the page.
buildinfo() {
  local file="quarterwave-$version-buildinfo.txt" begun=$SECONDS
  echo "--- $file"
  local files=() compiler real asked found
  for compiler in "$work"/build-*/CMakeFiles/*/CMakeCXXCompiler.cmake; do
    real="$(readlink -f "$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$compiler")")"
    files+=("$real")
    for asked in -print-prog-name=cc1plus -print-prog-name=ld -print-libgcc-file-name \
                 -print-file-name=libc.a -print-file-name=libstdc++.a -print-file-name=libmsvcrt.a; do
      found="$("$real" "$asked" 2>/dev/null || true)"
      case "$found" in
        /*) [ ! -e "$found" ] || files+=("$(readlink -f "$found")") ;;
      esac
    done
  done
  # The tools that wrote the archives and the page, and put the module into it.
  local tool
  for tool in cmake tar gzip zip git sed node wasm-opt rsvg-convert; do
    files+=("$(readlink -f "$(command -v "$tool")")")
  done
  # The shared libraries those programs load make bytes too: clang's code
  # generator is libLLVM, cc1plus optimises with libisl.
  local library
  for found in "${files[@]}"; do
    while read -r library; do
      files+=("$(readlink -f "$library")")
    done < <(ldd "$found" 2>/dev/null | sed -n 's/.* => \(\/[^ ]*\) .*/\1/p')
  done
  mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)
  printf '%s\n' "${files[@]}" >"$work/logs/buildinfo-files.txt"
  # Their packages, from one query: dpkg knows a file of a merged /usr by the
  # name its package gives it, so each is asked for by both names. The WASI
  # build's compiler is a host clang: its target's packages are named.
  local names=() owners owned unowned=()
  for found in "${files[@]}"; do
    names+=("$found")
    [[ "$found" != /usr/* ]] || names+=("${found#/usr}")
  done
  # Each line: "package[:arch][, package[:arch]...]: /path".
  owners="$(dpkg-query -S "${names[@]}" 2>/dev/null | grep ': /' || true)"
  owned="$(sed 's/^.*: \//\//' <<<"$owners")"
  for found in "${files[@]}"; do
    grep -qFx -e "$found" -e "${found#/usr}" <<<"$owned" || unowned+=("$found")
  done
  if [ "${#unowned[@]}" -gt 0 ]; then
    echo "release: no Debian package holds ${unowned[*]}" >&2
    exit 1
  fi
  local packages=()
  mapfile -t packages < <({ sed 's/: \/.*//; s/, /\n/g' <<<"$owners"; packages wasi; } | sort -u)
  {
    echo "quarterwave $version, commit $commit, built on Debian $(cat /etc/debian_version) $host"
    echo "with these Debian packages (package:architecture version):"
    echo
    dpkg-query -W -f '${Package}:${Architecture} ${Version}\n' "${packages[@]}" | sort -u
  } >"$artifacts/$file"
  [ "$(wc -l <"$artifacts/$file")" -gt 3 ] || { echo "release: $file names no package" >&2; exit 1; }
  echo "    ${#packages[@]} packages owning ${#files[@]} files, in $((SECONDS - begun)) s"
}

echo "=== quarterwave $version, commit $commit from $from, SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH, in $work"
source_tarball
for arch in "${release_arches[@]}"; do
  deb "$arch"
done
for arch in "${release_arches[@]}"; do
  linux "$arch"
done
windows
web
dos
proof
buildinfo

echo "--- SHA256SUMS"
(cd "$artifacts" && sha256sum -- * >SHA256SUMS)
if [ -n "$signing_key" ]; then
  echo "--- SHA256SUMS.asc and $apt_repository_folder/, the apt repository, signed by $signing_key"
  quietly signing.log sign_release "$artifacts" "$signing_key"
else
  echo "--- not signed: no SHA256SUMS.asc and no apt repository (--signing-key FINGERPRINT signs)"
fi
if [ "$check" = 1 ]; then
  echo "--- checking every artifact"
  check_release "$artifacts"
fi
cp -R "$artifacts"/* "$outdir/"
cat "$outdir/SHA256SUMS"
[ -z "$signing_key" ] || echo "=== signed with the key $signing_key"
echo "=== release $version written to $outdir in $((SECONDS - started)) s"
