# shellcheck shell=bash
# Sourced by tools/release.sh and by CI: what a release is made of, the
# recipes its builds share, and one check per artifact, which CI runs on the
# very files a release wrote. Every function fails (returns non-zero) with one
# line on stderr saying what is wrong; run them under set -e.
#
#   source tools/release-lib.sh
#   check_release OUTDIR          # every artifact of a release, as written

release_lib_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The targets table, cmake/targets.txt (its head says what each field is):
# target_arches in table order and, by arch, each field; release_arches are
# those with a package and a static program in every release.
target_arches=()
release_arches=()
declare -A target_machine target_elf target_emulator target_uses target_packages
# The triple and the stride are the toolchain files' and the sweep's.
while read -r arch _ machine elf emulator _ uses packages; do
  case "$arch" in "" | "#"*) continue ;; esac
  target_arches+=("$arch")
  target_machine[$arch]="$machine"
  target_elf[$arch]="$elf"
  target_emulator[$arch]="${emulator#-}"
  # shellcheck disable=SC2034 # for CI's cross step
  target_uses[$arch]="$uses"
  target_packages[$arch]="${packages//,/ }"
  case ",$uses," in *,release,*) release_arches+=("$arch") ;; esac
done <"$release_lib_root/cmake/targets.txt"

# The LLVM that builds the WASI module, written once in cmake/llvm-version.
llvm_version="$(cat "$release_lib_root/cmake/llvm-version")"
# The packages of the Windows build (wine runs its checks), of the WASI
# build and its page (node puts the module into the page, rsvg-convert makes
# its PNG icon), and of the page's check in three browsers.
windows_packages=(g++-mingw-w64-x86-64-win32 wine wine64)
wasi_packages=("clang-$llvm_version" "lld-$llvm_version" wasi-libc
               "libc++-$llvm_version-dev-wasm32" "libc++abi-$llvm_version-dev-wasm32"
               "libclang-rt-$llvm_version-dev-wasm32" binaryen librsvg2-bin nodejs)
web_check_packages=(npm chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb xauth)
# The DOS build (g++'s 32-bit headers) and its check in DOSBox.
dos_packages=(g++-12-multilib dosbox)

# What a release needs besides a shell and coreutils, as Debian packages,
# each with a command (or file) that shows it is there: release_missing
# prints those that are not. The checks download each architecture's libc6
# with apt, which verifies it with Debian's keyring.
release_packages=(cmake make git dpkg-dev binutils file zip unzip gzip lintian
                  debian-archive-keyring)
for arch in "${release_arches[@]}"; do
  for package in ${target_packages[$arch]}; do
    [[ " ${release_packages[*]} " == *" $package "* ]] || release_packages+=("$package")
  done
done
release_packages+=("${windows_packages[@]}" "${wasi_packages[@]}" "${web_check_packages[@]}"
                  "${dos_packages[@]}")
declare -A release_package_command=(
  [cmake]=cmake [make]=make [g++]=g++ [git]=git [dpkg-dev]=dpkg-architecture
  [binutils]=readelf [file]=file [zip]=zip [unzip]=unzip [gzip]=gzip [lintian]=lintian
  [qemu-user]=qemu-aarch64 [g++-mingw-w64-x86-64-win32]=x86_64-w64-mingw32-g++-win32 [wine]=wine
  [wine64]=/usr/lib/wine/wine64
  [debian-archive-keyring]=/usr/share/keyrings/debian-archive-keyring.gpg
  ["clang-$llvm_version"]="clang-$llvm_version"
  ["lld-$llvm_version"]="/usr/lib/llvm-$llvm_version/bin/wasm-ld"
  [wasi-libc]=/usr/lib/wasm32-wasi/libc.a
  ["libc++-$llvm_version-dev-wasm32"]="/usr/lib/llvm-$llvm_version/lib/wasm32-wasi/libc++.a"
  ["libc++abi-$llvm_version-dev-wasm32"]="/usr/lib/llvm-$llvm_version/lib/wasm32-wasi/libc++abi.a"
  ["libclang-rt-$llvm_version-dev-wasm32"]="/usr/lib/llvm-$llvm_version/lib/clang/$llvm_version/lib/wasi/libclang_rt.builtins-wasm32.a"
  [binaryen]=wasm-opt [librsvg2-bin]=rsvg-convert [nodejs]=node [npm]=npm [chromium]=chromium
  [firefox-esr]=firefox-esr [webkit2gtk-driver]=WebKitWebDriver
  [libwebkit2gtk-4.1-0]=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
  [xvfb]=xvfb-run [xauth]=xauth
  [g++-12-multilib]=/usr/include/x86_64-linux-gnu/c++/12/32/bits/c++config.h [dosbox]=dosbox)
