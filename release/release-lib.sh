# shellcheck shell=bash
# Sourced by release/release.sh and by CI: what a release is made of, the
# recipes its builds share, and one check per artifact, which CI runs on the
# very files a release wrote. Every function fails (returns non-zero) with one
# line on stderr saying what is wrong; run them under set -e. Only defines
# functions (its own and those of the tools/ libraries it uses).
#
#   source release/release-lib.sh
#   check_release OUTDIR WORK     # every artifact of a release, as written
#   check_static WORK VERSION FILE ARCH   # one check alone (release/artifacts.txt
#                                         # names each file's checks)

# shellcheck source=tools/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tools/packages.sh"
# shellcheck source=tools/targets.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tools/targets.sh"
# shellcheck source=tools/windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tools/windows.sh"
# shellcheck source=tools/node.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tools/node.sh"
# shellcheck source=release/signing.sh
source "$(dirname "${BASH_SOURCE[0]}")/signing.sh"
# shellcheck source=release/apt-repository.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt-repository.sh"

# release_root: the source tree these scripts are in.
release_root() {
  (cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
}

fail() {
  echo "release: $*" >&2
  return 1
}

# release_version SOURCE: the version of the source tree SOURCE, as its
# build names it (cmake/version.cmake: from the CHANGELOG, project() and the
# commit its stamps name; never the caller's SOURCE_DATE_EPOCH). A release's
# source always names its commit, so a version between releases carries it.
release_version() {
  local version
  version="$(env -u SOURCE_DATE_EPOCH cmake -P "$1/cmake/version.cmake")" || return 1
  [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+(\+git[0-9]{8}\.[0-9a-f]{7})?$ ]] ||
    fail "cmake/version.cmake in $1 gave no version of a commit: '$version'" || return 1
  echo "$version"
}

# release_version_in OUTDIR: the version of the release in OUTDIR, from the
# name of its source tarball.
release_version_in() {
  local version
  version="$(ls "$1" | sed -n 's/^quarterwave-\([0-9][0-9.]*[0-9]\(+git[0-9.a-f]*\)\?\)\.tar\.gz$/\1/p')"
  [ -n "$version" ] || fail "$1 holds no source tarball" || return 1
  echo "$version"
}

# The files git archive fills in (export-subst in .gitattributes), each with
# what it holds in the commit: a source tarball carries in them its commit
# and tree, the commit's time, and the commit object's fields, from which
# its id is worked out again (release_check_commit).
release_stamps() {
  # shellcheck disable=SC2016 # git's placeholders, not the shell's
  printf '%s\n' 'cmake/source-date-epoch $Format:%ct$' 'cmake/source-commit $Format:%H %T$' \
    'cmake/source-commit-object $Format:tree %T%nparents %P%nauthor %an <%ae> %at %ai%ncommitter %cn <%ce> %ct %ci%nencoding %e%n%n%B$'
}

# release_commit_object FILE: the commit object (its bytes as git hashes
# them) that cmake/source-commit-object describes. Its author and committer
# lines take the zone from the ISO date after the time in seconds; an
# encoding header is there when the commit has one. The message is written
# in the commit's own encoding (git archive gives it so), so it goes in as
# it stands.
release_commit_object() {
  # A name or message in another encoding than the locale's is bytes to read.
  local -x LC_ALL=C
  local file="$1" line tree parents parent ident
  local zoned='^(author|committer) (.*) ([0-9]+) [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ([+-][0-9]{4})$'
  [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] || return 1
  {
    IFS= read -r line && [[ "$line" =~ ^tree\ ([0-9a-f]{40})$ ]] && tree="${BASH_REMATCH[1]}" &&
      echo "tree $tree" || return 1
    IFS= read -r line && [[ "$line" =~ ^parents\ ?([0-9a-f\ ]*)$ ]] || return 1
    parents="${BASH_REMATCH[1]}"
    for parent in $parents; do
      [[ "$parent" =~ ^[0-9a-f]{40}$ ]] || return 1
      echo "parent $parent"
    done
    for ident in author committer; do
      IFS= read -r line && [[ "$line" =~ $zoned ]] && [ "${BASH_REMATCH[1]}" = "$ident" ] || return 1
      echo "$ident ${BASH_REMATCH[2]} ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
    done
    IFS= read -r line && [[ "$line" =~ ^encoding\ (.*)$ ]] || return 1
    [ -z "${BASH_REMATCH[1]}" ] || echo "encoding ${BASH_REMATCH[1]}"
    IFS= read -r line && [ -z "$line" ] || return 1
    echo
  } <"$file"
  # The message, as the commit holds it: the file less its own last line end.
  tail -n +7 "$file" | head -c -1
}

