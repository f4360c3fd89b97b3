"""The checks of a signed release: check_signature and
check_apt_repository, called as CHECK(WORK, VERSION, OUTDIR)."""
import filecmp
import os
import shutil
import subprocess
import tempfile

import signing
import source
import table
from checking import Failed, fresh, logged, output, private


def verify(keyring, *args):
    """gpgv's verdict on a signature (ARGS: [--output FILE] SIGNATURE
    [FILE]) by a key of KEYRING, and of no other keyring: the fingerprint of
    the primary key that signed, or None."""
    with tempfile.TemporaryDirectory() as home:
        done = subprocess.run(["gpgv", "--homedir", home, "--status-fd", "1", "--keyring", keyring, *args],
                              capture_output=True, text=True, check=False)
    signers = [line.split()[-1] for line in done.stdout.splitlines() if line.startswith("[GNUPG:] VALIDSIG ")]
    return signers[0] if done.returncode == 0 and signers else None


def the_key(outdir, version):
    """The one key of the repository's keyring, which must be the key the
    README of the release's source publishes."""
    keyring = os.path.join(outdir, table.name("repository"), table.name("keyring"))
    keys = signing.fingerprints(keyring)
    if len(keys) != 1:
        raise Failed(f"{keyring} holds not one key but: {' '.join(keys) or 'none'}")
    readme = source.source_file(outdir, version, "README.md").decode()
    fault = signing.published_error(readme, keys[0])
    if fault:
        raise Failed(f"the release's keyring holds {keys[0]}; its {fault}")
    return keyring, keys[0]


def check_signature(work, version, outdir):
    """SHA256SUMS.asc is a good signature over SHA256SUMS by the one key of
    the repository's keyring, the key its README publishes."""
    keyring, key = the_key(outdir, version)
    sums = os.path.join(outdir, table.name("sums"))
    signer = verify(keyring, os.path.join(outdir, table.name("signature")), sums)
    if signer != key:
        raise Failed(f"{table.name('signature')} is not a good signature over {table.name('sums')} by {key}")
    return f"a good signature by {signer}"


def sources(uri, keyring):
    """The deb822 source of the repository at URI, its key in KEYRING."""
    return (f"Types: deb\nURIs: {uri}\nSuites: {table.name('suite')}\n"
            f"Components: {table.name('component')}\nSigned-By: {keyring}\n")


def update(work, env):
    """apt-get update with the private configuration of ENV; any error or
    warning fails it."""
    log = os.path.join(work, "update.log")
    logged(["apt-get", "-q", "update"], log, "apt-get update failed", env=env)
    with open(log, encoding="utf-8") as said:
        warned = [line.strip() for line in said if line.startswith(("W:", "E:"))]
    if warned:
        raise Failed("apt-get update warned: " + " ".join(warned))


def check_apt_repository(work, version, outdir):
    """The repository holds the release's packages, the same bytes, and
    nothing else (no .sources or pin of the host's); its indexes are what
    apt-ftparchive makes of them again, dated the commit's time; InRelease
    and Release.gpg are good signatures over that Release by the one key of
    its keyring, the key that signed SHA256SUMS and the README publishes;
    the keyring holds no secret and its .asc is the same key; and apt,
    subscribed to it, updates with no warning and finds quarterwave at the
    release's version for every architecture."""
    work = fresh(os.path.join(work, "apt-repository"))
    repo = os.path.join(outdir, table.name("repository"))
    dist = f"dists/{table.name('suite')}"
    component = table.name("component")
    debs = {arch: table.expand(table.row("deb").file, version, arch) for arch in table.release_arches()}
    pool = f"pool/{component}/q/quarterwave"
    indexes = [f"{dist}/Release"] + [f"{dist}/{component}/binary-{arch}/Packages" for arch in debs]
    expected = [table.name("keyring"), table.name("keyring-asc"), f"{dist}/InRelease", f"{dist}/Release.gpg"]
    expected += indexes + [f"{pool}/{deb}" for deb in debs.values()]
    listed = sorted(os.path.relpath(os.path.join(where, name), repo)
                    for where, _, files in os.walk(repo) for name in files)
    if listed != sorted(expected):
        raise Failed(f"{repo} holds: {' '.join(listed)}")
    for deb in debs.values():
        if not filecmp.cmp(os.path.join(repo, pool, deb), os.path.join(outdir, deb), shallow=False):
            raise Failed(f"{repo} holds another {deb} than the release")
    epoch = int(source.source_file(outdir, version, "cmake/source-date-epoch"))
    again = os.path.join(work, "again")
    shutil.copytree(os.path.join(repo, "pool"), os.path.join(again, "pool"))
    signing.apt_indexes(again, epoch, sorted(debs))
    for index in indexes:
        if not filecmp.cmp(os.path.join(repo, index), os.path.join(again, index), shallow=False):
            raise Failed(f"{repo}/{index} is not what apt-ftparchive makes of its packages, dated {epoch}")

    keyring, key = the_key(outdir, version)
    if ":secret" in output(["gpg", "--list-packets", keyring], stderr=subprocess.DEVNULL,
                          env=dict(os.environ, GNUPGHOME=fresh(os.path.join(work, "gnupg")))):
        raise Failed(f"{keyring} holds a secret key")
    with open(os.path.join(repo, table.name("keyring-asc")), "rb") as armoured, open(keyring, "rb") as binary:
        dearmored = subprocess.run(["gpg", "--dearmor"], stdin=armoured, capture_output=True,
                                   check=False).stdout
        if dearmored != binary.read():
            raise Failed(f"{table.name('keyring-asc')} is not the key of {table.name('keyring')}")
    sums = os.path.join(outdir, table.name("sums"))
    summed = verify(keyring, os.path.join(outdir, table.name("signature")), sums)
    signed = os.path.join(work, "signed")
    inline = verify(keyring, "--output", signed, os.path.join(repo, dist, "InRelease"))
    detached = verify(keyring, os.path.join(repo, dist, "Release.gpg"), os.path.join(repo, dist, "Release"))
    if not (summed == inline == detached == key):
        raise Failed(f"InRelease is signed by {inline}, Release.gpg by {detached}, "
                     f"{table.name('signature')} by {summed}; the keyring holds {key}")
    if not filecmp.cmp(signed, os.path.join(repo, dist, "Release"), shallow=False):
        raise Failed(f"{repo}/{dist}/InRelease does not sign its Release")

    apt = os.path.join(work, "apt")
    env = private(apt, sources(f"file://{repo}/", keyring))
    update(apt, env)
    for arch in debs:
        shown = output(["apt-cache", "show", f"quarterwave:{arch}"], env=env, stderr=subprocess.DEVNULL)
        if f"\nVersion: {version}\n" not in "\n" + shown:
            raise Failed(f"apt finds no quarterwave {version} for {arch} in {repo}")
    return (f"the release's packages, indexes as apt-ftparchive makes them, signed by {key}; "
            f"apt finds quarterwave {version} for {' '.join(debs)}")