unset arch package

release_missing() {
  local package needs
  for package in "${release_packages[@]}"; do
    # A cross compiler g++-TRIPLE is there when TRIPLE-g++ is.
    needs="${release_package_command[$package]:-${package#g++-}-g++}"
    case "$needs" in
      /*) [ -e "$needs" ] || echo "$package" ;;
      *) command -v "$needs" >/dev/null 2>&1 || echo "$package" ;;
    esac
  done
}

# release_install PACKAGE...: installs the packages with apt-get (for CI,
# as root), node and npm only where their commands are missing: a node from
# another source (NodeSource's brings npm) conflicts with Debian's npm
# package, and apt would remove it to install that.
release_install() {
  local package packages=()
  for package in "$@"; do
    case "$package" in
      nodejs | npm) command -v "${release_package_command[$package]}" >/dev/null || packages+=("$package") ;;
      *) packages+=("$package") ;;
    esac
  done
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${packages[@]}"
}

fail() {
  echo "release: $*" >&2
  return 1
}

# The version, from the one place it is written.
release_version() {
  local version
  version="$(sed -n 's/^project(quarterwave VERSION \([0-9.]*\) .*/\1/p' "$1/CMakeLists.txt")"
  [ -n "$version" ] || fail "no version in $1/CMakeLists.txt" || return 1
  echo "$version"
}

# The files git archive fills in (export-subst in .gitattributes), each with
# what it holds in the commit: a source tarball carries its commit, tree and
# time in them.
# shellcheck disable=SC2016 # git's placeholders, not the shell's
declare -A release_stamps=([cmake/source-date-epoch]='$Format:%ct$'
                           [cmake/source-commit]='$Format:%H %T$')

# release_check_stamps CLONE SOURCE: the stamps git archive wrote into the
# SOURCE it made from CLONE's last commit hold that commit's values, and the
# commit holds the stamps as release_stamps says.
release_check_stamps() {
  local clone="$1" source="$2" stamp expected
  for stamp in "${!release_stamps[@]}"; do
    [ "$(git -C "$clone" show "HEAD:$stamp")" = "${release_stamps[$stamp]}" ] ||
      fail "$stamp in the commit is not ${release_stamps[$stamp]}" || return 1
    expected="$(git -C "$clone" log -1 --format="${release_stamps[$stamp]:8:-1}")"
    [ "$(cat "$source/$stamp")" = "$expected" ] ||
      fail "git archive wrote '$(cat "$source/$stamp")' into $stamp, not '$expected'" || return 1
  done
}

# release_source_from_tarball TREE SOURCE SCAN: TREE is an unpacked source
# tarball; the files of its commit (those .gitignore does not ignore) are
# copied to SOURCE, and its commit is printed. Its tree is checked first:
# with the stamps as the commit holds them, the files must make the tree
# the tarball names (git's own hash, in a scratch repository SCAN), so
# nothing was added, changed or lost.
release_source_from_tarball() {
  local tree="$1" source="$2" scan="$3" commit recorded
  read -r commit recorded <"$tree/cmake/source-commit" 2>/dev/null || true
  if [[ ! "$commit" =~ ^[0-9a-f]{40}$ ]] || [[ ! "$recorded" =~ ^[0-9a-f]{40}$ ]]; then
    fail "$tree is neither a git clone nor an unpacked source tarball (cmake/source-commit names no commit)"
    return 1
  fi
  local git=(env GIT_DIR="$scan" GIT_WORK_TREE="$tree" GIT_CONFIG_NOSYSTEM=1 git)
  "${git[@]}" init -q
  "${git[@]}" add -A
  local stamp blob
  for stamp in "${!release_stamps[@]}"; do
    blob="$(printf '%s\n' "${release_stamps[$stamp]}" | "${git[@]}" hash-object -w --stdin)"
    "${git[@]}" update-index --cacheinfo "100644,$blob,$stamp"
  done
  local made
  made="$("${git[@]}" write-tree)"
  [ "$made" = "$recorded" ] ||
    fail "$tree is not the tree of commit $commit: a file was added, changed or lost (tree $made, not $recorded)" ||
    return 1
  mkdir -p "$source"
  (cd "$tree" && "${git[@]}" ls-files -z | tar --null --files-from=- --create --file=-) |
    tar -x -C "$source"
  echo "$commit"
}