# release_check_commit TREE: the stamps of the unpacked source TREE are
# regular files and agree: the commit object their fields make hashes to the
# commit id in cmake/source-commit, names the tree beside it and was
# committed at the time in cmake/source-date-epoch. A stamp changed by hand
# or by a tool changes one of them alone (and release_take_source holds each
# byte of them). What this cannot show: a forger who rewrites the fields,
# the tree and the id together makes a commit object that agrees with
# itself, only not one of this project's history; and a commit with a
# signature or a mergetag, which no placeholder of git archive writes,
# hashes to another id, so it is refused.
release_check_commit() {
  local -x LC_ALL=C
  local tree="$1" stamp template commit recorded epoch object made
  while read -r stamp template; do
    if [ -L "$tree/$stamp" ] || { [ -e "$tree/$stamp" ] && [ ! -f "$tree/$stamp" ]; }; then
      fail "$tree/$stamp is not a regular file"
      return 1
    fi
  done < <(release_stamps)
  read -r commit recorded <"$tree/cmake/source-commit" 2>/dev/null || true
  epoch="$(cat "$tree/cmake/source-date-epoch" 2>/dev/null)" || true
  if [[ ! "$commit" =~ ^[0-9a-f]{40}$ ]] || [[ ! "$recorded" =~ ^[0-9a-f]{40}$ ]]; then
    fail "$tree is neither a git clone nor an unpacked source tarball (cmake/source-commit names no commit)"
    return 1
  fi
  object="$(mktemp)"
  if ! release_commit_object "$tree/cmake/source-commit-object" >"$object"; then
    rm -f "$object"
    fail "$tree/cmake/source-commit-object does not describe a commit"
    return 1
  fi
  made="$({ printf 'commit %s\0' "$(stat -c %s "$object")"; cat "$object"; } | sha1sum | cut -d ' ' -f 1)"
  local committed
  committed="$(sed -n 's/^committer .* \([0-9][0-9]*\) [+-][0-9]\{4\}$/\1/p' "$object")"
  local named
  named="$(sed -n '1s/^tree //p' "$object")"
  rm -f "$object"
  [ "$made" = "$commit" ] ||
    fail "$tree: its commit's fields make commit $made, not $commit as cmake/source-commit says (a stamp was changed, or the commit carries a signature or a mergetag)" ||
    return 1
  [ "$named" = "$recorded" ] ||
    fail "$tree: commit $commit has tree $named, not $recorded as cmake/source-commit says" || return 1
  [ "$committed" = "$epoch" ] ||
    fail "$tree: commit $commit was made at $committed, not at $epoch as cmake/source-date-epoch says" ||
    return 1
}

# release_take_source TREE SOURCE SCAN [OBJECTS]: TREE is an unpacked source
# tarball, or what git archive wrote from a clone; SOURCE gets what git
# archive writes for its commit, and the commit is printed. Its stamps are
# checked first (release_check_commit), then its files: with the stamps as
# the commit holds them, they must make the tree the commit names (git's own
# hash, in a scratch repository SCAN), so nothing was added, changed or
# lost, by hand or by a filter of git archive. With the clone's OBJECTS
# folder, a refusal names the files that differ. Then the commit object
# goes into SCAN and git archives it there, with no configuration but
# tar.umask 0022: SOURCE's files and modes are git's record (0644, 0755
# where git says executable, symlinks only where git has one), whatever the
# umask, tar options or git configuration TREE was unpacked or archived
# with; and each stamp of TREE must be the one written there, byte for byte.
release_take_source() {
  local tree="$1" source="$2" scan="$3" objects="${4:-}" commit recorded
  release_check_commit "$tree" || return 1
  read -r commit recorded <"$tree/cmake/source-commit"
  local git=(env GIT_DIR="$scan" GIT_WORK_TREE="$tree" GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
             GIT_ALTERNATE_OBJECT_DIRECTORIES="$objects" git)
  "${git[@]}" init -q
  "${git[@]}" add -A
  local stamp template blob
  while read -r stamp template; do
    blob="$(printf '%s\n' "$template" | "${git[@]}" hash-object -w --stdin)"
    "${git[@]}" update-index --cacheinfo "100644,$blob,$stamp"
  done < <(release_stamps)
  local made
  made="$("${git[@]}" write-tree)"
  local differ=""
  if [ "$made" != "$recorded" ] && "${git[@]}" cat-file -e "$recorded^{tree}" 2>/dev/null; then
    differ=": $("${git[@]}" diff-tree -r --name-only "$recorded" "$made" | head -n 5 | paste -sd ' ')"
  fi
  [ "$made" = "$recorded" ] ||
    fail "$tree is not the tree of commit $commit: a file was added, changed or lost (tree $made, not $recorded)$differ" ||
    return 1
  release_commit_object "$tree/cmake/source-commit-object" |
    "${git[@]}" hash-object -t commit -w --stdin >/dev/null ||
    fail "git would not store commit $commit" || return 1
  mkdir -p "$source"
  "${git[@]}" -c tar.umask=0022 archive --format=tar "$commit" | tar -x -C "$source" ||
    fail "git archive of commit $commit failed" || return 1
  while read -r stamp template; do
    cmp -s "$tree/$stamp" "$source/$stamp" ||
      fail "$tree/$stamp is not, byte for byte, what git archive writes for commit $commit" ||
      return 1
  done < <(release_stamps)
  echo "$commit"
}

