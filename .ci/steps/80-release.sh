#!/usr/bin/env bash
# The release, twice: from two clones at different paths, under different
# umasks, time zones and locales and at different times, tools/release.sh
# must give the same SHA256SUMS. Then lintian checks every package, and the
# source tarball, unpacked, must pass the README's test command as written.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

echo "--- installing the release tools, cross compilers, qemu, mingw-w64 and wine"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends cmake make g++ git dpkg-dev file zip gzip \
  lintian diffoscope-minimal groff-base libgtest-dev qemu-user \
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu \
  g++-mingw-w64-x86-64-win32 wine wine64

work="$(mktemp -d /tmp/quarterwave-release-check.XXXXXX)"
trap 'rm -rf "$work"' EXIT

git clone --quiet . "$work/first"
git clone --quiet . "$work/second/at/another/path"

echo "--- release from $work/first (umask 022, UTC)"
(cd "$work/first" && umask 022 && TZ=UTC LC_ALL=C bash tools/release.sh "$work/a")
echo "--- release from $work/second/at/another/path (umask 002, Pacific/Auckland, C.UTF-8)"
(cd "$work/second/at/another/path" && umask 002 && TZ=Pacific/Auckland LC_ALL=C.UTF-8 \
  bash tools/release.sh "$work/b")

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
(cd "$work/a" && sha256sum --check --quiet SHA256SUMS)
echo "same SHA256SUMS, every artifact matching it"

echo "--- lintian (fails on errors)"
for deb in "$work/a"/*.deb; do
  lintian --fail-on error --display-info "$deb"
done

echo "--- the source tarball and the README's test command"
version="$(sed -n 's/^project(quarterwave VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
tarball="$work/a/quarterwave-$version.tar.gz"
mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
tree="$(ls -d "$work/unpacked"/*)"
if [ -e "$tree/.git" ] || [ -e "$tree/build" ]; then
  echo "$tarball holds more than the committed source" >&2
  exit 1
fi
command="$(awk '/^## Build and run every test/ { found = 1; next }
                found && /^```/ { if (inside) exit; inside = 1; next }
                found && inside { print }' "$tree/README.md")"
if [ -z "$command" ]; then
  echo "the README in $tarball has no test command" >&2
  exit 1
fi
echo "$command"
(cd "$tree" && bash -c "$command")

echo "--- release step done in $((SECONDS - started)) s"
