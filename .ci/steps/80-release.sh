#!/usr/bin/env bash
# The release, twice: from a clone whose git config has tar.umask 0077, and
# from that release's own source tarball unpacked at a path with spaces, as a
# stranger would run it (unpacked with umask 077 and --no-same-permissions,
# setuid, setgid and sticky bits set by hand, run with umask 002, another time
# zone, en_US.UTF-8, a TMPDIR with spaces, the caller's own compilers, flags,
# generator, SOURCE_DATE_EPOCH and dpkg build flags): release/release.sh must
# give the same SHA256SUMS. The first is signed with a throwaway key made here
# (and removed after), whose passphrase is asked for on the terminal and
# display the caller names (a short key id, or a key the home lacks, is
# refused before any build); the second is not signed: the same SHA256SUMS
# shows that signing leaves every file as it is. Then every
# artifact of the first is checked as it was written (release/release-lib.sh: names,
# architectures, Depends, NEEDED, lintian, dpkg into a root holding each
# architecture's libc6, every transcript under the right emulator), in
# en_US.UTF-8, the amd64 package is installed with apt-get and removed, the
# source tarball must be the committed tree, and it must install from source
# and uninstall as the README says; its apt repository is subscribed to,
# installed from, upgraded from and refused when changed
# (release/apt-repository-test.sh). Last, a commit after a release is named
# apart from it (tests/version_clone_test.cmake), and the release must
# refuse a source whose stamps or files were changed: in a tarball by hand,
# in a clone by its own git attributes; a shallow clone; and a second commit
# that says it cuts a version already cut. A commit with an encoding header
# releases.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS
# shellcheck source=release/release-lib.sh
source release/release-lib.sh
# shellcheck source=release/throwaway-key.sh
source release/throwaway-key.sh

# Each release's sweep checks one pattern in this many, so both fit in CI's
# time; the whole sweep is a release's own (CONTRIBUTING.md says why).
sweep_stride=1021

echo "--- installing what a release needs, and diffoscope"
install_packages release-ci

work="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-release-check.XXXXXX")"
gnupg="$work/gnupg"
# On failure the folder stays, with the checks' outputs, and says so; the
# throwaway key goes whatever happens.
trap 'status=$?; throwaway_key_remove "$gnupg"; if [ $status = 0 ]; then rm -rf "$work"; else echo "release step: its files are kept in $work" >&2; fi' EXIT

echo "--- a throwaway signing key in $gnupg"
key="$(throwaway_key_make "$gnupg")"
echo "key $key"

git clone --quiet . "$work/first"
git -C "$work/first" config tar.umask 0077

# en_US.UTF-8 in a folder of this step's own (LOCPATH), so the machine's
# locales stay as they are.
mkdir -p "$work/locales"
localedef -i en_US -f UTF-8 "$work/locales/en_US.UTF-8"
export LOCPATH="$work/locales"

echo "--- release from $work/first (umask 022, UTC), signed with the throwaway key"
(cd "$work/first" && umask 022 && TZ=UTC LC_ALL=C GNUPGHOME="$gnupg" \
  GPG_TTY=/dev/quarterwave-ci-tty DISPLAY=:quarterwave-ci \
  bash release/release.sh --no-check --sweep-stride "$sweep_stride" --signing-key "$key" "$work/a")
throwaway_key_prompted "$gnupg" /dev/quarterwave-ci-tty :quarterwave-ci
echo "--- a short key id, and a key the GnuPG home lacks, are refused before anything is built"
for wrong in "${key:24}" "$(tr 0-9A-F 1-9A-F0 <<<"$key")"; do
  status=0
  GNUPGHOME="$gnupg" bash release/release.sh --signing-key "$wrong" "$work/refused-key" \
    >"$work/refused-key.log" 2>&1 || status=$?
  if [ "$status" != 2 ] || grep -q '^---' "$work/refused-key.log"; then
    echo "the release took --signing-key $wrong (exit status $status)" >&2
    exit 1
  fi
  echo "refused: $(grep -m 1 -v 'logs kept' "$work/refused-key.log")"
  rm -rf "$(sed -n 's#^release: logs kept in \(/.*\)/logs$#\1#p' "$work/refused-key.log")"