# release_archive CLONE ARCHIVED SCAN SOURCE: CLONE's last commit as git
# archive writes it, into ARCHIVED, then taken as from a tarball into SOURCE
# (release_take_source), so no attribute or filter of the clone's own
# (.git/info/attributes, a smudge filter, eol=crlf) can change what is
# released unnoticed; its commit must be HEAD, whose object the stamps
# describe byte for byte. A shallow clone is refused: its git archive
# leaves out the commit's parents. When HEAD says it cuts a release (its
# message's first line is "Release X"), no earlier commit may say so too.
# Prints the commit.
release_archive() {
  local clone="$1" archived="$2" scan="$3" source="$4" commit head
  if [ "$(git -C "$clone" rev-parse --is-shallow-repository)" = true ]; then
    fail "$clone is a shallow clone, whose git archive leaves out its commit's parents: run git fetch --unshallow there, or release from its source tarball"
    return 1
  fi
  mkdir -p "$archived"
  git -C "$clone" archive --format=tar HEAD | tar -x -C "$archived"
  commit="$(release_take_source "$archived" "$source" "$scan" \
    "$(git -C "$clone" rev-parse --path-format=absolute --git-common-dir)/objects")" || return 1
  head="$(git -C "$clone" rev-parse HEAD)"
  [ "$commit" = "$head" ] || fail "git archive named commit $commit, not HEAD $head" || return 1
  # A commit claims a version by its message's first line alone.
  local claimed record earlier subject
  claimed="$(git -C "$clone" log -1 --no-show-signature --format=%B HEAD | head -n 1)"
  if [[ "$claimed" =~ ^Release\ [0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    while IFS= read -r -d '' record; do
      earlier="${record%%$'\n'*}"
      subject="${record#*$'\n'}"
      subject="${subject%%$'\n'*}"
      [ "$earlier" = "$head" ] || [ "$subject" != "$claimed" ] ||
        fail "commit $earlier cut ${claimed#Release } already, so $head cannot be ${claimed#Release } too: cut the next version" ||
        return 1
    done < <(git -C "$clone" log -z --no-show-signature --format='%H%n%B' HEAD)
  fi
  echo "$commit"
}

# release_preflight SOURCE: what would stop a release of the source tree
# SOURCE only after its builds, said before them, one line each with what to
# change: a CHANGELOG section that lists no change (the Debian changelog's
# entry for it would be empty, which lintian refuses), and project() out of
# step with the CHANGELOG's newest release.
release_preflight() {
  local changelog="$1/CHANGELOG.md" status=0 newest project empty
  newest="$(sed -n 's/^## \[\([0-9]*\.[0-9]*\.[0-9]*\)\] - [0-9-]*$/\1/p' "$changelog" | head -n 1)"
  project="$(sed -n 's/^project(quarterwave VERSION \([0-9.]*\) .*/\1/p' "$1/CMakeLists.txt")"
  if [ -z "$newest" ]; then
    fail "CHANGELOG.md has no release: add a section '## [X.Y.Z] - YYYY-MM-DD' with its changes"
    status=1
  elif [ "$project" != "$newest" ]; then
    fail "CMakeLists.txt's project() says ${project:-no version}, CHANGELOG.md's newest release is $newest: make them one (project(quarterwave VERSION $newest ...), or a section for ${project:-it})"
    status=1
  fi
  empty="$(awk '/^## \[[0-9]/ { if (heading != "" && !listed) print heading; heading = $2; listed = 0; next }
                /^## / { if (heading != "" && !listed) print heading; heading = ""; next }
                /^- / { listed = 1 }
                END { if (heading != "" && !listed) print heading }' "$changelog")"
  local section
  for section in $empty; do
    fail "CHANGELOG.md's section $section lists no change: add its changes under it, each a line '- ...'"
    status=1
  done
  return "$status"
}

# release_rows: the rows of release/artifacts.txt, one a line, its fields
# separated by single spaces.
release_rows() {
  local table
  table="$(dirname "${BASH_SOURCE[0]}")/artifacts.txt"
  sed -e '/^#/d' -e '/^name /d' -e '/^[[:space:]]*$/d' -e 's/[[:space:]][[:space:]]*/ /g' "$table"
}

# release_row BUILDER: that row, as release_rows gives it.
release_row() {
  local row
  row="$(release_rows | awk -v builder="$1" '$1 == builder')"
  [ -n "$row" ] || fail "release/artifacts.txt has no row for $1" || return 1
  echo "$row"
}

# release_arches_of FIELD: the release arches a row's FIELD makes one file
# for each of, or - for a file of its own.
release_arches_of() {
  targets_load
  case "$1" in
    *@arch@* | *@machine@*) printf '%s\n' "${release_arches[@]}" ;;
    *) echo - ;;
  esac
}

# release_expand FIELD VERSION [ARCH]: FIELD of a row with the version, and
# ARCH's arch and machine, put in.
release_expand() {
  local text="${1//@version@/$2}"
  if [ -n "${3:-}" ] && [ "$3" != - ]; then
    targets_load
    text="${text//@arch@/$3}"
    text="${text//@machine@/${target_machine[$3]}}"
  fi
  echo "$text"
}

# release_field BUILDER FIELD VERSION [ARCH]: one field of BUILDER's row
# (file, preset, target, folder, holds or checks), expanded.
release_field() {
  local row file preset target folder holds checks
  row="$(release_row "$1")" || return 1
  read -r _ file preset target folder holds checks <<<"$row"
  case "$2" in
    file) release_expand "$file" "$3" "${4:-}" ;;
    preset) release_expand "$preset" "$3" "${4:-}" ;;
    target) echo "$target" ;;
    folder) release_expand "$folder" "$3" "${4:-}" ;;
    holds) release_expand "$holds" "$3" "${4:-}" | tr ',' '\n' | grep -vx -- - || true ;;
    checks) echo "$checks" ;;
    *) fail "release/artifacts.txt has no field $2" ;;
  esac
}

