#!/usr/bin/env bash
# Builds every release artifact of this checkout's last commit (or of this
# unpacked source tarball) into OUTDIR, each once, then checks the files it
# wrote:
#
#   release/release.sh [--sweep-stride N] [--no-check] [--signing-key FINGERPRINT] OUTDIR
#
# The files are the rows of release/artifacts.txt (each file's name, the
# preset and target that build it, what its archive holds and what checks
# it), each made by the function of this script its row names: the source
# tarball, a Debian package and a static program for each release row of
# cmake/targets.txt, the Windows zip, the WASI zip, the page's zip, the DOS
# zip, the proof (the sweep over every float on the code of the x86-64
# static program; --sweep-stride N checks every Nth pattern only, and the
# file says so), the build info (the Debian packages whose files made the
# bytes), and SHA256SUMS over them. With --signing-key, SHA256SUMS.asc and
# the apt repository apt/, signed by that key of the caller's GnuPG
# (release/signing.sh), outside SHA256SUMS.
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
  echo "release: missing packages: install them with apt-get install --no-install-recommends $missing" >&2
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
release_preflight "$taken" || exit 2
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

# build PRESET TARGET [CMAKE-ARGS...]: TARGET of the released source
# configured by PRESET (CMakePresets.json) in build-PRESET, configured once;
# its logs are PRESET.configure.log and PRESET.TARGET.log.
build() {
  local preset="$1" target="$2"
  shift 2
  [ -f "$work/build-$preset/CMakeCache.txt" ] ||
    quietly "$preset.configure.log" cmake -S "$src" --preset "$preset" -B "$work/build-$preset" "$@"
  quietly "$preset.$target.log" cmake --build "$work/build-$preset" --parallel "$jobs" --target "$target"
}