done
version="$(release_version_in "$work/a")"

second="$work/second at/another path"
mkdir -p "$second" "$work/temporary files" "$work/caller config/dpkg"
(umask 077 && tar --no-same-permissions -xzf "$work/a/quarterwave-$version.tar.gz" -C "$second")
chmod u+s,g+s "$second/quarterwave-$version/dos/run.sh"
chmod g+s,+t "$second/quarterwave-$version/src"
echo "APPEND CXXFLAGS -O0 -fno-inline" >"$work/caller config/dpkg/buildflags.conf"
echo "--- release from its source tarball in $second (umask 002, Pacific/Auckland, en_US.UTF-8, the caller's compilers and flags)"
(cd "$second/quarterwave-$version" && umask 002 &&
  TZ=Pacific/Auckland LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 TMPDIR="$work/temporary files" \
  CC=clang CXX=clang++ CFLAGS=-O0 CXXFLAGS="-O0 -DNDEBUG=0" LDFLAGS=-Wl,--build-id=sha1 \
  CMAKE_GENERATOR=Ninja CMAKE_BUILD_TYPE=Debug SOURCE_DATE_EPOCH=1 \
  XDG_CONFIG_HOME="$work/caller config" DEB_CXXFLAGS_APPEND=-O1 DEB_BUILD_OPTIONS=noopt \
  bash release/release.sh --no-check --sweep-stride "$sweep_stride" "$work/b")