# release_files VERSION: every artifact's name, one a line: each row's files,
# and SHA256SUMS over them.
release_files() {
  local file arch
  while read -r _ file _; do
    for arch in $(release_arches_of "$file"); do
      release_expand "$file" "$1" "$arch"
    done
  done < <(release_rows)
  echo SHA256SUMS
}

# release_transcripts PROGRAM WORK [EMULATOR] [LINE_END]: every recorded case,
# through the one interface the transcripts have; WORK gets the results.
release_transcripts() {
  local args=("-DPROGRAM=$1" "-DWORK_DIR=$2")
  [ -z "${3:-}" ] || args+=("-DEMULATOR=$3")
  [ -z "${4:-}" ] || args+=("-DLINE_END=$4")
  local log="$2.log"
  if ! cmake "${args[@]}" -P "$(release_root)/tests/run_transcripts.cmake" >"$log" 2>&1; then
    cat "$log" >&2
    fail "transcripts failed for $1"
    return 1
  fi
}

# check_elf PROGRAM ARCH: ARCH's machine code, stripped.
check_elf() {
  check_elf_machine "$1" "$2" || return 1
  file -b "$1" | grep -q ', stripped' || fail "$1 is not stripped"
}

# elf_oldest_linux PROGRAM: the oldest Linux PROGRAM runs on, as its ELF
# note (.note.ABI-tag, which the C library's start-up code carries) names
# it, without trailing .0s: 3.2 for 3.2.0.
elf_oldest_linux() {
  local tag
  tag="$(readelf -nW "$1" | sed -n 's/.*NT_GNU_ABI_TAG .*OS: Linux, ABI: \([0-9.]*\)$/\1/p')"
  [ -n "$tag" ] || fail "$1 has no Linux ABI tag (.note.ABI-tag)" || return 1
  while [[ "$tag" == *.*.0 ]]; do
    tag="${tag%.0}"
  done
  echo "$tag"
}

# readme_oldest_linux README MACHINE: the oldest Linux README's table of
# releases names for the static program of MACHINE: its row says
# "Linux A or later (MACHINE, ...), B or later (...)".
readme_oldest_linux() {
  local cell
  # shellcheck disable=SC2016 # the README's backticks
  cell="$(grep -F '| `quarterwave-<version>-linux-<machine>.tar.gz`' "$1" | cut -d '|' -f 3)"
  grep -oE '[0-9]+(\.[0-9]+)* or later \([^)]*\)' <<<"$cell" |
    awk -v machine="$2" '{ version = $1; sub(/^[^(]*\(/, ""); sub(/\)$/, "")
                           n = split($0, machines, /, */)
                           for (i = 1; i <= n; i++) if (machines[i] == machine) print version }'
}

# package_depends PROGRAM: the Depends line its package must have, from the
# same recipe CPack writes it with (cmake/libc_depends.cmake, which also
# fails when the program needs a library besides the C library).
package_depends() {
  cmake "-Dquarterwave_program=$1" -Dquarterwave_readelf=readelf \
    -P "$(release_root)/cmake/libc_depends.cmake" | sed -n 's/^-- Depends: //p'
}

# A scratch dpkg root holding ARCH's libc6 and what it depends on, as Debian 12
# ships them, downloaded without touching the machine's own apt: a private
# configuration with its own lists, cache and empty status. The packages are
# unpacked and recorded as installed (their maintainer scripts are for a
# real system and are not run), so dpkg checks a dependency on them as it
# would on a machine of that architecture. release_libc_lists APT makes the
# configuration and downloads the packages into the folder APT, once.
release_libc_lists() {
  local apt="$1"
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
  local packages=() each gcc
  gcc="$(gcc_version)"
  for each in "${release_arches[@]}"; do
    packages+=("libc6:$each" "libgcc-s1:$each" "gcc-$gcc-base:$each")
  done
  (cd "$apt/debs" && APT_CONFIG="$apt/apt.conf" apt-get -q download "${packages[@]}" \
     >"$apt/download.log" 2>&1) ||
    { cat "$apt/download.log" >&2; fail "could not download ${packages[*]}"; }
}

# release_libc_root ARCH ROOT APT: such a root, in ROOT, from the packages
# in APT.
release_libc_root() {
  local arch="$1" root="$2" apt="$3"
  release_libc_lists "$apt" || return 1
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/available"
  : >"$root/var/lib/dpkg/status"
  local package deb
  for package in libc6 libgcc-s1 "gcc-$(gcc_version)-base"; do
    deb="$(ls "$apt/debs/${package}"_*_"$arch".deb "$apt/debs/${package}"_*_all.deb 2>/dev/null | head -n 1)"
    [ -n "$deb" ] || fail "no $package for $arch downloaded" || return 1
    dpkg-deb -x "$deb" "$root"
    { dpkg-deb -f "$deb"; echo "Status: install ok installed"; echo; } >>"$root/var/lib/dpkg/status"
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's#^\./#/#; s#^\.\?/\?$#/.#; s#\(.\)/$#\1#' \
      >"$root/var/lib/dpkg/info/$package:$arch.list"
  done
}

