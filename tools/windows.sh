# shellcheck shell=bash
# Sourced: running and checking quarterwave.exe on Linux. Only defines
# functions.
#
#   source tools/windows.sh
#   wine_prefix_make && trap wine_prefix_remove EXIT
#   check_dlls EXE

# wine_prefix_make: a private, headless wine prefix for running
# quarterwave.exe, made now so that making it (which writes notes to stderr)
# is not part of the first test. No display, no prompts for Mono or Gecko,
# none of wine's own notes on stderr; wine_emulator is
# tests/run_transcripts.cmake's EMULATOR under it. Call wine_prefix_remove
# when done (a trap, say).
wine_prefix_make() {
  WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-wine.XXXXXX")"
  export WINEPREFIX
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  # shellcheck disable=SC2034 # for the callers
  wine_emulator="$(command -v wine)"
  echo "--- preparing the wine prefix $WINEPREFIX"
  # Its log beside the prefix, and on stderr if it fails.
  if ! wine wineboot --init </dev/null >"$WINEPREFIX.wineboot.log" 2>&1 || ! wineserver -w; then
    cat "$WINEPREFIX.wineboot.log" >&2
    echo "wine: wineboot failed in $WINEPREFIX (its log above)" >&2
    rm -rf "$WINEPREFIX" "$WINEPREFIX.wineboot.log"
    return 1
  fi
  # One server for the whole run. A server started by wine shuts itself down
  # three seconds after its last program ends, and kills whatever program
  # arrives while it does ("wine client error:0: recvmsg: Connection reset by
  # peer", exit status 1); a persistent one lives until wine_prefix_remove.
  wineserver --persistent </dev/null >/dev/null 2>&1
}

wine_prefix_remove() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.wineboot.log"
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