# Every artifact's name, one a line, for version VERSION.
release_files() {
  local version="$1" arch
  echo "quarterwave-$version.tar.gz"
  echo "quarterwave-$version-proof.txt"
  echo "quarterwave-$version-buildinfo.txt"
  for arch in "${release_arches[@]}"; do
    echo "quarterwave_${version}_$arch.deb"
    echo "quarterwave-$version-linux-${target_machine[$arch]}.tar.gz"
  done
  echo "quarterwave-$version-windows-x86_64.zip"
  echo "quarterwave-$version-wasm32-wasi.wasm"
  echo "quarterwave-$version-web.zip"
  echo "quarterwave-$version-dos.zip"
  echo SHA256SUMS
}

# release_transcripts PROGRAM WORK [EMULATOR] [LINE_END]: every recorded case,
# through the one interface the transcripts have; WORK gets the results.
release_transcripts() {
  local args=("-DPROGRAM=$1" "-DWORK_DIR=$2")
  [ -z "${3:-}" ] || args+=("-DEMULATOR=$3")
  [ -z "${4:-}" ] || args+=("-DLINE_END=$4")
  local log="$2.log"
  if ! cmake "${args[@]}" -P "$release_lib_root/tests/run_transcripts.cmake" >"$log" 2>&1; then
    cat "$log" >&2
    fail "transcripts failed for $1"
    return 1
  fi
}

# check_elf_machine PROGRAM ARCH: ARCH's machine code.
check_elf_machine() {
  local machine="${target_elf[$2]:-}"
  [ -n "$machine" ] || fail "no ELF machine for $2 in cmake/targets.txt" || return 1
  readelf -hW "$1" | grep -q "Machine:.* $machine\$" ||
    fail "$1 is not for $2: $(readelf -hW "$1" | sed -n 's/^ *Machine: *//p')"
}

# check_elf PROGRAM ARCH: ARCH's machine code, stripped.
check_elf() {
  check_elf_machine "$1" "$2" || return 1
  file -b "$1" | grep -q ', stripped' || fail "$1 is not stripped"
}

# check_dlls EXE: the .exe needs no MinGW DLL beside it, only Windows' own.
check_dlls() {
  local dlls
  dlls="$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')"
  [ -n "$dlls" ] || fail "$1 imports no DLL: is it a Windows program?" || return 1
  if grep -Eiq 'libgcc|libstdc|winpthread' <<<"$dlls"; then
    fail "$1 needs a MinGW DLL beside it: $(tr '\n' ' ' <<<"$dlls")"
    return 1
  fi
  echo "$(basename "$1") imports $(tr '\n' ' ' <<<"$dlls")"
}

# package_depends PROGRAM: the Depends line its package must have, from the
# same recipe CPack writes it with (cmake/libc_depends.cmake, which also
# fails when the program needs a library besides the C library).
package_depends() {
  cmake "-Dquarterwave_program=$1" -Dquarterwave_readelf=readelf \
    -P "$release_lib_root/cmake/libc_depends.cmake" | sed -n 's/^-- Depends: //p'
}

