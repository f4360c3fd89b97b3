# shellcheck shell=bash
# Sourced by release/release-lib.sh: the check of the release's signature,
# until the Python checks replace it (release/signing.py signs).
# Only defines functions.
#
#   check_signature WORK VERSION OUTDIR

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
