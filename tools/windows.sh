# shellcheck shell=bash
# Sourced: running and checking quarterwave.exe on Linux. Only defines
# functions.
#
#   source tools/windows.sh
#   wine_prefix_make FOLDER && trap 'wine_prefix_remove FOLDER' EXIT
#   wine_emulator FOLDER       # tests/run_transcripts.cmake's EMULATOR
#   check_dlls EXE
#
# Debian's wine has two habits a test harness must work with. The wineserver
# a wine program starts for itself runs with -p0 (/usr/lib/wine/wineserver):
# it shuts down, and ends the programs its session started, the moment its
# last program ends, so a prefix made by one is booted afresh by the next
# server while the tests run. And the server keeps its socket in a folder of
# TMPDIR (wine-XXXXXX), named in the prefix's file "wineserver" relative to
# the TMPDIR of each wine program, and never removed: a program with another
# TMPDIR finds no server and starts a second one on the same prefix. So one
# persistent server runs from before the prefix is made until it is removed,
# and every wine program of the prefix, and its server, gets the same TMPDIR,
# a folder beside the prefix.

# wine_environment FOLDER: the environment of every wine program of FOLDER's
# prefix, one VARIABLE=VALUE a line: no display, no prompts for Mono or
# Gecko, none of wine's own notes on stderr.
wine_environment() {
  printf '%s\n' "WINEPREFIX=$1/prefix" "TMPDIR=$1/tmp" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
}

# wine_emulator FOLDER: wine in that environment, as a CMake list (the
# EMULATOR of tests/run_transcripts.cmake).
wine_emulator() {
  local list
  list="$(command -v env);-u;DISPLAY;-u;WAYLAND_DISPLAY;$(wine_environment "$1" | paste -sd ';')"
  echo "$list;$(command -v wine)"
}

# wine_prefix_make FOLDER: a private, headless wine prefix in FOLDER (a new
# folder), its server started first and left running, persistent, and the
# prefix made and booted under it, so that neither making it (which writes
# notes to stderr) nor a server's start or end falls in a test. Exports its
# environment, for callers that run wine through another emulator (ctest's).
# Call wine_prefix_remove FOLDER when done (a trap, say).
wine_prefix_make() {
  local folder="$1" line
  [ -n "$folder" ] || { echo "wine_prefix_make: give it a folder" >&2; return 1; }
  mkdir -p "$folder/prefix" "$folder/tmp"
  while read -r line; do
    export "${line?}"
  done < <(wine_environment "$folder")
  unset DISPLAY WAYLAND_DISPLAY
  echo "--- preparing the wine prefix $WINEPREFIX"
  # Its log beside the prefix, and on stderr if it fails.
  if ! wineserver --persistent </dev/null >"$folder/wineserver.log" 2>&1 ||
     ! wine wineboot --init </dev/null >"$folder/wineboot.log" 2>&1; then
    cat "$folder/wineserver.log" "$folder/wineboot.log" >&2
    echo "wine: wineboot failed in $WINEPREFIX (its log above)" >&2
    wine_prefix_remove "$folder"
    return 1
  fi
}

# wine_prefix_remove FOLDER: its server and every program of it ended (wineserver -k
# waits for that), then the folder.
wine_prefix_remove() {
  WINEPREFIX="$1/prefix" TMPDIR="$1/tmp" wineserver -k 2>/dev/null || true
  rm -rf "$1"
}

# check_dlls EXE: the .exe needs no MinGW DLL beside it, only Windows' own.
check_dlls() {
  local dlls
  dlls="$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')"
  [ -n "$dlls" ] || { echo "$1 imports no DLL: is it a Windows program?" >&2; return 1; }
  if grep -Eiq 'libgcc|libstdc|winpthread' <<<"$dlls"; then
    echo "$1 needs a MinGW DLL beside it: $(tr '\n' ' ' <<<"$dlls")" >&2
    return 1
  fi
  echo "$(basename "$1") imports $(tr '\n' ' ' <<<"$dlls")"
}
