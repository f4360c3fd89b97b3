# shellcheck shell=bash
# Sourced by release/release-lib.sh: the check of the signed release's apt
# repository, until the Python checks replace it (release/signing.py makes
# the repository). Only defines functions.
#
#   apt_private WORK REPO [DPKG-STATUS]   # apt subscribed to REPO, all in WORK
#   check_apt_repository WORK VERSION OUTDIR
#
# The repository, at the root of its folder: the keyring (binary, and
# armoured beside it), the deb822 .sources a user puts in
# /etc/apt/sources.list.d/, and the preferences that let it give the
# quarterwave package and no other; then dists/ and pool/ as apt reads them.
# Its indexes are the same bytes on every rebuild (their one time, the
# Release's Date, is the commit's); InRelease and Release.gpg are signed at
# the time of signing.

apt_repository_folder=apt
apt_repository_suite=stable
apt_repository_component=main
apt_repository_origin=quarterwave
# Where the README has a user keep the keyring: the .sources' Signed-By.
apt_repository_keyring=/etc/apt/keyrings/quarterwave-archive-keyring.pgp
# The .sources' URI until the maintainer writes in the host's: a name that
# never resolves (.invalid is reserved for that).
apt_repository_placeholder=https://example.invalid/quarterwave/apt/

# MD5 and SHA-1 are left out of the indexes: apt trusts neither.
apt_ftparchive() {
  apt-ftparchive -o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false "$@"
}

# apt_repository_indexes REPO EPOCH ARCH...: the unsigned indexes of the
# packages under REPO/pool: each ARCH's Packages, and the Release over them
# dated EPOCH.
apt_repository_indexes() {
  local repo="$1" epoch="$2" arch
  shift 2
  local dist="$repo/dists/$apt_repository_suite"
  for arch in "$@"; do
    mkdir -p "$dist/$apt_repository_component/binary-$arch"
    (cd "$repo" && apt_ftparchive --arch "$arch" packages pool) \
      >"$dist/$apt_repository_component/binary-$arch/Packages" || return 1
  done
  local field=APT::FTPArchive::Release
  (cd "$dist" && apt_ftparchive -o "$field::Origin=$apt_repository_origin" \
    -o "$field::Label=$apt_repository_origin" -o "$field::Suite=$apt_repository_suite" \
    -o "$field::Components=$apt_repository_component" -o "$field::Architectures=$*" \
    -o "$field::Description=quarterwave, a calculator for a quarter-wave vertical antenna" \
    -o "$field::Date=$(LC_ALL=C date -u -d "@$epoch" '+%a, %d %b %Y %H:%M:%S UTC')" \
    release .) >"$repo/Release.new" || return 1
  mv "$repo/Release.new" "$dist/Release"
}

# apt_private WORK REPO [DPKG-STATUS]: WORK/apt.conf, for APT_CONFIG, makes
# apt a subscriber of the repository folder REPO (file://) and of nothing
# else, as the README has a user subscribe: REPO's keyring copied to
# WORK/keyrings, its .sources (the URI and Signed-By pointing there) and
# preferences, and lists, cache and state of its own, no key of the
# machine's trusted. DPKG-STATUS is the machine's dpkg status to install,
# /dev/null (the default) to look only.
apt_private() {
  local work="$1" repo status="${3:-/dev/null}" arch
  repo="$(cd "$2" && pwd)"
  mkdir -p "$work/keyrings" "$work/sources.list.d" "$work/preferences.d" "$work/trusted.gpg.d" \
    "$work/state/lists/partial" "$work/cache/archives/partial"
  cp "$repo/quarterwave-archive-keyring.pgp" "$work/keyrings/"
  sed -e "s#^URIs: .*#URIs: file://$repo/#" \
    -e "s#^Signed-By: .*#Signed-By: $work/keyrings/quarterwave-archive-keyring.pgp#" \
    "$repo/quarterwave.sources" >"$work/sources.list.d/quarterwave.sources"
  cp "$repo/quarterwave.pref" "$work/preferences.d/"
  {
    echo "Dir::State \"$work/state\";"
    echo "Dir::State::status \"$status\";"
    echo "Dir::Cache \"$work/cache\";"
    echo "Dir::Etc::SourceList \"$work/sources.list\";"
    echo "Dir::Etc::SourceParts \"$work/sources.list.d\";"
    echo "Dir::Etc::Preferences \"$work/preferences\";"
    echo "Dir::Etc::PreferencesParts \"$work/preferences.d\";"
    echo "Dir::Etc::Trusted \"$work/trusted.gpg\";"
    echo "Dir::Etc::TrustedParts \"$work/trusted.gpg.d\";"
    echo "APT::Sandbox::User \"root\";"
    echo "Acquire::Languages \"none\";"
    echo "APT::Architecture \"amd64\";"
    for arch in "${release_arches[@]}"; do
      echo "APT::Architectures:: \"$arch\";"
    done
  } >"$work/apt.conf"
}

# apt_private_update WORK: apt-get update of that subscription; fails on
# any error or warning, which it shows.
apt_private_update() {
  local log="$1/update.log"
  if ! APT_CONFIG="$1/apt.conf" apt-get -q update >"$log" 2>&1 || grep -q '^[WE]:' "$log"; then
    cat "$log" >&2
    return 1
  fi
}

