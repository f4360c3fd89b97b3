#!/usr/bin/env bash
# The release, as tests/release/ holds it (each test's header says what it
# shows), all in one work folder, with the release's own python3:
#
# - releases.py: the release twice, signed from a clone and unsigned from
#   its own source tarball as a stranger would run it, the same SHA256SUMS;
#   a signed release refused while the README publishes another key; every
#   check of the first; the tarball against the commit; the README's
#   install from source.
# - apt_test.py: the signature and the apt repository as a user meets them,
#   its package installed by apt-get and removed again.
# - refusals.py: every source the release refuses, before any build.
#
# Nothing may be left in the step's TMPDIR; the throwaway key's agent is
# stopped and its home removed whatever happens.
set -euo pipefail
cd "$(dirname "$0")/../.."

work="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-release-check.XXXXXX")"
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
trap 'status=$?
  GNUPGHOME="$work/gnupg" gpgconf --kill all 2>/dev/null || true
  if [ $status = 0 ]; then rm -rf "$work"; else echo "release step: its files are kept in $work" >&2; fi' EXIT

/usr/bin/python3 -B tests/release/releases.py "$work"
/usr/bin/python3 -B tests/release/apt_test.py "$work"
/usr/bin/python3 -B tests/release/refusals.py "$work"

GNUPGHOME="$work/gnupg" gpgconf --kill all
rm -rf "$work/gnupg"
echo "the throwaway key removed"
left="$(ls -A "$work/tmp")"
[ -z "$left" ] || { echo "release step: left in its TMPDIR: $left" >&2; exit 1; }
