# shellcheck shell=bash
# Sourced by CI's release step: a signing key made for one run, which signs
# as a maintainer's key does, through gpg-agent and a passphrase prompt.
# Only defines functions.
#
#   throwaway_key_make HOME            # prints the new key's fingerprint
#   throwaway_key_prompted HOME TTY DISPLAY
#   throwaway_key_remove HOME
#
# The passphrase is random, made in the run and kept in HOME alone. The
# prompt is a pinentry of its own that answers with it and writes down what
# gpg-agent told it (never the passphrase), so the run can show that the
# terminal and display of the caller reached the prompt.

# throwaway_key_make HOME: a new GnuPG home HOME holding an Ed25519 signing
# key of a day's life, its passphrase asked for at every signature.
throwaway_key_make() {
  local home="$1"
  mkdir -m 700 "$home"
  head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$home/passphrase"
  cat >"$home/pinentry" <<'EOF'
#!/bin/bash
# A pinentry for the throwaway key: every PIN asked for is the passphrase.
here="$(dirname "$0")"
echo "argv: $*" >>"$here/pinentry.log"
echo "OK ready"
while IFS= read -r line; do
  echo "$line" >>"$here/pinentry.log"
  case "$line" in
    GETPIN) printf 'D %s\nOK\n' "$(cat "$here/passphrase")" ;;
    BYE) echo OK; exit 0 ;;
    *) echo OK ;;
  esac
done
EOF
  chmod 700 "$home/pinentry"
  printf '%s\n' "pinentry-program $home/pinentry" "default-cache-ttl 0" "max-cache-ttl 0" \
    >"$home/gpg-agent.conf"
  GNUPGHOME="$home" gpg --batch --quiet --pinentry-mode loopback --passphrase-file "$home/passphrase" \
    --quick-generate-key 'quarterwave CI throwaway key <ci@example.invalid>' ed25519 sign 1d || return 1
  # An agent started again knows no passphrase: the next signature asks.
  GNUPGHOME="$home" gpgconf --kill gpg-agent
  GNUPGHOME="$home" gpg --batch --with-colons --list-secret-keys 2>/dev/null |
    awk -F: '$1 == "fpr" { print $10; exit }'
}

# throwaway_key_prompted HOME TTY DISPLAY: the key's prompt was shown, on
# terminal TTY and display DISPLAY.
throwaway_key_prompted() {
  local log="$1/pinentry.log"
  grep -qx 'GETPIN' "$log" 2>/dev/null || fail "no passphrase was asked for" || return 1
  grep -qxF "OPTION ttyname=$2" "$log" || fail "the passphrase prompt was not on $2" || return 1
  grep -qxF -- "argv: --display $3" "$log" || fail "the passphrase prompt was not on display $3" || return 1
  echo "the passphrase was asked for $(grep -cx GETPIN "$log") times, on $2 and display $3"
}

# throwaway_key_remove HOME: its agent stopped, and the home gone.
throwaway_key_remove() {
  [ -d "$1" ] || return 0
  GNUPGHOME="$1" gpgconf --kill all 2>/dev/null || true
  rm -rf "$1"
}