echo "--- the two releases"
if ! cmp "$work/a/SHA256SUMS" "$work/b/SHA256SUMS"; then
  diff "$work/a/SHA256SUMS" "$work/b/SHA256SUMS" >&2 || true
  for file in "$work/a"/*; do
    name="$(basename "$file")"
    if ! cmp -s "$file" "$work/b/$name"; then
      echo "$name differs:" >&2
      diffoscope --text - "$file" "$work/b/$name" 2>&1 | head -n 80 >&2 || true
    fi
  done
  exit 1
fi
echo "same SHA256SUMS"
if ! diff <(ls "$work/a" | grep -vx -e SHA256SUMS.asc -e apt) <(ls "$work/b"); then
  echo "the unsigned release holds other files than the signed one, less its signature and repository" >&2
  exit 1
fi

echo "--- every artifact of the first release, in en_US.UTF-8"
LC_ALL=en_US.UTF-8 check_release "$work/a" "$work/checks"

echo "--- apt-get install ./quarterwave_${version}_$(dpkg --print-architecture).deb, then removal"
check_apt_install "$work/apt-check" "$version" "$work/a/quarterwave_${version}_$(dpkg --print-architecture).deb"

echo "--- the signature and the apt repository, as a user meets them"
GNUPGHOME="$gnupg" bash release/apt-repository-test.sh "$work/a" "$key"
throwaway_key_remove "$gnupg"
echo "the throwaway key removed"

# The tarball must hold the committed tree, byte for byte, but for the commit
# time, hash and tree export-subst writes into cmake/: .ci/run has already
# run the README's test command on that tree, so it passes in the tarball too.
echo "--- the source tarball against the commit"
mkdir "$work/unpacked"
tar -xzf "$work/a/quarterwave-$version.tar.gz" -C "$work/unpacked"
tree="$work/unpacked/quarterwave-$version"
git -C "$work/first" checkout-index --all --prefix="$work/committed/"
diff -r -x source-date-epoch -x source-commit -x source-commit-object "$work/committed" "$tree"
[ "$(cat "$tree/cmake/source-date-epoch")" = "$(git -C "$work/first" log -1 --format=%ct)" ]
[ "$(cat "$tree/cmake/source-commit")" = "$(git -C "$work/first" log -1 --format="%H %T")" ]
# Its modes are git's (the executables git records, and nothing else, 0755),
# its owners 0, whatever the clone's tar.umask.
listing="$(tar --numeric-owner -tvzf "$work/a/quarterwave-$version.tar.gz")"
if awk '$2 != "0/0" || $1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x)$/' <<<"$listing" | grep .; then
  echo "the source tarball has other owners or modes than 0/0, 0644, 0755 (above)" >&2
  exit 1
fi
diff <(awk '$1 == "-rwxr-xr-x" { print $NF }' <<<"$listing" | sed "s#^quarterwave-$version/##" | sort) \
  <(git -C "$work/first" ls-files -s | awk '$1 == 100755 { print $4 }' | sort)
echo "the committed tree, with the commit's time, hash and tree in cmake/, its modes git's"

# The README's install from source, as written but into a scratch prefix, and
# its removal by the manifest; the package's own forms of the documents stay
# out of it.
readme_block() {
  awk -v start="$1" '$0 ~ start { found = 1; next }
                     found && /^ *```/ { if (inside) exit; inside = 1; next }
                     found && inside { print }' "$tree/README.md"
}
install_command="$(readme_block '^- From source:')"
uninstall_command="$(readme_block '^ *To remove it again')"
if [ -z "$install_command" ] || [ -z "$uninstall_command" ] ||
   ! grep -q -- '--prefix /usr/local' <<<"$install_command"; then
  echo "the README does not say how to install from source and remove it" >&2
  exit 1
fi
prefix="$work/prefix"
echo "--- the README's install from source, into $prefix"
(cd "$tree" && bash -c "${install_command//--prefix \/usr\/local/--prefix $prefix}")
for installed in bin/quarterwave share/man/man1/quarterwave.1 \
                 share/doc/quarterwave/README.md share/doc/quarterwave/LICENSE \
                 share/doc/quarterwave/CHANGELOG.md; do
  if [ ! -f "$prefix/$installed" ]; then
    echo "cmake --install did not install $installed" >&2
    exit 1
  fi
done
release_transcripts "$prefix/bin/quarterwave" "$work/installed-transcripts"
if [ -e "$prefix/share/doc/quarterwave/copyright" ] ||
   [ -e "$prefix/share/man/man1/quarterwave.1.gz" ]; then
  echo "cmake --install installed the Debian-only documents" >&2
  exit 1
fi
echo "--- the README's removal: $uninstall_command"
(cd "$tree" && bash -c "$uninstall_command")
left="$(find "$prefix" -type f)"
if [ -n "$left" ]; then
  echo "removing the install left: $left" >&2
  exit 1
fi

# refused NAME WANTED DIR: the release from DIR stops before building, with
# WANTED in its message.
refused() {
  local status=0
  (cd "$3" && bash release/release.sh --no-check "$work/refused-$1") >"$work/refused-$1.log" 2>&1 ||
    status=$?
  if [ "$status" = 0 ] || ! grep -q "$2" "$work/refused-$1.log"; then
    echo "$1: the release was not refused for '$2' (exit status $status):" >&2
    tail -n 20 "$work/refused-$1.log" >&2
    exit 1
  fi
  echo "$1: refused, $(grep -m 1 "$2" "$work/refused-$1.log")"
  # The work folder a failed release keeps for its logs.
  rm -rf "$(sed -n 's#^release: logs kept in \(/.*\)/logs$#\1#p' "$work/refused-$1.log")"
}
echo "--- a commit after the cut is named apart, from its clone and its tarball"
# Its scratch repository goes in the working folder it is run from.
(clone_test="$PWD/tests/version_clone_test.cmake" && cd "$work" && cmake -P "$clone_test")

echo "--- a source whose stamps or files were changed is refused"
# In the tarball: the time moved by a second, the commit's id by one hex
# digit, its author's time, one file's content; a stamp's bytes that leave
# its fields as they were: a line after cmake/source-commit's first, line
# ends after the time, another calendar day on the author's line, spaces
# around the object's first line; a stamp, or a file, that is a symlink.
changed="$work/changed"
# unpacked NAME: a fresh copy of the unpacked tarball; prints its folder.
unpacked() {
  rm -rf "$changed/$1"
  mkdir -p "$changed/$1"
  tar -xzf "$work/a/quarterwave-$version.tar.gz" -C "$changed/$1"
  echo "$changed/$1/quarterwave-$version"
}
# changed_tarball NAME FILE SED-SCRIPT: the unpacked tarball with FILE edited.
changed_tarball() {
  local copy
  copy="$(unpacked "$1")"
  sed -i "$3" "$copy/$2"
  echo "$copy"
}
# symlinked NAME FILE: the unpacked tarball with FILE moved out of the tree
# and a symlink to it, by its absolute path, in its place.
symlinked() {
  local copy
  copy="$(unpacked "$1")"
  mv "$copy/$2" "$changed/$1/moved"
  ln -s "$changed/$1/moved" "$copy/$2"
  echo "$copy"
}
epoch="$(cat "$tree/cmake/source-date-epoch")"
commit="$(cut -d ' ' -f 1 "$tree/cmake/source-commit")"
other_digit="$(tr 0-9a-f 1-9a-f0 <<<"${commit:0:1}")"
refused epoch-moved "was made at $epoch, not at $((epoch + 1))" \
  "$(changed_tarball epoch-moved cmake/source-date-epoch "s/.*/$((epoch + 1))/")"
