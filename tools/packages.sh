# shellcheck shell=bash
# Sourced: the Debian packages each part of the build, CI and the release
# needs, in one table, and the one function that installs them. Only
# defines functions.
#
#   source tools/packages.sh
#   packages GROUP...          # the packages, one a line
#   packages_missing GROUP...  # those of them that are not installed
#   install_packages GROUP...  # apt-get install them (as root, for CI)

tools_root() {
  (cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
}

# The compilers' versions, each written once in cmake/.
gcc_version() {
  cat "$(tools_root)/cmake/gcc-version"
}
llvm_version() {
  cat "$(tools_root)/cmake/llvm-version"
}

# packages GROUP...: the packages of each GROUP, one a line, each once. A
# group names what one thing needs: a CI step, a build of the release, a
# bench. g++-N-multilib rather than g++-multilib: the latter conflicts with
# every cross compiler, for the one thing it adds, the /usr/include/asm link
# to the kernel headers (the x87 and DOS builds give it by -idirafter).
packages() {
  local - group gcc llvm arch
  set -o pipefail
  gcc="$(gcc_version)"
  llvm="$(llvm_version)"
  for group in "$@"; do
    case "$group" in
      # .ci/run: the README's build and test command.
      ci) echo ca-certificates cmake make g++ libgtest-dev groff-base ;;
      clang) echo clang ;;
      tidy) echo clang clang-tidy clang-format ;;
      fuzz) echo clang libclang-rt-dev llvm ;;
      x87) echo cmake make "g++-$gcc-multilib" googletest file binutils ;;
      # Every row of cmake/targets.txt that CI's cross step builds.
      cross)
        echo cmake make googletest binutils
        (source "$(tools_root)/tools/targets.sh" && targets_load &&
          for arch in "${target_arches[@]}"; do
            case ",${target_uses[$arch]}," in *,cross,*) echo "${target_packages[$arch]}" ;; esac
          done)
        ;;
      windows) echo cmake make g++-mingw-w64-x86-64-win32 wine wine64 ;;
      # The WASI module and its page: node puts the module into the page,
      # rsvg-convert makes its PNG icon.
      wasi)
        echo cmake make "clang-$llvm" "lld-$llvm" wasi-libc "libc++-$llvm-dev-wasm32" \
          "libc++abi-$llvm-dev-wasm32" "libclang-rt-$llvm-dev-wasm32" binaryen librsvg2-bin nodejs
        ;;
      # The page in three browsers; MiniBrowser has no headless mode and runs
      # under xvfb-run, which needs xauth; the bench unzips a release's page.
      web-check) echo npm chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb xauth unzip ;;
      # The libraries of Debian 12's own node 18 (node18 in tools/node.py).
      node18) echo libbrotli1 libc-ares2 libicu72 libnghttp2-14 libssl3 libuv1 zlib1g ;;
      web) packages wasi web-check node18; echo googletest ;;
      # The DOS build, its check in DOSBox, and its float helpers checked
      # against this machine's floats.
      dos) echo cmake make g++ "g++-$gcc-multilib" dosbox ;;
      startup) echo cmake valgrind time gcc libc6-dev binutils ;;
      # A release and its checks, on amd64: every release row's compilers,
      # Windows, WASI, the page and DOS. The checks download each
      # architecture's libc6 with apt, which verifies it with Debian's keyring.
      # A signed release: gpg and its agent sign, apt-ftparchive writes the
      # repository's indexes, gpgv checks the signatures.
      release)
        echo cmake make git dpkg-dev binutils file zip unzip gzip groff-base lintian debian-archive-keyring \
          gpg gpg-agent gpgv apt-utils
        (source "$(tools_root)/tools/targets.sh" && targets_load &&
          for arch in "${release_arches[@]}"; do echo "${target_packages[$arch]}"; done)
        packages windows wasi web-check node18 dos
        ;;
      # CI's release step: a release, what shows where two differ, and a
      # throwaway key (gpgconf stops its agent) for apt to subscribe with.
      release-ci) packages release; echo diffoscope-minimal locales gpgconf apt ;;
      *) echo "packages: no group $group in tools/packages.sh" >&2; return 1 ;;
    esac
  done | tr ' ' '\n' | awk 'NF && !seen[$0]++'
}

# packages_missing GROUP...: those of the packages that are not installed,
# one a line. node and npm count as there when their commands are: a node
# from another source (NodeSource's brings npm) conflicts with Debian's npm,
# and apt would remove it to install that.
packages_missing() {
  local text list=() installed package
  text="$(packages "$@")" || return 1
  mapfile -t list <<<"$text"
  [ -n "$text" ] || { echo "packages: no group given" >&2; return 1; }
  # dpkg-query fails when it knows one of them not at all: that one is missing.
  installed=" $({ dpkg-query -W -f '${Package} ${db:Status-Status}\n' "${list[@]}" 2>/dev/null || true; } |
    sed -n 's/^\([^ ]*\) installed$/\1/p' | tr '\n' ' ') "
  for package in "${list[@]}"; do
    case "$package" in
      nodejs) command -v node >/dev/null || echo "$package" ;;
      npm) command -v npm >/dev/null || echo "$package" ;;
      *) [[ "$installed" == *" $package "* ]] || echo "$package" ;;
    esac
  done
}

# install_packages GROUP...: the missing packages of the groups, with
# apt-get, waiting for another apt-get's dpkg lock.
install_packages() {
  local text absent=()
  text="$(packages_missing "$@")" || return 1
  if [ -z "$text" ]; then
    echo "install_packages $*: every package is installed"
    return 0
  fi
  mapfile -t absent <<<"$text"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${absent[@]}"
}
