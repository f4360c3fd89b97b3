"""The signed release: SHA256SUMS.asc and the apt repository, signed with the
caller's own GnuPG.

gpg alone sees the caller's GNUPGHOME and what a passphrase prompt needs
(the terminal, the display, the session bus): on the way through the
release's env -i each goes renamed with PREFIX, and the release takes them
out again before any build (take_environment), so only gpg gets them. The
key stays in the caller's GnuPG: what a release holds is the public key and
the signatures. A signature carries the time it was made, not the commit's:
the key may be newer than the commit, an expired key must not sign as of the
past, and the signatures stand outside SHA256SUMS, so every summed file is
the unsigned release's bytes.

The key must be the one README.md publishes ("Signing key fingerprint:
<40 hex digits>"), so the first signed release commits its fingerprint and
every archive of it carries the line a user checks the keyring against.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time

import table
from source import Failed, Refusal

PREFIX = "QUARTERWAVE_GPG_"
PASSED = ["TERM", "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
          "DBUS_SESSION_BUS_ADDRESS"]
PUBLISHED = re.compile(r"Signing key fingerprint: (\S+)")


def passed_environment():
    """The caller's variables gpg needs, renamed with PREFIX, for env -i:
    GNUPGHOME (the caller's default home when unset) and what pinentry needs."""
    passed = {"GNUPGHOME": os.environ.get("GNUPGHOME") or
              os.path.join(os.environ.get("HOME", "/"), ".gnupg")}
    tty = os.environ.get("GPG_TTY")
    if not tty and os.isatty(0):
        tty = os.ttyname(0)
    if tty:
        passed["GPG_TTY"] = tty
    passed.update({name: os.environ[name] for name in PASSED if os.environ.get(name)})
    return {PREFIX + name: value for name, value in passed.items()}


def take_environment():
    """Those variables, out of the environment, by their own names."""
    taken = {}
    for name in [name for name in os.environ if name.startswith(PREFIX)]:
        taken[name[len(PREFIX):]] = os.environ.pop(name)
    return taken


def gpg(caller, *args, **run):
    """The caller's gpg with the caller's home (CALLER, from take_environment)."""
    return subprocess.run(["gpg", "--batch", *args], env=dict(os.environ, **caller),
                          capture_output=True, check=False, **run)


def published_error(readme, key):
    """None when README's text publishes KEY, else one line saying what to
    commit first."""
    found = PUBLISHED.search(readme)
    line = f"'Signing key fingerprint: {key}'"
    if not found:
        return f"README.md has no line 'Signing key fingerprint: ...': commit {line} to it first"
    said = found.group(1).upper()
    if not re.fullmatch(r"[0-9A-F]{40}", said):
        return (f"README.md publishes no signing key yet ('{found.group(1)} ...'): commit {line} "
                "there first, then release that commit")
    if said != key:
        return (f"README.md publishes the key {said}, not {key}: sign with that key, or commit "
                f"{line} there first")
    return None


def check_key(caller, key):
    """The caller's GnuPG holds the secret key of that full fingerprint,
    valid and able to sign; returns it in capitals. A short key id is
    refused: anyone can make a key that has it."""
    key = key.upper()
    if not re.fullmatch(r"[0-9A-F]{40}|[0-9A-F]{64}", key):
        raise Refusal("--signing-key takes a key's full fingerprint, 40 hex digits")
    listed = gpg(caller, "--with-colons", "--list-secret-keys", key, text=True)
    if listed.returncode != 0:
        raise Refusal(f"no secret key {key} in the caller's GnuPG home")
    # "sec:VALIDITY:...:CAPABILITIES:..." and then "fpr:...:FINGERPRINT:".
    records = [line.split(":") for line in listed.stdout.splitlines()]
    sec = next(fields for fields in records if fields[0] == "sec")
    primary = next(fields[9] for fields in records if fields[0] == "fpr")
    if primary != key:
        raise Refusal(f"{key} is not a primary key's fingerprint")
    if sec[1] in ("e", "r", "d"):
        raise Refusal(f"the key {key} is expired, revoked or disabled")
    if "S" not in sec[11]:
        raise Refusal(f"the key {key} cannot sign")
    return key


def sign(caller, key, mode, path, output):
    """PATH signed by the key, MODE --detach-sign (armoured) or --clearsign."""
    done = gpg(caller, "--local-user", key, "--digest-algo", "SHA512", "--armor", "--output",
               output, mode, path)
    if done.returncode != 0:
        raise Failed(f"gpg could not sign {os.path.basename(path)}: "
                      f"{done.stderr.decode(errors='replace').strip().splitlines()[-1:]}")


def fingerprints(keyring):
    """The fingerprint of each primary key in KEYRING, one a line as gpg
    shows them, from a scratch home of its own."""
    with tempfile.TemporaryDirectory() as home:
        shown = gpg({"GNUPGHOME": home}, "--with-colons", "--show-keys", keyring, text=True).stdout
    found, primary = [], False
    for fields in (line.split(":") for line in shown.splitlines()):
        if fields[0] == "pub":
            primary = True
        elif fields[0] == "fpr" and primary:
            found.append(fields[9])
            primary = False
    return found


def export(caller, key, repo):
    """The public key alone, without the signatures others made on it and
    without any other key, binary and armoured at the repository's root."""
    keyring = os.path.join(repo, table.name("keyring"))
    for path, armour in ((keyring, []), (os.path.join(repo, table.name("keyring-asc")), ["--armor"])):
        done = gpg(caller, "--export-options", "export-minimal", *armour, "--export", key)
        if done.returncode != 0 or not done.stdout:
            raise Failed(f"gpg exported no public key {key}")
        with open(path, "wb") as file:
            file.write(done.stdout)
    if fingerprints(keyring) != [key]:
        raise Failed(f"the exported keyring holds {fingerprints(keyring)}, not {key} alone")


def apt_ftparchive(args, cwd):
    """MD5 and SHA-1 are left out of the indexes: apt trusts neither."""
    return subprocess.run(["apt-ftparchive", "-o", "APT::FTPArchive::MD5=false", "-o",
                           "APT::FTPArchive::SHA1=false", *args], cwd=cwd, capture_output=True,
                          check=True).stdout


def apt_indexes(repo, epoch, arches):
    """The unsigned indexes of the packages under REPO/pool: each arch's
    Packages, and the Release over them dated EPOCH, the commit's time, so
    they are the same bytes on every rebuild. No Valid-Until: a repository
    that expires would break every subscriber's apt-get update whenever the
    maintainer is slow to sign it again."""
    suite, component, origin = table.name("suite"), table.name("component"), table.name("origin")
    dist = os.path.join(repo, "dists", suite)
    for arch in arches:
        folder = os.path.join(dist, component, f"binary-{arch}")
        os.makedirs(folder, exist_ok=True)
        packages = apt_ftparchive(["--arch", arch, "packages", "pool"], repo)
        with open(os.path.join(folder, "Packages"), "wb") as file:
            file.write(packages)
    field = "APT::FTPArchive::Release"
    date = time.strftime("%a, %d %b %Y %H:%M:%S UTC", time.gmtime(epoch))
    options = [f"Origin={origin}", f"Label={origin}", f"Suite={suite}", f"Components={component}",
               f"Architectures={' '.join(arches)}",
               "Description=quarterwave, a calculator for a quarter-wave vertical antenna",
               f"Date={date}"]
    release = apt_ftparchive([arg for option in options for arg in ("-o", f"{field}::{option}")]
                             + ["release", "."], dist)
    with open(os.path.join(dist, "Release"), "wb") as file:
        file.write(release)


def sign_release(caller, key, artifacts, version, epoch):
    """SHA256SUMS.asc, and the apt repository of the release's packages,
    in ARTIFACTS: the keyring at its root, then dists/ and pool/ as apt
    reads them. The user writes the .sources and the pin (README.md):
    nothing from the host may name a key or a pin."""
    sums = os.path.join(artifacts, table.name("sums"))
    sign(caller, key, "--detach-sign", sums, os.path.join(artifacts, table.name("signature")))
    repo = os.path.join(artifacts, table.name("repository"))
    pool = os.path.join(repo, "pool", table.name("component"))
    arches = table.release_arches()
    for arch in arches:
        deb = table.expand(table.row("deb").file, version, arch)
        package = deb.split("_")[0]
        os.makedirs(os.path.join(pool, package[0], package), exist_ok=True)
        shutil.copyfile(os.path.join(artifacts, deb), os.path.join(pool, package[0], package, deb))
    apt_indexes(repo, epoch, sorted(arches))
    dist = os.path.join(repo, "dists", table.name("suite"))
    sign(caller, key, "--clearsign", os.path.join(dist, "Release"), os.path.join(dist, "InRelease"))
    sign(caller, key, "--detach-sign", os.path.join(dist, "Release"),
         os.path.join(dist, "Release.gpg"))
    export(caller, key, repo)