# check_apt_repository WORK VERSION OUTDIR: the repository holds the release's packages,
# the same bytes, and nothing else; its indexes are what apt-ftparchive
# makes of them again, dated the commit's time; InRelease and Release.gpg
# are good signatures over that Release by the one key of its keyring, the
# key that signed SHA256SUMS; the keyring holds no secret and its .asc is the
# same key; the .sources and preferences name that keyring's place, the suite
# and the Release's Origin; and apt, subscribed as the README says, updates
# from it with no warning and finds quarterwave at the release's version for
# every architecture. Its scratch files go to WORK/apt-repository, which
# stays when it fails.
check_apt_repository() {
  local work="$1/apt-repository" version="$2" outdir="$3" repo arch
  repo="$outdir/$apt_repository_folder"
  mkdir -p "$work"
  mkdir -m 700 "$work/gnupg"
  local -x GNUPGHOME="$work/gnupg"
  targets_load
  local pool="pool/$apt_repository_component/q/quarterwave"
  local dist="dists/$apt_repository_suite"
  local expected=(quarterwave-archive-keyring.asc quarterwave-archive-keyring.pgp quarterwave.pref
                  quarterwave.sources "$dist/InRelease" "$dist/Release" "$dist/Release.gpg")
  for arch in "${release_arches[@]}"; do
    expected+=("$dist/$apt_repository_component/binary-$arch/Packages" "$pool/quarterwave_${version}_$arch.deb")
  done
  local listed
  listed="$(cd "$repo" && find . -type f | sed 's#^\./##' | LC_ALL=C sort)"
  [ "$listed" = "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" ] ||
    fail "$repo holds: $(tr '\n' ' ' <<<"$listed")" || return 1
  for arch in "${release_arches[@]}"; do
    cmp -s "$repo/$pool/quarterwave_${version}_$arch.deb" "$outdir/quarterwave_${version}_$arch.deb" ||
      fail "$repo/$pool holds another quarterwave_${version}_$arch.deb than the release" || return 1
  done

  local epoch
  epoch="$(tar -xzOf "$outdir/quarterwave-$version.tar.gz" "quarterwave-$version/cmake/source-date-epoch")"
  mkdir -p "$work/again"
  cp -R "$repo/pool" "$work/again/"
  apt_repository_indexes "$work/again" "$epoch" "${release_arches[@]}" || return 1
  diff -r -x InRelease -x Release.gpg "$repo/dists" "$work/again/dists" >&2 ||
    fail "$repo's indexes are not what apt-ftparchive makes of its packages, dated $epoch" || return 1

  local keyring="$repo/quarterwave-archive-keyring.pgp" keys
  keys="$(signing_fingerprints "$keyring")"
  [ "$(wc -w <<<"$keys")" = 1 ] || fail "$keyring holds not one key but: $keys" || return 1
  if gpg --list-packets "$keyring" 2>/dev/null | grep -q '^:secret'; then
    fail "$keyring holds a secret key"
    return 1
  fi
  gpg --dearmor <"$repo/quarterwave-archive-keyring.asc" | cmp -s - "$keyring" ||
    fail "quarterwave-archive-keyring.asc is not the key of quarterwave-archive-keyring.pgp" || return 1
  local signer summed
  summed="$(signing_verify "$keyring" "$outdir/SHA256SUMS.asc" "$outdir/SHA256SUMS")" ||
    fail "SHA256SUMS.asc is not signed by the key of $keyring" || return 1
  signer="$(signing_verify "$keyring" --output "$work/signed" "$repo/$dist/InRelease")" ||
    fail "$repo/$dist/InRelease is not signed by the key of $keyring" || return 1
  cmp -s "$work/signed" "$repo/$dist/Release" ||
    fail "$repo/$dist/InRelease does not sign its Release" || return 1
  [ "$signer" = "$keys" ] && [ "$signer" = "$summed" ] ||
    fail "InRelease is signed by $signer, SHA256SUMS.asc by $summed, the keyring holds $keys" || return 1
  signer="$(signing_verify "$keyring" "$repo/$dist/Release.gpg" "$repo/$dist/Release")" &&
    [ "$signer" = "$keys" ] ||
    fail "$repo/$dist/Release.gpg is not a good signature over Release by $keys" || return 1

  local origin
  origin="$(sed -n 's/^Origin: //p' "$repo/$dist/Release")"
  grep -qx "Signed-By: $apt_repository_keyring" "$repo/quarterwave.sources" &&
    grep -qx "Suites: $apt_repository_suite" "$repo/quarterwave.sources" ||
    fail "quarterwave.sources names another keyring or suite" || return 1
  [ -n "$origin" ] && [ "$(grep -c "^Pin: release o=$origin\$" "$repo/quarterwave.pref")" = 2 ] ||
    fail "quarterwave.pref does not pin by the Release's Origin '$origin'" || return 1

  apt_private "$work/apt" "$repo"
  apt_private_update "$work/apt" || fail "apt-get update from $repo failed" || return 1
  for arch in "${release_arches[@]}"; do
    [ "$(APT_CONFIG="$work/apt/apt.conf" apt-cache show "quarterwave:$arch" 2>/dev/null |
         sed -n 's/^Version: //p')" = "$version" ] ||
      fail "apt finds no quarterwave $version for $arch in $repo" || return 1
  done
  rm -rf "$work"
  echo "$apt_repository_folder/: the release's packages, indexes as apt-ftparchive makes them, signed by $keys; apt finds quarterwave $version for ${release_arches[*]}"
}
