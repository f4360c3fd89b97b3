# shellcheck shell=bash
# Sourced by release/release-lib.sh: the release's signature, made with the
# caller's own GnuPG, and its check. Only defines functions.
#
#   signing_passed_environment       # the caller's variables gpg needs, for env -i
#   signing_take_environment         # inside: take them out of the environment
#   signing_check_key FINGERPRINT    # the caller's secret key can sign
#   sign_release ARTIFACTS FINGERPRINT
#   check_signature WORK VERSION OUTDIR
#
# gpg alone sees the caller's GNUPGHOME and what a passphrase prompt needs
# (the terminal, the display, the session bus); no build does. The key stays
# in the caller's GnuPG: what a release holds is the public key and the
# signatures. A signature carries the time it was made, not the commit's:
# the key may be newer than the commit, an expired key must not sign as of
# the past, and the signatures stand outside SHA256SUMS, so every summed
# file is the unsigned release's bytes.

# The variables that reach gpg, each renamed with this prefix on its way
# through the release's env -i, so that only gpg gets them back.
signing_prefix=QUARTERWAVE_GPG_

# signing_passed_environment: NAME=VALUE words for env, NUL-separated:
# GNUPGHOME (the caller's default home when unset) and what pinentry needs.
signing_passed_environment() {
  local name
  printf '%s\0' "${signing_prefix}GNUPGHOME=${GNUPGHOME:-$HOME/.gnupg}"
  local tty="${GPG_TTY:-}"
  [ -n "$tty" ] || ! tty -s || tty="$(tty)"
  [ -z "$tty" ] || printf '%s\0' "${signing_prefix}GPG_TTY=$tty"
  for name in TERM DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS; do
    [ -z "${!name:-}" ] || printf '%s\0' "$signing_prefix$name=${!name}"
  done
}

# signing_take_environment: those variables, out of the environment and into
# signing_env (NAME=VALUE words), which signing_gpg alone passes on.
signing_take_environment() {
  signing_env=()
  local name
  for name in $(compgen -e "$signing_prefix" || true); do
    signing_env+=("${name#"$signing_prefix"}=${!name}")
    unset "$name"
  done
}

# signing_gpg ARGUMENT...: the caller's gpg, with the caller's home.
signing_gpg() {
  env "${signing_env[@]}" gpg --batch "$@"
}

# signing_check_key FINGERPRINT: the caller's GnuPG holds the secret key of
# that full fingerprint, valid and able to sign; prints the fingerprint in
# capitals. A short key id is refused: anyone can make a key that has it.
signing_check_key() {
  local key="${1^^}" listed
  [[ "$key" =~ ^([0-9A-F]{40}|[0-9A-F]{64})$ ]] ||
    fail "--signing-key takes a key's full fingerprint, 40 hex digits" || return 1
  listed="$(signing_gpg --with-colons --list-secret-keys "$key" 2>/dev/null)" ||
    fail "no secret key $key in the caller's GnuPG home" || return 1
  # "sec:VALIDITY:...:CAPABILITIES:..." and then "fpr:...:FINGERPRINT:".
  local primary validity abilities
  primary="$(awk -F: '$1 == "fpr" { print $10; exit }' <<<"$listed")"
  validity="$(awk -F: '$1 == "sec" { print $2; exit }' <<<"$listed")"
  abilities="$(awk -F: '$1 == "sec" { print $12; exit }' <<<"$listed")"
  [ "$primary" = "$key" ] || fail "$key is not a primary key's fingerprint" || return 1
  [[ "$validity" != [erd] ]] || fail "the key $key is expired, revoked or disabled" || return 1
  [[ "$abilities" == *S* ]] || fail "the key $key cannot sign" || return 1
  echo "$key"
}

# signing_sign FINGERPRINT MODE FILE OUTPUT: FILE signed by the key, MODE
# --detach-sign (armoured) or --clearsign.
signing_sign() {
  signing_gpg --local-user "$1" --digest-algo SHA512 --armor --output "$4" "$2" "$3"
}

# signing_export FINGERPRINT FILE: the public key alone, without the
# signatures others made on it, binary in FILE and armoured in FILE's .asc.
signing_export() {
  signing_gpg --export-options export-minimal --export "$1" >"$2.pgp"
  signing_gpg --export-options export-minimal --armor --export "$1" >"$2.asc"
}

# sign_release ARTIFACTS FINGERPRINT: SHA256SUMS.asc, and the apt repository
# of the release's packages, in ARTIFACTS.
sign_release() {
  local artifacts="$1" key="$2" epoch version
  signing_sign "$key" --detach-sign "$artifacts/SHA256SUMS" "$artifacts/SHA256SUMS.asc" || return 1
  version="$(release_version_in "$artifacts")" || return 1
  epoch="$(tar -xzOf "$artifacts/quarterwave-$version.tar.gz" "quarterwave-$version/cmake/source-date-epoch")" ||
    return 1
  local debs=() arch
  targets_load
  for arch in "${release_arches[@]}"; do
    debs+=("$artifacts/quarterwave_${version}_$arch.deb")
  done
  apt_repository_make "$artifacts/$apt_repository_folder" "$epoch" "$key" "${debs[@]}"
}

# signing_verify KEYRING SIGNATURE [FILE]: gpgv's verdict on SIGNATURE (over
# FILE, when it is detached) by a key of KEYRING, and nothing of any other
# keyring; prints the fingerprint of the primary key that signed.
signing_verify() {
  local keyring="$1" home status
  shift
  home="$(mktemp -d)"
  local verdict=0
  status="$(gpgv --homedir "$home" --status-fd 1 --keyring "$keyring" "$@" 2>/dev/null)" || verdict=1
  rm -rf "$home"
  [ "$verdict" = 0 ] || return 1
  # "[GNUPG:] VALIDSIG FPR DATE ... PRIMARY-FPR"
  awk '$2 == "VALIDSIG" { print $NF }' <<<"$status" | grep -E '^[0-9A-F]{40,64}$'
}

# signing_fingerprints KEYRING: the fingerprint of each primary key in it.
signing_fingerprints() {
  local home
  home="$(mktemp -d)"
  GNUPGHOME="$home" gpg --batch --with-colons --show-keys "$1" 2>/dev/null |
    awk -F: '$1 == "pub" { primary = 1; next } $1 == "fpr" && primary { print $10; primary = 0 }'
  rm -rf "$home"
}

# check_signature WORK VERSION OUTDIR: SHA256SUMS.asc is a good signature
# over SHA256SUMS by the one key of the repository's keyring. WORK and
# VERSION are unused: every check of a release takes them.
check_signature() {
  local outdir="$3" keyring signer
  keyring="$outdir/$apt_repository_folder/quarterwave-archive-keyring.pgp"
  signer="$(signing_verify "$keyring" "$outdir/SHA256SUMS.asc" "$outdir/SHA256SUMS")" ||
    fail "SHA256SUMS.asc is not a good signature over SHA256SUMS by the key in $keyring" || return 1
  echo "SHA256SUMS.asc: a good signature by $signer"
}

# signing_files: the files a signature adds to a release, outside
# SHA256SUMS and outside release/artifacts.txt.
signing_files() {
  printf '%s\n' SHA256SUMS.asc "$apt_repository_folder"
}

# signed_release_files OUTDIR: those files, when OUTDIR holds either of them.
signed_release_files() {
  if [ -e "$1/SHA256SUMS.asc" ] || [ -e "$1/$apt_repository_folder" ]; then
    signing_files
  fi
}
