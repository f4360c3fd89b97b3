#!/bin/sh
# The maintainer's command for a release; release/release.py is the release
# (release/release.sh --help says its options). Debian's own python3,
# whatever else is first on the caller's PATH, writing no __pycache__ into
# the source it releases.
exec /usr/bin/python3 -B "$(dirname "$0")/release.py" "$@"