# A scratch dpkg root holding ARCH's libc6 and what it depends on, as Debian 12
# ships them, downloaded without touching the machine's own apt: a private
# configuration with its own lists, cache and empty status. The packages are
# unpacked and recorded as installed (their maintainer scripts are for a
# real system and are not run), so dpkg checks a dependency on them as it
# would on a machine of that architecture.
release_libc_lists() {
  local apt="$release_lib_work/apt"
  [ ! -d "$apt/debs" ] || return 0
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$apt/debs"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "deb [signed-by=$keyring] http://deb.debian.org/debian bookworm main"
    echo "deb [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main"
  } >"$apt/sources.list"
  {
    echo "Dir::Etc::SourceList \"$apt/sources.list\";"
    echo "Dir::Etc::SourceParts \"$apt/parts\";"
    echo "Dir::State::Lists \"$apt/lists\";"
    echo "Dir::State::status \"/dev/null\";"
    echo "Dir::Cache \"$apt/cache\";"
    echo "APT::Sandbox::User \"root\";"
    echo "Acquire::Languages \"none\";"
    echo "APT::Architecture \"amd64\";"
    local each
    for each in "${release_arches[@]}"; do
      echo "APT::Architectures:: \"$each\";"
    done
  } >"$apt/apt.conf"
  APT_CONFIG="$apt/apt.conf" apt-get -q update >"$apt/update.log" 2>&1 ||
    { cat "$apt/update.log" >&2; fail "apt-get update of the private lists failed"; } || return 1
  local packages=() each
  for each in "${release_arches[@]}"; do
    packages+=("libc6:$each" "libgcc-s1:$each" "gcc-12-base:$each")
  done
  (cd "$apt/debs" && APT_CONFIG="$apt/apt.conf" apt-get -q download "${packages[@]}" \
     >"$apt/download.log" 2>&1) ||
    { cat "$apt/download.log" >&2; fail "could not download ${packages[*]}"; }
}

# release_libc_root ARCH ROOT: such a root, in ROOT.
release_libc_root() {
  local arch="$1" root="$2" apt="$release_lib_work/apt"
  release_libc_lists || return 1
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/available"
  : >"$root/var/lib/dpkg/status"
  local package deb
  for package in libc6 libgcc-s1 gcc-12-base; do
    deb="$(ls "$apt/debs/${package}"_*_"$arch".deb "$apt/debs/${package}"_*_all.deb 2>/dev/null | head -n 1)"
    [ -n "$deb" ] || fail "no $package for $arch downloaded" || return 1
    dpkg-deb -x "$deb" "$root"
    { dpkg-deb -f "$deb"; echo "Status: install ok installed"; echo; } >>"$root/var/lib/dpkg/status"
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's#^\./#/#; s#^\.\?/\?$#/.#; s#\(.\)/$#\1#' \
      >"$root/var/lib/dpkg/info/$package:$arch.list"
  done
}

# check_deb FILE: the name says its version and architecture and the control
# file agrees; the program is ARCH's, stripped, needs the C library alone and
# Depends asks for the C library its symbols need, in Debian's form; dpkg
# installs it, without forcing its dependencies, into a
# root that holds ARCH's libc6; and the installed program, run with that
# root's C library, passes every transcript.
check_deb() {
  local deb="$1" name version arch
  name="$(basename "$deb")"
  version="$(dpkg-deb -f "$deb" Version)"
  arch="$(dpkg-deb -f "$deb" Architecture)"
  [ "$name" = "quarterwave_${version}_$arch.deb" ] ||
    fail "$name says another version or architecture than its control file ($version, $arch)" || return 1
  [ "$version" = "$release_lib_version" ] || fail "$name is version $version" || return 1

  local work="$release_lib_work/deb-$arch"
  rm -rf "$work"
  mkdir -p "$work"
  dpkg-deb -x "$deb" "$work/unpacked"
  local program="$work/unpacked/usr/bin/quarterwave"
  check_elf "$program" "$arch" || return 1
  local expected depends
  expected="$(package_depends "$program")" || return 1
  depends="$(dpkg-deb -f "$deb" Depends)"
  [ -n "$expected" ] && [ "$depends" = "$expected" ] ||
    fail "$name: Depends is '$depends', its program needs $expected" || return 1
  local packaged
  for packaged in usr/share/man/man1/quarterwave.1.gz usr/share/doc/quarterwave/copyright \
                  usr/share/doc/quarterwave/changelog.gz; do
    [ -f "$work/unpacked/$packaged" ] || fail "$name has no /$packaged" || return 1
  done

  local root="$work/root"
  release_libc_root "$arch" "$root" || return 1
  local force=()
  [ "$arch" = "$(dpkg --print-architecture)" ] || force=(--force-architecture)
  dpkg --root="$root" "${force[@]}" --force-not-root --log=/dev/null -i "$deb" \
    >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg would not install $name beside libc6:$arch"; } || return 1
  [ "$(dpkg-query --root="$root" -W -f '${Status}' quarterwave)" = "install ok installed" ] ||
    fail "$name is not installed in $root" || return 1

  # The installed program runs on the root's C library: through qemu, whose
  # -L finds the root's loader, or through the root's own loader here.
  local multiarch emulator qemu
  multiarch="$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)"
  qemu="${target_emulator[$arch]}"
  if [ -n "$qemu" ]; then
    emulator="$(command -v "$qemu");-L;$root;-E;LD_LIBRARY_PATH=$root/lib/$multiarch"
  else
    local loader
    loader="$(readelf -lW "$program" | sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p')"
    emulator="$root$loader;--library-path;$root/lib/$multiarch"
  fi
  release_transcripts "$root/usr/bin/quarterwave" "$work/transcripts" "$emulator" &&
    echo "$name: Depends: $depends; installs beside libc6:$arch $(dpkg-query --root="$root" -W -f '${Version}' "libc6:$arch" 2>/dev/null || dpkg-query --root="$root" -W -f '${Version}' libc6); every transcript passes"
}

