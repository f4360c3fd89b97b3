# Sourced: a private, headless wine prefix for running quarterwave.exe, made
# now so that making it (which writes notes to stderr) is not part of the
# first test. No display, no prompts for Mono or Gecko, none of wine's own
# notes on stderr. Call wine_prefix_remove when done (a trap, say).
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-wine.XXXXXX")"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# tests/run_transcripts.cmake's EMULATOR under this prefix; WINEDEBUG above keeps
# wine's notes off the program's stderr.
wine_emulator="$(command -v wine)"

wine_prefix_remove() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.wineboot.log"
}

echo "--- preparing the wine prefix $WINEPREFIX"
# Its log beside the prefix, and on stderr if it fails.
if ! wine wineboot --init </dev/null >"$WINEPREFIX.wineboot.log" 2>&1 || ! wineserver -w; then
  cat "$WINEPREFIX.wineboot.log" >&2
  echo "wine-prefix: wineboot failed in $WINEPREFIX (its log above)" >&2
  rm -rf "$WINEPREFIX" "$WINEPREFIX.wineboot.log"
  return 1
fi
# One server for the whole run. A server started by wine shuts itself down
# three seconds after its last program ends, and kills whatever program
# arrives while it does ("wine client error:0: recvmsg: Connection reset by
# peer", exit status 1); a persistent one lives until wine_prefix_remove.
wineserver --persistent </dev/null >/dev/null 2>&1
