#!/bin/sh
# The maintainer's command for a release; release/release.py is the release
# (release/release.sh --help says its options):
#
#   release/release.sh [--sweep-stride N] [--no-check] [--signing-key FINGERPRINT] OUTDIR
#
# Debian's own python3, whatever else is first on the caller's PATH.
exec /usr/bin/python3 "$(dirname "$0")/release.py" "$@"