# stage MEMBER BUILD FOLDER: one file of an archive into the stage's FOLDER,
# from where its name says: the build folder BUILD, or the source.
stage() {
  local member="$1" build="$2" into="$work/stage/$3"
  mkdir -p "$into"
  case "$member" in
    quarterwave | quarterwave.exe) install -m 755 "$build/$member" "$into/" ;;
    quarterwave.1) install -m 644 "$build/$member" "$into/" ;;
    # The manual as plain text: groff's fixed settings, no date of its own.
    # The title lines are wide enough for the version in the footer's left
    # and the date in its middle not to overprint each other.
    quarterwave.txt)
      local title=$((2 * (${#version} + 12) + 14))
      [ "$title" -ge 78 ] || title=78
      GROFF_NO_SGR=1 groff -man -Tascii -P-c -P-b -P-u -rcR=1 -rLL=78n "-rLT=${title}n" \
        "$build/quarterwave.1" >"$into/$member" 2>"$work/logs/$member.log"
      [ ! -s "$work/logs/$member.log" ] ||
        { echo "release: groff warned about the man page:" >&2; cat "$work/logs/$member.log" >&2; exit 1; }
      chmod 644 "$into/$member"
      ;;
    quarterwave.wasm) install -m 644 "$build/web/$member" "$into/" ;;
    wasi-run.mjs) install -m 644 "$(wasi_runner "$src")" "$into/" ;;
    README.txt) install -m 644 "$src/release/wasi-readme.txt" "$into/$member" ;;
    QWAVE.COM) install -m 644 "$build/qwave.com" "$into/$member" ;;
    README.TXT) install -m 644 "$src/dos/readme.txt" "$into/$member" ;;
    LICENSE.TXT) install -m 644 "$src/LICENSE" "$into/$member" ;;
    # Every file the page's build wrote: web/build-page.mjs names them.
    @page@) install -m 644 "$build/web/page"/* "$into/" ;;
    README.md | LICENSE) install -m 644 "$src/$member" "$into/" ;;
    *) echo "release: no recipe for $member, a file of release/artifacts.txt" >&2; exit 1 ;;
  esac
}

# crlf FILE...: each text file's lines end in CR LF.
crlf() {
  sed -i 's/$/\r/' "$@"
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
  pack_tar "$name" "$artifacts/$name.tar.gz"
}

# Each builder is called with its row of release/artifacts.txt: FILE PRESET
# TARGET FOLDER HOLDS (comma-separated) [ARCH].

# deb: the Debian package, from its arch's preset (Debian's build flags).
deb() {
  local file="$1" preset="$2" target="$3"
  # CPack builds every target first: the tests stay out.
  build "$preset" "$target" -DBUILD_TESTING=OFF
  (cd "$work/build-$preset" && quietly "cpack-$preset.log" cpack -G DEB)
  if [ ! -f "$work/build-$preset/$file" ]; then
    echo "release: cpack wrote no $file:" >&2
    ls "$work/build-$preset" >&2
    exit 1
  fi
  cp "$work/build-$preset/$file" "$artifacts/"
}

# archive_stage PRESET TARGET FOLDER HOLDS: the build, and the archive's
# files staged in FOLDER.
archive_stage() {
  local preset="$1" member
  build "$preset" "$2"
  mkdir "$work/stage/$3"
  for member in ${4//,/ }; do
    stage "$member" "$work/build-$preset" "$3"
  done
}

# linux: the static program with its documents.
linux() {
  archive_stage "$2" "$3" "$4" "$5"
  pack_tar "$4" "$artifacts/$1"
}

# pack_zip FOLDER ZIP HOLDS: FOLDER (in the stage) as ZIP in the artifacts,
# holding the files HOLDS names in that order (the page's, @page@, by name),
# with fixed times and modes.
pack_zip() {
  local folder="$1" zip="$2" member names=()
  for member in ${3//,/ }; do
    if [ "$member" = @page@ ]; then
      local path
      for path in "$work/stage/$folder"/*; do
        [[ ",$3," == *",${path##*/},"* ]] || names+=("${path##*/}")
      done
    else
      names+=("$member")
    fi
  done
  touch -d "@$SOURCE_DATE_EPOCH" "$work/stage/$folder"/*
  (cd "$work/stage" && quietly "zip-$folder.log" zip -X -9 -D "$artifacts/$zip" \
    "${names[@]/#/$folder/}")
}

# windows: the .exe (stripped at link, which leaves no time stamp) with its
# texts in CR LF.
windows() {
  archive_stage "$2" "$3" "$4" "$5"
  local text texts=()
  for text in "$work/stage/$4"/*; do
    [[ "$text" == *.exe ]] || texts+=("$text")
  done
  crlf "${texts[@]}"
  pack_zip "$4" "$1" "$5"
}

# wasi: the program for any WASI (preview 1) host with its runner for node.
# The zip takes the bare module's place: as every other platform's file, it
# holds the program with what runs it and its licence, and another host
# takes the module from it.
wasi() {
  archive_stage "$2" "$3" "$4" "$5"
  pack_zip "$4" "$1" "$5"
}

# web: the page with the module inside, its manifest, service worker and
# icons, from the WASI build.
web() {
  archive_stage "$2" "$3" "$4" "$5"
  pack_zip "$4" "$1" "$5"
}

# dos: every name 8.3 for DOS, the texts in CR LF.
dos() {
  archive_stage "$2" "$3" "$4" "$5"
  crlf "$work/stage/$4"/*.TXT
  pack_zip "$4" "$1" "$5"
}

# proof: the sweep at --sweep-stride (1: every pattern), linked from the very
# core library the x86-64 static program was linked from (its build folder,
# so the library is not built again). The file says what was run on which
# commit, artifact and toolchain, and ends with the sweep's own result line
# (its exit status says whether it passed), never where or how fast, so it
# repeats bit for bit. The rest of the sweep's output stays in its log: it
# names the reference library by its hash, and that library holds its build
# folder's path (proof/CMakeLists.txt), which differs between rebuilds. Before it starts, a slice
# of it (shard 1 of 500, also the sweep's own count) says what the whole
# will cost here.
proof() {
  local file="$1" preset="$2" target="$3" static
  static="$(release_field linux file "$version" amd64)"
  local core="$work/build-$preset/libquarterwave_core.a"
  local core_sum
  core_sum="$(sha256sum <"$core" | cut -d ' ' -f 1)"
  build "$preset" "$target"
  if [ "$(sha256sum <"$core" | cut -d ' ' -f 1)" != "$core_sum" ]; then
    echo "release: building the sweep changed the static program's core library" >&2
    exit 1
  fi
  local sweep="$work/build-$preset/proof/sweep" slices=500 begun="${EPOCHREALTIME/./}" probe
  quietly sweep-probe.log "$sweep" --stride "$sweep_stride" --shard "1/$slices"
  probe="$(tail -n 1 "$work/logs/sweep-probe.log")"
  # Microseconds for the slice; seconds for the whole.
  local took=$((${EPOCHREALTIME/./} - begun)) patterns="${probe#*, }" whole
  patterns="${patterns%% patterns*}"
  whole=$(((took * slices + 500000) / 1000000))
  echo "    the sweep at stride $sweep_stride: about $((patterns * slices)) patterns, about $whole s ($(((whole + 30) / 60)) min) on this machine's $(nproc) cores (shard 1/$slices took $((took / 1000)) ms)"
  begun=$SECONDS
  quietly sweep.log "$sweep" --stride "$sweep_stride"
  echo "    $(tail -n 1 "$work/logs/sweep.log"), in $((SECONDS - begun)) s"
  local cxx
  cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$work/build-$preset/CMakeCache.txt")"
  {
    if [ "$sweep_stride" = 1 ]; then
      echo "quarterwave $version: every float read as the frequency checked"
    else
      echo "NOT THE WHOLE PROOF: quarterwave $version, one float pattern in $sweep_stride checked (stride $sweep_stride)"
    fi
    echo
    echo "commit: $commit"
    echo "code: the core library (libquarterwave_core.a, sha256 $core_sum) that the"
    echo "  program of $static is linked from"
    echo "compiler: $("$(readlink -f "$(command -v "$cxx")")" --version | head -n 1)"
    echo "C library: Debian libc6 $(dpkg-query -W -f '${Version}' "libc6:$host")"
    echo "machine: $(uname -m)"
    echo
    echo "Each pattern, read as the frequency, goes through the program's reader,"
    echo "its arithmetic and its writer, and is compared with a reference worked"
    echo "out another way (CONTRIBUTING.md, \"Proof over every float\")."
    echo "To repeat it, from this release's source tarball:"
    echo
    echo "  tar -xzf quarterwave-$version.tar.gz && cd quarterwave-$version &&"
    echo "  cmake --preset $preset && cmake --build build-$preset --target quarterwave $target &&"
    echo "  build-$preset/proof/sweep --stride $sweep_stride"
    echo
    echo "Its result, as the sweep wrote it:"
    echo
    tail -n 1 "$work/logs/sweep.log"
  } >"$artifacts/$file"
}

# buildinfo: the version of every Debian package whose files made the bytes:
# each build's compiler, its back end, linker, C library and C++ runtime
# (the packages that own them, found from the compiler itself), and the
# tools that wrote the archives and the page.
buildinfo() {
  local file="$1" begun=$SECONDS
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
  for tool in cmake tar gzip zip git sed node wasm-opt rsvg-convert groff troff grotty; do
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
# Every row of release/artifacts.txt, in its order, each file by its builder.
mapfile -t rows < <(release_rows)
for row in "${rows[@]}"; do
  read -r builder file preset target folder holds _ <<<"$row"
  for arch in $(release_arches_of "$file"); do
    name="$(release_expand "$file" "$version" "$arch")"
    echo "--- $name [+$((SECONDS - started)) s]"
    "$builder" "$name" "$(release_expand "$preset" "$version" "$arch")" "$target" \
      "$(release_expand "$folder" "$version" "$arch")" "$(release_expand "$holds" "$version" "$arch")" \
      "$arch"
  done
done

echo "--- SHA256SUMS"
(cd "$artifacts" && sha256sum -- * >SHA256SUMS)
if [ -n "$signing_key" ]; then
  echo "--- SHA256SUMS.asc and $apt_repository_folder/, the apt repository, signed by $signing_key"
  quietly signing.log sign_release "$artifacts" "$signing_key"
else
  echo "--- not signed: no SHA256SUMS.asc and no apt repository (--signing-key FINGERPRINT signs)"
fi
if [ "$check" = 1 ]; then
  echo "--- checking every artifact [+$((SECONDS - started)) s]"
  check_release "$artifacts" "$work/logs/checks"
fi
cp -R "$artifacts"/* "$outdir/"
cat "$outdir/SHA256SUMS"
[ -z "$signing_key" ] || echo "=== signed with the key $signing_key"
echo "=== release $version written to $outdir in $((SECONDS - started)) s"
