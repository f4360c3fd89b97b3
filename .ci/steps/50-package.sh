#!/usr/bin/env bash
# The Debian package and the install tree: builds the .deb as a Debian build
# would (Release, Debian's hardening flags), has lintian check it, runs the
# packaged program through every transcript, and checks a plain install.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

echo "--- installing the packaging tools"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends cmake make g++ dpkg-dev file groff-base gzip lintian

# Packaged modes must not follow the umask (lintian: non-standard-dir-perm).
umask 022
build=build-package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$build"

echo "--- configuring and building a Release build in $build"
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARTERWAVE_UNIT_TESTS=OFF
cmake --build "$build" --parallel 4

echo "--- man page"
ctest --test-dir "$build" -R '^man_page$' --output-on-failure --no-tests=error

echo "--- cpack -G DEB"
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/quarterwave_*.deb)
expected="quarterwave_$(dpkg-deb -f "$deb" Version)_$(dpkg --print-architecture).deb"
if [ "$(basename "$deb")" != "$expected" ]; then
  echo "package is named $(basename "$deb"), expected $expected" >&2
  exit 1
fi
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "--- lintian (fails on errors; warnings and notes are shown)"
lintian --fail-on error --display-info "$deb"

echo "--- the packaged program"
dpkg-deb -x "$deb" "$work/root"
program="$work/root/usr/bin/quarterwave"
file "$program"
if ! file "$program" | grep -q ', stripped'; then
  echo "$program is not stripped" >&2
  exit 1
fi
for packaged in usr/share/man/man1/quarterwave.1.gz usr/share/doc/quarterwave/copyright; do
  if [ ! -f "$work/root/$packaged" ]; then
    echo "the package has no $packaged" >&2
    exit 1
  fi
done
cmake -DPROGRAM="$program" -DWORK_DIR="$work/transcripts" -P tests/run_transcripts.cmake

echo "--- cmake --install into a scratch prefix"
cmake --install "$build" --prefix "$work/prefix"
for installed in bin/quarterwave share/man/man1/quarterwave.1 \
                 share/doc/quarterwave/README.md share/doc/quarterwave/LICENSE \
                 share/doc/quarterwave/CHANGELOG.md; do
  if [ ! -f "$work/prefix/$installed" ]; then
    echo "cmake --install did not install $installed" >&2
    exit 1
  fi
done
test -x "$work/prefix/bin/quarterwave"
# The package's own forms of the documents stay out of a plain install.
if [ -e "$work/prefix/share/doc/quarterwave/copyright" ] ||
   [ -e "$work/prefix/share/man/man1/quarterwave.1.gz" ]; then
  echo "cmake --install installed the Debian-only documents" >&2
  exit 1
fi

echo "--- package step done in $((SECONDS - started)) s"