# check_lintian FILE...: no error in any package (one run: lintian's start
# costs more than its look at a package this small).
check_lintian() {
  local log="$release_lib_work/lintian.log"
  lintian --fail-on error "$@" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "lintian found errors"; } || return 1
  echo "lintian: no error in $(for deb in "$@"; do basename "$deb"; done | tr '\n' ' ')"
}

# check_static FILE ARCH: the tarball holds one folder of its name with the
# program, its man page, README and LICENSE; the program is ARCH's, static
# and stripped, and passes every transcript under ARCH's emulator.
check_static() {
  local tarball="$1" arch="$2" folder
  folder="$(basename "$tarball" .tar.gz)"
  local work="$release_lib_work/static-$arch"
  rm -rf "$work"
  mkdir -p "$work"
  local listed expected
  listed="$(tar -tzf "$tarball" | sort)"
  expected="$(printf '%s\n' "$folder/" "$folder/LICENSE" "$folder/README.md" "$folder/quarterwave" \
    "$folder/quarterwave.1" | sort)"
  [ "$listed" = "$expected" ] || fail "$tarball holds: $(tr '\n' ' ' <<<"$listed")" || return 1
  tar -xzf "$tarball" -C "$work"
  local program="$work/$folder/quarterwave"
  check_elf "$program" "$arch" || return 1
  if readelf -lW "$program" | grep -q INTERP || readelf -dW "$program" | grep -q NEEDED; then
    fail "$program is not static"
    return 1
  fi
  local qemu="${target_emulator[$arch]}" emulator=""
  [ -z "$qemu" ] || emulator="$(command -v "$qemu")"
  release_transcripts "$program" "$work/transcripts" "$emulator" &&
    echo "$(basename "$tarball"): $(file -b "$program" | grep -oE 'static-pie linked|statically linked'); every transcript passes"
}

# unzip_exactly ZIP WORK NAME...: ZIP unpacked into a fresh WORK, holding the
# files NAME... (in sorted order) in a folder named as ZIP, and nothing else.
unzip_exactly() {
  local zip="$1" work="$2" folder name listed expected=""
  shift 2
  folder="$(basename "$zip" .zip)"
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" && unzip -q "$zip") || fail "$zip does not unzip" || return 1
  for name in "$@"; do
    expected+="./$folder/$name "
  done
  listed="$(cd "$work" && find . -type f | LC_ALL=C sort | tr '\n' ' ')"
  [ "$listed" = "$expected" ] || fail "$zip holds: $listed"
}