refused commit-digit "make commit $commit, not $other_digit${commit:1}" \
  "$(changed_tarball commit-digit cmake/source-commit "s/^${commit:0:1}/$other_digit/")"
refused author-time "as cmake/source-commit says" \
  "$(changed_tarball author-time cmake/source-commit-object '3s/ \([0-9]*\) \([0-9-]* [0-9:]* [+-][0-9]*\)$/ 1 \2/')"
refused file-changed "is not the tree of commit" \
  "$(changed_tarball file-changed src/dialogue.cpp 's/MHz/MHZ/')"
# shellcheck disable=SC2016 # sed's $, not the shell's
refused commit-line-added "cmake/source-commit is not, byte for byte," \
  "$(changed_tarball commit-line-added cmake/source-commit '$a another line')"
# shellcheck disable=SC2016 # sed's $, not the shell's
refused epoch-line-ends "cmake/source-date-epoch is not, byte for byte," \
  "$(changed_tarball epoch-line-ends cmake/source-date-epoch '$s/$/\n\n/')"
refused author-day "cmake/source-commit-object is not, byte for byte," \
  "$(changed_tarball author-day cmake/source-commit-object '3s/ [0-9]\{4\}-[0-9][0-9]-[0-9][0-9] / 1999-01-01 /')"
refused object-spaces "cmake/source-commit-object does not describe a commit" \
  "$(changed_tarball object-spaces cmake/source-commit-object '1s/.*/ & /')"
refused stamp-symlink "cmake/source-date-epoch is not a regular file" \
  "$(symlinked stamp-symlink cmake/source-date-epoch)"
refused file-symlink "is not the tree of commit" "$(symlinked file-symlink LICENSE)"
# In a clone, what git archive writes under the clone's own attributes: a
# smudge filter, CR LF line ends.
for attribute in smudge crlf; do
  rm -rf "$work/clone-$attribute"
  git clone --quiet "$work/first" "$work/clone-$attribute"
  if [ "$attribute" = smudge ]; then
    echo 'src/*.cpp filter=typo' >"$work/clone-$attribute/.git/info/attributes"
    git -C "$work/clone-$attribute" config filter.typo.smudge 'sed s/frequency/frequencz/'
  else
    echo '*.cpp text eol=crlf' >"$work/clone-$attribute/.git/info/attributes"
  fi
  [ -z "$(git -C "$work/clone-$attribute" status --porcelain)" ]
  refused "clone-$attribute" "is not the tree of commit" "$work/clone-$attribute"