# check_deb WORK VERSION FILE [ARCH]: the name says its version and architecture and the control
# file agrees; the program is ARCH's, stripped, needs the C library alone and
# Depends asks for the C library its symbols need, in Debian's form; dpkg
# installs it, without forcing its dependencies, into a
# root that holds ARCH's libc6; and the installed program, run with that
# root's C library, passes every transcript. Its libc6 comes into WORK/apt.
check_deb() {
  local deb="$3" name version arch
  name="$(basename "$deb")"
  version="$(dpkg-deb -f "$deb" Version)"
  arch="$(dpkg-deb -f "$deb" Architecture)"
  [ "$name" = "quarterwave_${version}_$arch.deb" ] ||
    fail "$name says another version or architecture than its control file ($version, $arch)" || return 1
  [ "$version" = "$2" ] || fail "$name is version $version, not $2" || return 1
  [ -z "${4:-}" ] || [ "$arch" = "$4" ] || fail "$name is for $arch, not $4" || return 1
  # Debian orders a version with unreleased changes after the release it
  # follows and before any next one.
  local released="${version%%+*}" next
  next="${released%.*}.$((${released##*.} + 1))"
  if [ "$version" != "$released" ]; then
    dpkg --compare-versions "$version" gt "$released" && dpkg --compare-versions "$version" lt "$next" ||
      fail "$name: Debian does not order $version between $released and $next" || return 1
  fi

  local work="$1/deb-$arch"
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
  local entry
  entry="$(zcat "$work/unpacked/usr/share/doc/quarterwave/changelog.gz" | head -n 1)"
  [[ "$entry" == "quarterwave ($version) "* ]] ||
    fail "$name: its changelog's newest entry is not $version: $entry" || return 1

  local root="$work/root"
  release_libc_root "$arch" "$root" "$1/apt" || return 1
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

# check_lintian WORK VERSION FILE...: no error in any package (one run:
# lintian's start costs more than its look at a package this small).
check_lintian() {
  local log="$1/lintian.log"
  shift 2
  # Its own TMPDIR: lintian leaves files there (mldbm-elf-*).
  mkdir -p "${log%.log}.tmp"
  TMPDIR="${log%.log}.tmp" lintian --fail-on error "$@" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "lintian found errors"; } || return 1
  echo "lintian: no error in $(for deb in "$@"; do basename "$deb"; done | tr '\n' ' ')"
}