# check_windows FILE: the zip holds the .exe, README and LICENSE (in CR LF);
# the .exe needs no MinGW DLL and passes every transcript under wine, every
# line end CR LF.
check_windows() {
  local zip="$1" folder work="$release_lib_work/windows"
  folder="$(basename "$zip" .zip)"
  unzip_exactly "$zip" "$work" LICENSE README.md quarterwave.exe || return 1
  grep -q $'\r$' "$work/$folder/README.md" || fail "README.md in $zip is not CR LF" || return 1
  local exe="$work/$folder/quarterwave.exe"
  check_dlls "$exe" >/dev/null || return 1
  (
    # shellcheck source=tools/wine-prefix.sh
    source "$release_lib_root/tools/wine-prefix.sh" >/dev/null || exit 1
    trap wine_prefix_remove EXIT
    release_transcripts "$exe" "$work/transcripts" "$wine_emulator" CRLF
  ) && echo "$(basename "$zip"): every transcript passes under wine, in CR LF"
}

# check_wasm FILE: the WASI module through every transcript under node.
check_wasm() {
  local wasm="$1" work="$release_lib_work/wasm"
  rm -rf "$work"
  mkdir -p "$work"
  release_transcripts "$wasm" "$work/transcripts" \
    "$(command -v node);--no-warnings;$release_lib_root/web/wasi-run.mjs" &&
    echo "$(basename "$wasm"): every transcript passes under node"
}

# web_node_modules: the page tests' npm packages into web/node_modules, as
# the lock file pins them; none may download a browser of its own.
web_node_modules() {
  (cd "$release_lib_root/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 \
    npm ci --no-audit --no-fund)
}

# check_web_zip FILE: the zip holds the page's folder alone, its files those
# its service worker keeps and the worker, among them a 180 x 180 PNG for
# iOS's home screen; unzipped, the page in chromium, firefox-esr and
# WebKitGTK (under xvfb-run), opened from disk and hosted on 127.0.0.1: every
# case that can be typed gives its recorded output, axe-core and the
# accessibility tree find no fault, the phone's sizes hold and the service
# worker serves it with the server stopped. The cases come from the
# transcript table, as JSON; the test's npm packages from $NODE_MODULES (a
# web/node_modules already installed) or from `npm ci`.
check_web_zip() {
  local zip="$1" folder work="$release_lib_work/web" kept files
  folder="$(basename "$zip" .zip)"
  # The page is the files its service worker keeps for offline use, and the
  # worker: one file more, or one fewer, and the page breaks offline.
  kept="$(unzip -p "$zip" "$folder/sw.js" | sed -n 's/^const FILES = \[\(.*\)\];$/\1/p' |
    tr -d '"' | tr ',' '\n' | grep -vx '[.]/')"
  [ -n "$kept" ] || fail "$zip: its sw.js names no files to keep" || return 1
  mapfile -t files < <(printf '%s\nsw.js\n' "$kept" | sort)
  unzip_exactly "$zip" "$work" "${files[@]}" || return 1
  file "$work/$folder/apple-touch-icon.png" | grep -q 'PNG image data, 180 x 180' ||
    fail "$zip: apple-touch-icon.png is not a 180 x 180 PNG" || return 1
  local web="$release_lib_root/web"
  if [ -n "${NODE_MODULES:-}" ]; then
    ln -sfn "$NODE_MODULES" "$web/node_modules"
  elif [ ! -d "$web/node_modules" ]; then
    web_node_modules >"$work/npm.log" 2>&1 ||
      { cat "$work/npm.log" >&2; fail "npm ci in $web failed"; } || return 1
  fi
  xvfb-run -a node "$web/test/browser.mjs" --page "$work/$folder" \
    --cases "$release_lib_root/tests/transcripts/cases.jsonl" \
    >"$work/browser.log" 2>&1 ||
    { cat "$work/browser.log" >&2; fail "the page in $zip failed in a browser"; } || return 1
  echo "$(basename "$zip"): $(grep -E '^browser:' "$work/browser.log" | tail -n 1)"
}