done
# A shallow clone: its git archive leaves out the parents.
git clone --quiet --depth 1 "file://$work/first" "$work/clone-shallow"
refused clone-shallow "is a shallow clone" "$work/clone-shallow"
# A signed commit: git archive cannot write its signature. The header is
# put in by hand, as git writes it, so no key is needed.
git clone --quiet "$work/first" "$work/clone-signed"
signed="$(git -C "$work/clone-signed" cat-file commit HEAD |
  sed '/^committer /a gpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END PGP SIGNATURE-----' |
  git -C "$work/clone-signed" hash-object -t commit -w --stdin)"
git -C "$work/clone-signed" reset --quiet --hard "$signed"
refused clone-signed "make commit [0-9a-f]*, not $signed" "$work/clone-signed"
# A second commit that says it cuts the version the clone's history has cut
# already, dated as the CHANGELOG dates it and with [Unreleased] emptied, so
# that its name alone would be the bare version.
released="${version%%+*}"
git clone --quiet "$work/first" "$work/clone-twice"
awk '/^## \[Unreleased\]/ { print; print ""; skip = 1; next } /^## \[/ { skip = 0 } !skip' \
  "$work/first/CHANGELOG.md" >"$work/clone-twice/CHANGELOG.md"
released_on="$(sed -n "s/^## \[$released\] - \([0-9-]*\)$/\1/p" "$work/first/CHANGELOG.md")"
GIT_AUTHOR_DATE="${released_on}T12:00:00+0000" GIT_COMMITTER_DATE="${released_on}T12:00:00+0000" \
  git -C "$work/clone-twice" -c user.name=CI -c user.email=ci@example.org \
  commit --quiet --allow-empty -am "Release $released"
[ "$(release_version "$work/clone-twice")" = "$released" ]
refused clone-twice "cut $released already" "$work/clone-twice"

echo "--- a commit with an encoding header releases"
git clone --quiet "$work/first" "$work/clone-encoding"
git -C "$work/clone-encoding" -c user.name="$(printf 'Ren\351')" -c user.email=ci@example.org \
  -c i18n.commitEncoding=ISO-8859-1 commit --quiet --allow-empty -m "$(printf 'D\351j\340 vu')"
git -C "$work/clone-encoding" cat-file commit HEAD | grep -qx 'encoding ISO-8859-1'
# release_archive is where the release takes its source from a clone.
taken="$(release_archive "$work/clone-encoding" "$work/encoding/archived" "$work/encoding/scan.git" \
  "$work/encoding/source")"
[ "$taken" = "$(git -C "$work/clone-encoding" rev-parse HEAD)" ]
echo "the commit $taken, with its encoding header, is taken as the release's source"

# What the release can tell before it builds, it says then: a commit whose
# newest CHANGELOG section lists nothing, or whose project() is another
# version than the CHANGELOG's.
for mistake in empty-section project; do
  rm -rf "$work/clone-$mistake"
  git clone --quiet "$work/first" "$work/clone-$mistake"
  if [ "$mistake" = empty-section ]; then
    awk '/^## \[[0-9]/ && !seen { seen = 1; print; skip = 1; next } /^## / { skip = 0 } !skip' \
      "$work/first/CHANGELOG.md" >"$work/clone-$mistake/CHANGELOG.md"
    wanted="lists no change"
  else
    sed -i 's/^project(quarterwave VERSION [0-9.]*/project(quarterwave VERSION 0.0.1/' \
      "$work/clone-$mistake/CMakeLists.txt"
    wanted="project() says 0.0.1"
  fi
  git -C "$work/clone-$mistake" -c user.name=CI -c user.email=ci@localhost commit --quiet -am "$mistake"
  begun=$SECONDS
  refused "clone-$mistake" "$wanted" "$work/clone-$mistake"
  [ $((SECONDS - begun)) -lt 60 ] || { echo "clone-$mistake: refused only after $((SECONDS - begun)) s" >&2; exit 1; }
done

echo "--- release step done in $((SECONDS - started)) s"