# check_static WORK VERSION FILE ARCH: the tarball holds one folder with the
# files release/artifacts.txt names; the program is ARCH's, static and
# stripped, runs on the oldest Linux the README beside it names (its ELF
# note's), and passes every transcript under ARCH's emulator.
check_static() {
  local tarball="$3" version="$2" arch="$4" folder
  folder="$(release_field linux folder "$version" "$arch")" || return 1
  local work="$1/static-$arch"
  rm -rf "$work"
  mkdir -p "$work"
  local listed expected
  listed="$(tar -tzf "$tarball" | sort)"
  expected="$({ echo "$folder/"; release_field linux holds "$version" "$arch" | sed "s#^#$folder/#"; } | sort)"
  [ "$listed" = "$expected" ] || fail "$tarball holds: $(tr '\n' ' ' <<<"$listed")" || return 1
  tar -xzf "$tarball" -C "$work"
  local program="$work/$folder/quarterwave"
  grep -q "^\.TH .* \"quarterwave $version\"" "$work/$folder/quarterwave.1" ||
    fail "$tarball: the man page does not name version $version" || return 1
  check_elf "$program" "$arch" || return 1
  if readelf -lW "$program" | grep -q INTERP || readelf -dW "$program" | grep -q NEEDED; then
    fail "$program is not static"
    return 1
  fi
  local oldest promised
  oldest="$(elf_oldest_linux "$program")" || return 1
  promised="$(readme_oldest_linux "$work/$folder/README.md" "${target_machine[$arch]}")"
  [ "$oldest" = "$promised" ] ||
    fail "$tarball: its program needs Linux $oldest (its ELF note), its README says ${promised:-nothing}" ||
    return 1
  local qemu="${target_emulator[$arch]}" emulator=""
  [ -z "$qemu" ] || emulator="$(command -v "$qemu")"
  release_transcripts "$program" "$work/transcripts" "$emulator" &&
    echo "$(basename "$tarball"): $(file -b "$program" | grep -oE 'static-pie linked|statically linked'), Linux $oldest or later; every transcript passes"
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

# check_windows WORK VERSION FILE: the zip holds the files
# release/artifacts.txt names, the texts in CR LF, the manual as text of
# this version and the README naming it; the .exe needs no MinGW DLL, names
# the release and passes every transcript under wine, every line end CR LF.
check_windows() {
  local zip="$3" version="$2" folder work="$1/windows" member members
  folder="$(release_field windows folder "$version")" || return 1
  mapfile -t members < <(release_field windows holds "$version" | LC_ALL=C sort)
  unzip_exactly "$zip" "$work" "${members[@]}" || return 1
  for member in "${members[@]}"; do
    [[ "$member" == *.exe ]] || ! grep -qv $'\r$' "$work/$folder/$member" ||
      fail "$member in $zip has a line that does not end in CR LF" || return 1
  done
  grep -q 'quarterwave\.txt' "$work/$folder/README.md" ||
    fail "the README in $zip does not name its manual, quarterwave.txt" || return 1
  ! grep -q $'\b' "$work/$folder/quarterwave.txt" ||
    fail "quarterwave.txt in $zip overprints (backspaces)" || return 1
  tail -n 1 "$work/$folder/quarterwave.txt" | grep -q "^quarterwave $version .*QUARTERWAVE(1)"$'\r$' ||
    fail "quarterwave.txt in $zip is not the manual of version $version" || return 1
  local exe="$work/$folder/quarterwave.exe"
  check_dlls "$exe" >/dev/null || return 1
  # Its version resource's text fields name the release (the numeric ones
  # take project()'s numbers alone).
  local named
  named="$(strings -el "$exe" | grep -A 1 -x ProductVersion | tail -n 1)"
  [ "$named" = "$version" ] ||
    fail "$zip: the .exe's ProductVersion is '$named', not $version" || return 1
  (
    wine_prefix_make "$work/wine" >/dev/null || exit 1
    trap 'wine_prefix_remove "$work/wine"' EXIT
    release_transcripts "$exe" "$work/transcripts" "$(wine_emulator "$work/wine")" CRLF
  ) && echo "$(basename "$zip"): every transcript passes under wine, in CR LF"
}

# check_wasi_zip WORK VERSION FILE: the zip holds the files
# release/artifacts.txt names (the WASI module, its runner for node, README.txt
# and LICENSE); the module, run by that runner, passes every
# transcript under this machine's node and under Debian 12's own node 18
# (tools/node.sh), the oldest the runner supports.
check_wasi_zip() {
  local zip="$3" folder work="$1/wasi" members
  folder="$(release_field wasi folder "$2")" || return 1
  mapfile -t members < <(release_field wasi holds "$2" | LC_ALL=C sort)
  unzip_exactly "$zip" "$work" "${members[@]}" || return 1
  local module="$work/$folder/quarterwave.wasm" runner="$work/$folder/wasi-run.mjs"
  release_libc_lists "$1/apt" || return 1
  APT_CONFIG="$1/apt/apt.conf" node18_unpack "$work/node18" || return 1
  local node
  for node in "$(command -v node)" "$work/node18/node"; do
    release_transcripts "$module" "$work/transcripts-$(basename "$node")" \
      "$node;--no-warnings;$runner" || return 1
  done
  echo "$(basename "$zip"): every transcript passes under node $(node --version) and $("$work/node18/node" --version)"
}

# check_web_zip WORK VERSION FILE: the zip holds the page's folder alone, its
# files those its service worker keeps, the worker and the LICENSE, among them a 180 x 180 PNG for
# iOS's home screen; unzipped, the page in chromium, firefox-esr and
# WebKitGTK (under xvfb-run), opened from disk and hosted on 127.0.0.1: every
# case that can be typed gives its recorded output, axe-core and the
# accessibility tree find no fault, the phone's sizes hold and the service
# worker serves it with the server stopped. The cases come from the
# transcript table, as JSON; the test's npm packages from $NODE_MODULES (a
# web/node_modules already installed) or from `npm ci`.
check_web_zip() {
  local zip="$3" folder work="$1/web" kept files root
  root="$(release_root)"
  folder="$(release_field web folder "$2")" || return 1
  # The page is the files its service worker keeps for offline use, and the
  # worker: one file more, or one fewer, and the page breaks offline.
  kept="$(unzip -p "$zip" "$folder/sw.js" | sed -n 's/^const FILES = \[\(.*\)\];$/\1/p' |
    tr -d '"' | tr ',' '\n' | grep -vx '[.]/')"
  [ -n "$kept" ] || fail "$zip: its sw.js names no files to keep" || return 1
  mapfile -t files < <({ printf '%s\nsw.js\n' "$kept"; release_field web holds "$2" | grep -vx @page@; } |
    LC_ALL=C sort)
  unzip_exactly "$zip" "$work" "${files[@]}" || return 1
  file "$work/$folder/apple-touch-icon.png" | grep -q 'PNG image data, 180 x 180' ||
    fail "$zip: apple-touch-icon.png is not a 180 x 180 PNG" || return 1
  local web="$root/web"
  if [ -n "${NODE_MODULES:-}" ]; then
    ln -sfn "$NODE_MODULES" "$web/node_modules"
  elif [ ! -d "$web/node_modules" ]; then
    web_node_modules >"$work/npm.log" 2>&1 ||
      { cat "$work/npm.log" >&2; fail "npm ci in $web failed"; } || return 1
  fi
  xvfb-run -a node "$web/test/browser.mjs" --page "$work/$folder" \
    --cases "$root/tests/transcripts/cases.jsonl" \
    >"$work/browser.log" 2>&1 ||
    { cat "$work/browser.log" >&2; fail "the page in $zip failed in a browser"; } || return 1
  echo "$(basename "$zip"): $(grep -E '^browser:' "$work/browser.log" | tail -n 1)"
}