# check_dos_zip FILE: the zip holds QWAVE.COM, README.TXT and LICENSE.TXT in
# one folder, every name 8.3 in capitals and the texts in CR LF; the program
# fits one 64 KiB segment and passes every transcript in DOSBox, every line
# end CR LF, through a launcher built here from the checked-out source.
check_dos_zip() {
  local zip="$1" work="$release_lib_work/dos"
  rm -rf "$work"
  mkdir -p "$work/unzipped"
  (cd "$work/unzipped" && unzip -q "$zip") || fail "$zip does not unzip" || return 1
  local listed
  listed="$(cd "$work/unzipped" && find . -mindepth 1 | sort | tr '\n' ' ')"
  [ "$listed" = "./QWAVE ./QWAVE/LICENSE.TXT ./QWAVE/QWAVE.COM ./QWAVE/README.TXT " ] ||
    fail "$zip holds: $listed" || return 1
  local name
  while read -r name; do
    [[ "$name" =~ ^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?(/[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?)*/?$ ]] ||
      fail "$zip: $name is not an 8.3 name" || return 1
  done < <(unzip -Z1 "$zip")
  local text
  for text in README.TXT LICENSE.TXT; do
    if grep -qv $'\r$' "$work/unzipped/QWAVE/$text"; then
      fail "$text in $zip has a line that does not end in CR LF"
      return 1
    fi
  done
  local program="$work/unzipped/QWAVE/QWAVE.COM" size
  size="$(stat -c %s "$program")"
  [ "$size" -lt 65280 ] || fail "$program is $size bytes, more than a .COM can hold" || return 1
  { cmake -S "$release_lib_root" --preset dos -B "$work/build" -DBUILD_TESTING=OFF &&
    cmake --build "$work/build" --target launch; } \
    >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "the DOS launcher did not build"; } || return 1
  release_transcripts "$program" "$work/transcripts" \
    "$release_lib_root/dos/run.sh;$work/build/dos/launch.com" CRLF &&
    echo "$(basename "$zip"): QWAVE.COM, $size bytes; every transcript passes in DOSBox, in CR LF"
}

# check_source FILE: the committed tree under one top folder, nothing else.
check_source() {
  local tarball="$1" top
  top="$(basename "$tarball" .tar.gz)"
  if tar -tzf "$tarball" | grep -qvE "^$top/"; then
    fail "$tarball has files outside $top/"
    return 1
  fi
  if tar -tzf "$tarball" | grep -qE "^$top/(\.git|build[^/]*)/"; then
    fail "$tarball holds more than the committed source"
    return 1
  fi
  tar -xzOf "$tarball" "$top/cmake/source-date-epoch" | grep -qE '^[0-9]+$' ||
    fail "$tarball: cmake/source-date-epoch holds no commit time" || return 1
  tar -xzOf "$tarball" "$top/cmake/source-commit" | grep -qE '^[0-9a-f]{40} [0-9a-f]{40}$' ||
    fail "$tarball: cmake/source-commit holds no commit and tree" || return 1
  echo "$(basename "$tarball"): the committed source"
}

# check_proof FILE: says the commit, stride and result, and says in its first
# line when it is not the whole proof.
check_proof() {
  local proof="$1"
  grep -qE '^commit: [0-9a-f]{40}$' "$proof" || fail "$proof names no commit" || return 1
  grep -qx 'result: no mismatch' "$proof" || fail "$proof shows no passing sweep" || return 1
  local stride
  stride="$(sed -n 's/^stride: \([0-9]*\).*/\1/p' "$proof")"
  [ -n "$stride" ] || fail "$proof gives no stride" || return 1
  if [ "$stride" != 1 ] && ! head -n 1 "$proof" | grep -q "NOT THE WHOLE PROOF"; then
    fail "$proof checks every ${stride}th pattern but its first line does not say so"
    return 1
  fi
  echo "$(basename "$proof"): $(head -n 1 "$proof")"
}

# check_buildinfo FILE: names the commit and, for each package, its
# architecture and version.
check_buildinfo() {
  local info="$1"
  head -n 1 "$info" | grep -qE ', commit [0-9a-f]{40}, built on Debian ' ||
    fail "$info names no commit and system" || return 1
  local packages
  packages="$(tail -n +4 "$info")"
  [ -n "$packages" ] && ! grep -qvE '^[a-z0-9][a-z0-9.+-]*:[a-z0-9]+ [^ ]+$' <<<"$packages" ||
    fail "$info has lines that are not 'package:architecture version'" || return 1
  grep -q '^cmake:' <<<"$packages" || fail "$info does not name cmake" || return 1
  echo "$(basename "$info"): $(wc -l <<<"$packages") packages"
}

