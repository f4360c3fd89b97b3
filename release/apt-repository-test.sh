#!/usr/bin/env bash
# The signed release in OUTDIR as a user meets it, with the key that signed
# it in $GNUPGHOME (CI's throwaway key), as root on an amd64 Debian 12:
#
#   release/apt-repository-test.sh OUTDIR FINGERPRINT
#
# - gpgv, given the repository's keyring alone, accepts SHA256SUMS.asc and
#   refuses it over a changed SHA256SUMS; the README's check passes, and the
#   README puts the keyring where the .sources' Signed-By looks for it;
# - Debian's own apt, with lists, cache, state, sources, preferences and
#   trusted keys of its own and a file:// source made from the repository's
#   quarterwave.sources, updates from a copy of the folder, finds
#   quarterwave at the release's version for every architecture and
#   installs the amd64 package;
# - a changed InRelease, a changed Packages and a changed .deb are each
#   refused;
# - the folder replaced by a repository of a later version (the same
#   packages repacked at it, signed by the same key), apt upgrade takes the
#   later one, and a package of another name in it is not installable (the
#   repository's preferences); then apt removes quarterwave again.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=release/release-lib.sh
source release/release-lib.sh
targets_load

if [ $# != 2 ] || [ -z "${GNUPGHOME:-}" ]; then
  echo "usage: GNUPGHOME=HOME release/apt-repository-test.sh OUTDIR FINGERPRINT" >&2
  exit 2
fi
outdir="$(cd "$1" && pwd)"
signing_env=("GNUPGHOME=$GNUPGHOME")
key="$(signing_check_key "$2")"
version="$(release_version_in "$outdir")"
repo="$outdir/$apt_repository_folder"
keyring="$repo/quarterwave-archive-keyring.pgp"
arch="$(dpkg --print-architecture)"

if dpkg-query -W -f '${Status}' quarterwave 2>/dev/null | grep -q 'ok installed'; then
  echo "quarterwave is installed on this machine already; not touching it" >&2
  exit 1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-apt-repository.XXXXXX")"
installed=0
# Whatever fails, the machine is left without quarterwave.
trap 'status=$?
  [ "$installed" = 0 ] || apt-get -q remove --purge -y quarterwave >/dev/null 2>&1 || status=1
  rm -rf "$work"
  exit $status' EXIT

echo "--- gpgv with the repository's keyring: SHA256SUMS.asc"
# The README's form: gpgv with --keyring reads no other keyring.
gpgv --keyring "$keyring" "$outdir/SHA256SUMS.asc" "$outdir/SHA256SUMS"
cp "$outdir/SHA256SUMS" "$work/SHA256SUMS"
# One hex digit of the first sum, changed.
sed -i '1y/0123456789abcdef/123456789abcdef0/' "$work/SHA256SUMS"
cmp -s "$outdir/SHA256SUMS" "$work/SHA256SUMS" && { echo "the changed SHA256SUMS is not changed" >&2; exit 1; }
if gpgv --keyring "$keyring" "$outdir/SHA256SUMS.asc" "$work/SHA256SUMS" 2>"$work/gpgv.log"; then
  echo "gpgv accepted SHA256SUMS.asc over a changed SHA256SUMS" >&2
  exit 1
fi
echo "refused over a changed SHA256SUMS: $(grep -m 1 'BAD' "$work/gpgv.log")"

echo "--- the README's commands, with the keyring where the .sources' Signed-By has it"
keyring_name="$(basename "$apt_repository_keyring")"
if ! grep -qxF "sudo wget -O $apt_repository_keyring https://HOST/$apt_repository_folder/$keyring_name" README.md ||
   ! grep -qF " /etc/apt/sources.list.d/quarterwave.sources https://HOST/$apt_repository_folder/quarterwave.sources" README.md ||
   ! grep -qF " /etc/apt/preferences.d/quarterwave.pref https://HOST/$apt_repository_folder/quarterwave.pref" README.md; then
  echo "the README does not install the keyring at $apt_repository_keyring, the .sources and the preferences" >&2
  exit 1
fi
readme_check="$(grep -m 1 "^gpgv --keyring $apt_repository_keyring " README.md)" ||
  { echo "the README shows no gpgv check with $apt_repository_keyring" >&2; exit 1; }
(cd "$outdir" && bash -c "${readme_check//$apt_repository_keyring/$keyring}")

# apt_as NAME ARGUMENT...: apt of the subscription NAME (apt_private).
apt_as() {
  local name="$1"
  shift
  APT_CONFIG="$work/$name/apt.conf" "$@"
}

# The folder as published, which a later release replaces.
served="$work/served"
cp -R "$repo" "$served"
echo "--- apt subscribed to the repository, with state of its own"
apt_private "$work/user" "$served" /var/lib/dpkg/status
apt_private_update "$work/user"
for each in "${release_arches[@]}"; do
  found="$(apt_as user apt-cache show "quarterwave:$each" | sed -n 's/^Version: //p')"
  [ "$found" = "$version" ] || { echo "apt finds quarterwave '$found' for $each, not $version" >&2; exit 1; }
done
echo "apt finds quarterwave $version for ${release_arches[*]}"
installed=1
apt_as user apt-get -q install -y quarterwave
[ "$(dpkg-query -W -f '${Version} ${Architecture}' quarterwave)" = "$version $arch" ] ||
  { echo "apt did not install quarterwave $version for $arch" >&2; exit 1; }
release_transcripts /usr/bin/quarterwave "$work/transcripts"
echo "apt installed quarterwave $version for $arch from the repository; every transcript passes"

# refused NAME SED-SCRIPT FILE: a copy of the folder with FILE edited is
# refused: apt-get update fails, or, for a package, its download does.
refused() {
  local name="$1" script="$2" file="$3" copy="$work/refused-$1"
  cp -R "$repo" "$copy"
  if [[ "$file" == *.deb ]]; then
    # One byte near the middle, so the size stays and the hash alone tells.
    local size
    size="$(stat -c %s "$copy/$file")"
    printf '\x5a' | dd of="$copy/$file" bs=1 seek="$((size / 2))" conv=notrunc status=none
  else
    sed -i "$script" "$copy/$file"
  fi
  cmp -s "$repo/$file" "$copy/$file" && { echo "$name: $file is not changed" >&2; exit 1; }
  apt_private "$work/apt-$name" "$copy"
  local log="$work/apt-$name/refused.log" status=0
  if [[ "$file" == *.deb ]]; then
    apt_private_update "$work/apt-$name"
    mkdir "$work/apt-$name/download"
    (cd "$work/apt-$name/download" && apt_as "apt-$name" apt-get -q download "quarterwave:amd64") \
      >"$log" 2>&1 || status=$?
  else
    apt_as "apt-$name" apt-get -q update >"$log" 2>&1 || status=$?
    # Nothing of it may be in the lists either.
    if apt_as "apt-$name" apt-cache show quarterwave:amd64 >/dev/null 2>&1; then
      status=0
    fi
  fi
  if [ "$status" = 0 ]; then
    echo "$name: apt took a repository with $file changed:" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "$name: refused, $(grep -m 1 '^[EW]:' "$log")"
}
echo "--- changed files are refused"
dist="dists/$apt_repository_suite"
refused InRelease 's/^\(Date: .*\)[0-9]\( UTC\)$/\1X\2/' "$dist/InRelease"
refused Packages 's/^\(Description: .\)/\1x/' "$dist/$apt_repository_component/binary-amd64/Packages"
refused deb '' "pool/$apt_repository_component/q/quarterwave/quarterwave_${version}_amd64.deb"

echo "--- a later version replaces the folder; apt upgrade takes it"
released="${version%%+*}"
later="${released%.*}.$((${released##*.} + 1))"
# repack DEB VERSION PACKAGE: DEB as PACKAGE at VERSION, in $work/later-debs.
repack() {
  local tree="$work/repack"
  rm -rf "$tree"
  dpkg-deb -R "$1" "$tree"
  sed -i -e "s/^Version: .*/Version: $2/" -e "s/^Package: .*/Package: $3/" "$tree/DEBIAN/control"
  mkdir -p "$work/later-debs"
  dpkg-deb --root-owner-group -b "$tree" "$work/later-debs/${3}_${2}_$(dpkg-deb -f "$1" Architecture).deb" >/dev/null
}
for each in "${release_arches[@]}"; do
  repack "$outdir/quarterwave_${version}_$each.deb" "$later" quarterwave
done
repack "$outdir/quarterwave_${version}_amd64.deb" "$later" quarterwave-other
epoch="$(tar -xzOf "$outdir/quarterwave-$version.tar.gz" "quarterwave-$version/cmake/source-date-epoch")"
apt_repository_make "$work/later" "$((epoch + 86400))" "$key" "$work/later-debs"/*.deb
rm -rf "$served"
cp -R "$work/later" "$served"
apt_private_update "$work/user"
apt_as user apt -q upgrade -y 2>&1 | grep -v '^WARNING: apt does not have a stable CLI interface'
[ "$(dpkg-query -W -f '${Version}' quarterwave)" = "$later" ] ||
  { echo "apt upgrade did not take quarterwave $later" >&2; exit 1; }
echo "apt upgrade took quarterwave $later"
apt_as user apt-cache policy quarterwave-other >"$work/policy.log"
if ! grep -qx '  Candidate: (none)' "$work/policy.log" || ! grep -qE "^ +$later -1\$" "$work/policy.log" ||
   apt_as user apt-get -q install -s quarterwave-other >"$work/other.log" 2>&1; then
  echo "the repository's preferences let it give quarterwave-other:" >&2
  cat "$work/policy.log" >&2
  exit 1
fi
echo "quarterwave-other from the same repository: pinned at -1, not installable"

apt_as user apt-get -q remove --purge -y quarterwave
installed=0
[ ! -e /usr/bin/quarterwave ] || { echo "apt left /usr/bin/quarterwave behind" >&2; exit 1; }
echo "apt removed quarterwave"