# check_dos_zip WORK VERSION FILE: the zip holds the files
# release/artifacts.txt names in one folder, every name 8.3 in capitals and the texts in CR LF; the program
# fits one 64 KiB segment, is the one the checked-out source builds here, has
# no x87 instruction in its code (by that build's link map), and passes every
# transcript in DOSBox, every line end CR LF, through a launcher built here.
check_dos_zip() {
  local zip="$3" work="$1/dos" root folder
  root="$(release_root)"
  folder="$(release_field dos folder "$2")" || return 1
  rm -rf "$work"
  mkdir -p "$work/unzipped"
  (cd "$work/unzipped" && unzip -q "$zip") || fail "$zip does not unzip" || return 1
  local listed expected
  listed="$(cd "$work/unzipped" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')"
  expected="$({ echo "./$folder"; release_field dos holds "$2" | sed "s#^#./$folder/#"; } | LC_ALL=C sort |
    tr '\n' ' ')"
  [ "$listed" = "$expected" ] || fail "$zip holds: $listed" || return 1
  local name
  while read -r name; do
    [[ "$name" =~ ^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?(/[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?)*/?$ ]] ||
      fail "$zip: $name is not an 8.3 name" || return 1
  done < <(unzip -Z1 "$zip")
  local text
  for text in $(release_field dos holds "$2" | grep '[.]TXT$'); do
    if grep -qv $'\r$' "$work/unzipped/$folder/$text"; then
      fail "$text in $zip has a line that does not end in CR LF"
      return 1
    fi
  done
  local program="$work/unzipped/$folder/QWAVE.COM" size
  size="$(stat -c %s "$program")"
  [ "$size" -lt 65280 ] || fail "$program is $size bytes, more than a .COM can hold" || return 1
  # The release's own build sees none of the caller's flags; nor may this one.
  { env -u CXXFLAGS -u LDFLAGS cmake -S "$root" --preset dos -B "$work/build" \
    -DBUILD_TESTING=OFF &&
    cmake --build "$work/build" --target quarterwave launch; } \
    >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "the DOS program and launcher did not build"; } || return 1
  cmp -s "$program" "$work/build/qwave.com" ||
    fail "QWAVE.COM in $zip is not the one this source builds" || return 1
  "$root/dos/check-x87.sh" "$program" "$work/build/quarterwave.map" ||
    fail "QWAVE.COM in $zip has x87 instructions" || return 1
  release_transcripts "$program" "$work/transcripts" \
    "$root/dos/run.sh;$work/build/dos/launch.com" CRLF &&
    echo "$(basename "$zip"): QWAVE.COM, $size bytes, no x87 instruction;" \
      "every transcript passes in DOSBox, in CR LF"
}

# check_source WORK VERSION FILE: the committed tree under one top folder, nothing else:
# its stamps agree and its files make the tree its commit names
# (release_take_source), and its name says the version its source gives,
# VERSION.
check_source() {
  local tarball="$3" top
  top="$(basename "$tarball" .tar.gz)"
  if tar -tzf "$tarball" | grep -qvE "^$top/"; then
    fail "$tarball has files outside $top/"
    return 1
  fi
  if tar -tzf "$tarball" | grep -qE "^$top/(\.git|build[^/]*)/"; then
    fail "$tarball holds more than the committed source"
    return 1
  fi
  local work="$1/source" commit version
  rm -rf "$work"
  mkdir -p "$work"
  tar -xzf "$tarball" -C "$work"
  commit="$(release_take_source "$work/$top" "$work/taken" "$work/scan.git")" || return 1
  version="$(release_version "$work/$top")" || return 1
  [ "$top" = "quarterwave-$version" ] ||
    fail "$tarball is named for another version than its source's, $version" || return 1
  [ "$version" = "$2" ] || fail "$tarball is version $version, not $2" || return 1
  echo "$(basename "$tarball"): the tree of commit $commit, whose fields make its id and time"
}

# check_proof WORK VERSION FILE: names the version and commit, ends with the
# sweep's own result line, a pass, and says in its first line when that
# sweep was not the whole proof.
check_proof() {
  local proof="$3" last
  head -n 1 "$proof" | grep -qF "quarterwave $2" || fail "$proof is not of version $2" || return 1
  grep -qE '^commit: [0-9a-f]{40}$' "$proof" || fail "$proof names no commit" || return 1
  last="$(tail -n 1 "$proof")"
  [[ "$last" =~ ^stride\ ([0-9]+),\ [0-9]+\ patterns\ checked,\ no\ mismatch$ ]] ||
    fail "$proof does not end with a passing sweep: $last" || return 1
  if [ "${BASH_REMATCH[1]}" != 1 ] && ! head -n 1 "$proof" | grep -q "NOT THE WHOLE PROOF"; then
    fail "$proof checks every ${BASH_REMATCH[1]}th pattern but its first line does not say so"
    return 1
  fi
  echo "$(basename "$proof"): $(head -n 1 "$proof")"
}

# check_buildinfo WORK VERSION FILE: names the version, the commit and, for
# each package, its architecture and version.
check_buildinfo() {
  local info="$3"
  head -n 1 "$info" | grep -qE "^quarterwave ${2//+/[+]}, commit [0-9a-f]{40}, built on Debian " ||
    fail "$info names no version $2, commit and system" || return 1
  local packages
  packages="$(tail -n +4 "$info")"
  [ -n "$packages" ] && ! grep -qvE '^[a-z0-9][a-z0-9.+-]*:[a-z0-9]+ [^ ]+$' <<<"$packages" ||
    fail "$info has lines that are not 'package:architecture version'" || return 1
  grep -q '^cmake:' <<<"$packages" || fail "$info does not name cmake" || return 1
  echo "$(basename "$info"): $(wc -l <<<"$packages") packages"
}

# release_shown ARGUMENT...: a check's arguments as a line says them, files
# by their names.
release_shown() {
  local argument shown=()
  for argument in "$@"; do
    shown+=("${argument##*/}")
  done
  echo "${shown[*]}"
}