# check_release OUTDIR: every artifact a release wrote, and nothing else. The
# checks run side by side, as many as there are cores, each into its log.
check_release() {
  local outdir
  outdir="$(cd "$1" && pwd)"
  release_lib_version="$(ls "$outdir" | sed -n 's/^quarterwave-\([0-9.]*[0-9]\)\.tar\.gz$/\1/p')"
  [ -n "$release_lib_version" ] || fail "$outdir holds no source tarball" || return 1
  local listed expected
  listed="$(ls "$outdir" | sort)"
  expected="$(release_files "$release_lib_version" | sort)"
  [ "$listed" = "$expected" ] ||
    fail "$outdir holds other files than a release: $(diff <(echo "$expected") <(echo "$listed") | grep '^[<>]' | tr '\n' ' ')" ||
    return 1
  (cd "$outdir" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match" || return 1
  release_lib_work="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-check.XXXXXX")"
  release_libc_lists || return 1

  # Each check is a command line, its words quoted for eval, so that a
  # folder's name may hold spaces.
  local v="$release_lib_version" arch checks=() debs=()
  checks+=("$(printf '%q ' check_source "$outdir/quarterwave-$v.tar.gz")")
  checks+=("$(printf '%q ' check_proof "$outdir/quarterwave-$v-proof.txt")")
  checks+=("$(printf '%q ' check_buildinfo "$outdir/quarterwave-$v-buildinfo.txt")")
  for arch in "${release_arches[@]}"; do
    debs+=("$outdir/quarterwave_${v}_$arch.deb")
  done
  checks+=("$(printf '%q ' check_lintian "${debs[@]}")")
  for arch in "${release_arches[@]}"; do
    checks+=("$(printf '%q ' check_deb "$outdir/quarterwave_${v}_$arch.deb")")
    checks+=("$(printf '%q ' check_static "$outdir/quarterwave-$v-linux-${target_machine[$arch]}.tar.gz" "$arch")")
  done
  checks+=("$(printf '%q ' check_windows "$outdir/quarterwave-$v-windows-x86_64.zip")")
  checks+=("$(printf '%q ' check_wasm "$outdir/quarterwave-$v-wasm32-wasi.wasm")")
  checks+=("$(printf '%q ' check_web_zip "$outdir/quarterwave-$v-web.zip")")
  checks+=("$(printf '%q ' check_dos_zip "$outdir/quarterwave-$v-dos.zip")")

  local i pids=() at_once
  at_once="$(nproc)"
  for i in "${!checks[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do
      wait -n || true
    done
    (set -e; eval "${checks[$i]}") >"$release_lib_work/check-$i.log" 2>&1 &
    pids[$i]=$!
  done
  local status=0
  for i in "${!checks[@]}"; do
    if wait "${pids[$i]}"; then
      cat "$release_lib_work/check-$i.log"
    else
      status=1
      echo "FAILED: ${checks[$i]}" >&2
      cat "$release_lib_work/check-$i.log" >&2
    fi
  done
  rm -rf "$release_lib_work"
  [ "$status" = 0 ] || fail "the release in $outdir has faults (above)"
}

# check_apt_install FILE (as root, on a machine of the package's
# architecture): apt installs it, the installed program passes every
# transcript and its man page is in place, and apt removes it again.
check_apt_install() {
  local deb name
  deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  name="$(basename "$deb")"
  if dpkg-query -W -f '${Status}' quarterwave 2>/dev/null | grep -q 'ok installed'; then
    fail "quarterwave is installed on this machine already; not touching it"
    return 1
  fi
  apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$deb"
  local work status=0
  work="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-apt.XXXXXX")"
  [ -f /usr/share/man/man1/quarterwave.1.gz ] || status=1
  release_transcripts /usr/bin/quarterwave "$work/transcripts" || status=1
  apt-get -o DPkg::Lock::Timeout=600 remove --purge -y quarterwave
  rm -rf "$work"
  [ ! -e /usr/bin/quarterwave ] || fail "apt left /usr/bin/quarterwave behind" || return 1
  [ "$status" = 0 ] || fail "$name installed by apt did not pass its checks" || return 1
  echo "$name: installed by apt-get, every transcript passes, removed"
}

