#!/usr/bin/env bash
# Cross-builds quarterwave.exe with mingw-w64 and runs its tests under wine
# (tests/CMakeLists.txt): every transcript, whose results must match in CR LF,
# as a Windows text stream ends its lines, and each one differing with LF, by
# the line ends alone; a write whose reader has gone; the DLLs it imports,
# none of MinGW. They run in a prefix of the build's own, which a test fixture
# makes before them and removes after (tools/wine.py).
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing mingw-w64 (win32 threads) and wine"
/usr/bin/python3 tools/packages.py install windows

cmake --workflow --preset windows