# check_release OUTDIR WORK: every artifact a release wrote, and nothing
# else, each by the checks release/artifacts.txt names, side by side (as many
# as there are cores), each into its log in WORK, a line as each starts and
# ends. WORK (a new or empty folder) goes when every check passed; else it
# stays, with every check's outputs, and the failure names it.
check_release() {
  local outdir version work
  outdir="$(cd "$1" && pwd)"
  mkdir -p "$2"
  work="$(cd "$2" && pwd)"
  targets_load
  version="$(release_version_in "$outdir")" || return 1
  local listed expected
  listed="$(ls "$outdir" | sort)"
  expected="$({ release_files "$version"; signed_release_files "$outdir"; } | sort)"
  [ "$listed" = "$expected" ] ||
    fail "$outdir holds other files than a release: $(diff <(echo "$expected") <(echo "$listed") | grep '^[<>]' | tr '\n' ' ')" ||
    return 1
  (cd "$outdir" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match" || return 1
  release_libc_lists "$work/apt" || return 1

  # Each check's command line, one a line, fields separated by tabs.
  local rows=() row file checks check arch calls=()
  mapfile -t rows < <(release_rows)
  for row in "${rows[@]}"; do
    read -r _ file _ <<<"$row"
    checks="${row##* }"
    local files=() arches=()
    for arch in $(release_arches_of "$file"); do
      files+=("$outdir/$(release_expand "$file" "$version" "$arch")")
      arches+=("$arch")
    done
    for check in ${checks//,/ }; do
      if [[ "$check" == *+ ]]; then
        calls+=("$(printf '%s\t' "${check%+}" "$work" "$version" "${files[@]}")")
        continue
      fi
      local i
      for i in "${!files[@]}"; do
        if [ "${arches[$i]}" = - ]; then
          calls+=("$(printf '%s\t' "$check" "$work" "$version" "${files[$i]}")")
        else
          calls+=("$(printf '%s\t' "$check" "$work" "$version" "${files[$i]}" "${arches[$i]}")")
        fi
      done
    done
  done
  # A signed release's signature and repository lie outside the table, as
  # they lie outside SHA256SUMS.
  if [ -n "$(signed_release_files "$outdir")" ]; then
    calls+=("$(printf '%s\t' check_signature "$work" "$version" "$outdir")")
    calls+=("$(printf '%s\t' check_apt_repository "$work" "$version" "$outdir")")
  fi

  local -A named=() began=()
  local cores count="${#calls[@]}" started=0 finished=0 failed=0 call pid status command
  cores="$(nproc)"
  local from=$SECONDS
  while [ "$finished" -lt "$count" ]; do
    if [ "$started" -lt "$count" ] && [ "$((started - finished))" -lt "$cores" ]; then
      IFS=$'\t' read -r -a command <<<"${calls[$started]}"
      (set -e; "${command[@]}") </dev/null >"$work/check-$started.log" 2>&1 &
      named[$!]="$started"
      began[$!]=$SECONDS
      echo "    [+$((SECONDS - from)) s] started $((started + 1))/$count: ${command[0]} $(release_shown "${command[@]:3}")"
      started=$((started + 1))
      continue
    fi
    status=0
    wait -n -p pid || status=$?
    call="${named[$pid]}"
    IFS=$'\t' read -r -a command <<<"${calls[$call]}"
    finished=$((finished + 1))
    if [ "$status" = 0 ]; then
      echo "    [+$((SECONDS - from)) s] passed $((call + 1))/$count in $((SECONDS - began[$pid])) s: $(tail -n 1 "$work/check-$call.log")"
    else
      failed=$((failed + 1))
      echo "    [+$((SECONDS - from)) s] FAILED $((call + 1))/$count in $((SECONDS - began[$pid])) s: ${command[0]} $(release_shown "${command[@]:3}") (its log: $work/check-$call.log)" >&2
      sed 's/^/      /' "$work/check-$call.log" >&2
    fi
  done
  if [ "$failed" != 0 ]; then
    fail "the release in $outdir has $failed faults (above); every check's outputs are kept in $work"
    return 1
  fi
  rm -rf "$work"
}

# check_apt_install WORK VERSION FILE (as root, on a machine of the
# package's architecture): apt installs it, the installed program passes
# every transcript and its man page is in place, and apt removes it again.
# Its outputs go to WORK/apt-install, which stays when a step failed.
check_apt_install() {
  local work="$1/apt-install" deb name status=0
  deb="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
  name="$(basename "$deb")"
  [ "$(dpkg-deb -f "$deb" Version)" = "$2" ] || fail "$name is not version $2" || return 1
  if dpkg-query -W -f '${Status}' quarterwave 2>/dev/null | grep -q 'ok installed'; then
    fail "quarterwave is installed on this machine already; not touching it"
    return 1
  fi
  rm -rf "$work"
  mkdir -p "$work"
  if ! apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$deb" \
       >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "apt-get did not install $name (its log: $work/install.log)"
    return 1
  fi
  [ -f /usr/share/man/man1/quarterwave.1.gz ] ||
    { fail "$name installed no /usr/share/man/man1/quarterwave.1.gz"; status=1; }
  release_transcripts /usr/bin/quarterwave "$work/transcripts" || status=1
  apt-get -o DPkg::Lock::Timeout=600 remove --purge -y quarterwave >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log" >&2; fail "apt-get did not remove quarterwave"; status=1; }
  [ ! -e /usr/bin/quarterwave ] || { fail "apt left /usr/bin/quarterwave behind"; status=1; }
  if [ "$status" != 0 ]; then
    fail "$name installed by apt did not pass its checks (its outputs: $work)"
    return 1
  fi
  rm -rf "$work"
  echo "$name: installed by apt-get, every transcript passes, removed"
}
