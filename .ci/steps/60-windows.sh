#!/usr/bin/env bash
# Cross-builds quarterwave.exe with mingw-w64 and runs the transcript tests on
# it under wine. A Windows text stream ends every line with CR LF, so the
# recorded results must match after that translation, and only after it.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- installing mingw-w64 (win32 threads) and wine"
/usr/bin/python3 tools/packages.py install windows

wine="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-wine.XXXXXX")"
echo "--- preparing the wine prefix $wine/prefix (tools/wine.py)"
/usr/bin/python3 -B tools/wine.py start "$wine"
trap '/usr/bin/python3 -B tools/wine.py stop "$wine"' EXIT
# ctest's emulator is wine in the prefix's environment.
while read -r variable; do
  export "${variable?}"
done < <(/usr/bin/python3 -B tools/wine.py environment "$wine")
unset DISPLAY WAYLAND_DISPLAY

build=build-windows
echo "--- cross-building into $build (the release's .exe)"
cmake --preset windows
cmake --build --preset windows

exe="$build/quarterwave.exe"
echo "--- DLLs $exe imports (none may come from MinGW)"
/usr/bin/python3 -B tools/wine.py dlls "$exe"

echo "--- transcript tests under wine, line ends CR LF"
ctest --preset windows

# The same results, untranslated, must not match: that shows the program wrote
# CR LF itself, and that the comparison above is not blind to line ends.
echo "--- each recorded case, compared with LF line ends, must differ"
cases=0
emulator="$(/usr/bin/python3 -B tools/wine.py emulator "$wine")"
# The cases as the build read them from the table: its transcript tests.
names="$(ctest --preset windows -N -R '^transcript\.' | sed -n 's/^ *Test *#[0-9]*: transcript\.//p')"
[ -n "$names" ]
for name in $names; do
  if output="$(cmake "-DPROGRAM=$exe" "-DEMULATOR=$emulator" \
        -DLINE_END=LF "-DCASE=$name" "-DWORK_DIR=$build/lf-results" \
        -P tests/run_transcripts.cmake 2>&1)"; then
    echo "$name: matched with LF line ends, so it was not written as a text stream" >&2
    exit 1
  fi
  if ! grep -q "differs" <<<"$output" || grep -q "exit status" <<<"$output"; then
    echo "$name: failed for another reason than line ends:" >&2
    echo "$output" >&2
    exit 1
  fi
  cases=$((cases + 1))
done
echo "$cases case(s) differ with LF line ends, as they should"
