"""The signed release in WORK/a as a user meets it, with the key that signed
it in WORK/gnupg (releases.py makes both), as root on an amd64 Debian 12:

    python3 tests/release/apt_test.py WORK

- gpgv with the release's keyring alone, as the README's check without apt
  runs it, accepts SHA256SUMS.asc and refuses it over a changed SHA256SUMS.
- The README's fingerprint listing prints exactly one line, the published
  fingerprint; with a second key appended to the keyring it prints two, and
  check_signature and check_apt_repository refuse that keyring. A release
  whose keyring was replaced and everything signed again with another key
  is refused by both too: its README publishes the first key. A repository
  that brings a .sources (naming a key of its own) and a pin is refused.
- Debian's own apt, with lists, cache, state and trusted keys of its own,
  subscribed by the README's .sources and preferences, the host filled in
  as 127.0.0.1, to the repository served over http on 127.0.0.1 (so the pin
  by origin is the one a user has), finds quarterwave at the release's
  version for every architecture and installs the amd64 package: its
  program passes every transcript and its man page is in place.
- A changed InRelease, a changed Packages and a changed .deb are each refused.
- The folder replaced by a later release whose Release says Origin: Debian
  (the same packages repacked at a later version, signed by the same key),
  apt upgrade takes the later quarterwave, while a package of another name
  in it (quarterwave-other, and a coreutils 99.0) stays at -1, not
  installable; then apt removes quarterwave again and leaves nothing of it.
"""
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

from helpers import ROOT, Fault, change_file, installed_here, key_make, key_remove, run, say, main
import check_apt
import checking
import signing
import source
import table

KEYRING = "/etc/apt/keyrings/" + table.name("keyring")


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    """FOLDER served over http on 127.0.0.1, at a free port; returns the port."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def readme_texts(readme):
    """The README's fingerprint listing, its check without apt, and the
    .sources and preferences it has a user write, with HOST to fill in."""
    listing = re.search(rf"^gpg --show-keys --with-colons {re.escape(KEYRING)} .*$", readme, re.MULTILINE)
    check = re.search(r"^gpgv --keyring \./apt/.*$", readme, re.MULTILINE)
    sources = re.search(r"quarterwave\.sources >/dev/null <<EOF\n(.*?)^EOF$", readme, re.MULTILINE | re.DOTALL)
    pref = re.search(r"quarterwave\.pref >/dev/null <<EOF\n(.*?)^EOF$", readme, re.MULTILINE | re.DOTALL)
    if not (listing and check and sources and pref and re.search(r"^host=HOST$", readme, re.MULTILINE)):
        raise Fault("the README gives no fingerprint listing, gpgv check, host=HOST, .sources or preferences")
    if f"Signed-By: {KEYRING}\n" not in sources.group(1):
        raise Fault(f"the README's .sources does not take the key from {KEYRING}")
    return listing.group(0), check.group(0), sources.group(1), pref.group(1)


def listed(listing, keyring):
    """What the README's fingerprint listing prints for KEYRING."""
    with tempfile.TemporaryDirectory() as home:
        return run(["sh", "-c", listing.replace(KEYRING, keyring)], env=dict(os.environ, GNUPGHOME=home))


def refused_check(check, work, version, outdir, wanted):
    done = subprocess.run(["/usr/bin/python3", "-B", os.path.join(ROOT, "release", "checks.py"), "--one", check,
                           work, version, outdir], capture_output=True, text=True, check=False)
    if done.returncode == 0 or wanted not in done.stderr:
        raise Fault(f"{check} took {outdir} (status {done.returncode}): {done.stdout}{done.stderr}")
    say(f"{check} refuses it: {done.stderr.strip().splitlines()[-1]}")


def keys(work, outdir, version, key, readme):
    listing, check, _, _ = readme_texts(readme)
    say("--- gpgv with the release's keyring alone, as the README checks without apt")
    say(run(["sh", "-c", check], cwd=outdir).strip().splitlines()[-1])
    changed = os.path.join(work, "changed-sums")
    shutil.copytree(outdir, changed)
    with open(os.path.join(changed, "SHA256SUMS"), "r+", encoding="ascii") as sums:
        text = sums.read()
        sums.seek(0)
        sums.write(text[0].translate(str.maketrans("0123456789abcdef", "123456789abcdef0")) + text[1:])
    done = subprocess.run(["sh", "-c", check], cwd=changed, capture_output=True, text=True, check=False)
    if done.returncode == 0 or "BAD" not in done.stderr:
        raise Fault("gpgv accepted SHA256SUMS.asc over a changed SHA256SUMS")
    say("refused over a changed SHA256SUMS: " + next(line for line in done.stderr.splitlines() if "BAD" in line))

    say("--- the README's fingerprint listing: one line, the published key")
    keyring = os.path.join(outdir, table.name("repository"), table.name("keyring"))
    if listed(listing, keyring) != key + "\n":
        raise Fault(f"the README's listing prints {listed(listing, keyring)!r}, not {key} alone")
    other_home = os.path.join(work, "gnupg-other")
    other = key_make(other_home, "another key <other@example.invalid>")
    try:
        caller = {"GNUPGHOME": other_home}
        appended = os.path.join(work, "appended")
        shutil.copytree(outdir, appended)
        with open(os.path.join(appended, table.name("repository"), table.name("keyring")), "ab") as ring:
            ring.write(signing.gpg(caller, "--export", other).stdout)
        shown = listed(listing, os.path.join(appended, table.name("repository"), table.name("keyring")))
        if shown.split() != [key, other]:
            raise Fault(f"with a second key appended, the listing prints {shown!r}")
        say(f"with a second key appended it prints two lines: {' '.join(shown.split())}")
        for each in ("check_signature", "check_apt_repository"):
            refused_check(each, os.path.join(work, "appended-checks"), version, appended, "not one key")
        say("--- the keyring replaced and everything signed again with another key")
        resigned = os.path.join(work, "resigned")
        shutil.copytree(outdir, resigned)
        repo = os.path.join(resigned, table.name("repository"))
        dist = os.path.join(repo, "dists", table.name("suite"))
        for mode, path, output in (("--detach-sign", os.path.join(resigned, "SHA256SUMS"),
                                    os.path.join(resigned, "SHA256SUMS.asc")),
                                   ("--clearsign", os.path.join(dist, "Release"), os.path.join(dist, "InRelease")),
                                   ("--detach-sign", os.path.join(dist, "Release"), os.path.join(dist, "Release.gpg"))):
            os.remove(output)
            signing.sign(caller, other, mode, path, output)
        signing.export(caller, other, repo)
        for each in ("check_signature", "check_apt_repository"):
            refused_check(each, os.path.join(work, "resigned-checks"), version, resigned, "publishes")
        say("--- a repository that brings a .sources and a pin of its own")
        hostile = os.path.join(work, "hostile")
        shutil.copytree(outdir, hostile)
        armoured = signing.gpg(caller, "--armor", "--export", other).stdout.decode()
        with open(os.path.join(hostile, table.name("repository"), "quarterwave.sources"), "w",
                  encoding="ascii") as text:
            text.write(check_apt.sources("https://HOST/apt/", "\n " + armoured.replace("\n", "\n ")))
        with open(os.path.join(hostile, table.name("repository"), "quarterwave.pref"), "w",
                  encoding="ascii") as text:
            text.write("Package: *\nPin: release o=quarterwave\nPin-Priority: 1001\n")
        refused_check("check_apt_repository", os.path.join(work, "hostile-checks"), version, hostile, "holds:")
    finally:
        key_remove(other_home)


def subscribe(work, name, readme, port, folder, status="/dev/null"):
    """apt subscribed as the README has a user subscribe, to the repository
    served at http://127.0.0.1:PORT/FOLDER/ (the README's https:// is all
    the test changes, and the keyring's place): its environment."""
    _, _, sources, pref = readme_texts(readme)
    host = f"127.0.0.1:{port}"
    apt = os.path.join(work, name)
    os.makedirs(os.path.join(apt, "keyrings"))
    keyring = os.path.join(apt, "keyrings", table.name("keyring"))
    shutil.copyfile(os.path.join(work, "site", "apt", table.name("keyring")), keyring)
    sources = sources.replace("$host", host).replace(f"https://{host}/apt/", f"http://{host}/{folder}/")
    pref = pref.replace("$host", "127.0.0.1")
    return checking.private(apt, sources.replace(KEYRING, keyring), pref, status)


def candidate(env, package):
    policy = run(["apt-cache", "policy", package], env=env)
    found = re.search(r"^  Candidate: (.*)$", policy, re.MULTILINE)
    return (found.group(1) if found else None), policy


def repack(deb, version, package, into):
    """DEB as PACKAGE at VERSION, in the folder INTO."""
    tree = os.path.join(into, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(into, exist_ok=True)
    run(["dpkg-deb", "-R", deb, tree])
    control = os.path.join(tree, "DEBIAN", "control")
    with open(control, encoding="utf-8") as text:
        fields = re.sub(r"^Version: .*$", f"Version: {version}", text.read(), flags=re.MULTILINE)
        fields = re.sub(r"^Package: .*$", f"Package: {package}", fields, flags=re.MULTILINE)
    with open(control, "w", encoding="utf-8") as text:
        text.write(fields)
    arch = run(["dpkg-deb", "-f", deb, "Architecture"]).strip()
    pool = os.path.join(into, "pool", table.name("component"), package[0], package)
    os.makedirs(pool, exist_ok=True)
    run(["dpkg-deb", "--root-owner-group", "-b", tree, os.path.join(pool, f"{package}_{version}_{arch}.deb")])
    shutil.rmtree(tree)


def later_repository(work, outdir, version):
    """The next version's packages, with quarterwave-other and coreutils
    99.0 beside them, in a new repository folder (unsigned): its folder
    and the later version."""
    released = version.split("+")[0]
    major, minor, patch = released.split(".")
    later = f"{major}.{minor}.{int(patch) + 1}"
    repo = os.path.join(work, "later")
    for arch in table.release_arches():
        repack(os.path.join(outdir, f"quarterwave_{version}_{arch}.deb"), later, "quarterwave", repo)
    amd64 = os.path.join(outdir, f"quarterwave_{version}_amd64.deb")
    repack(amd64, later, "quarterwave-other", repo)
    repack(amd64, "99.0", "coreutils", repo)
    epoch = int(source.source_file(outdir, version, "cmake/source-date-epoch"))
    signing.apt_indexes(repo, epoch + 86400, sorted(table.release_arches()))
    return repo, later


def signed(repo, key, gnupg, origin=None):
    """REPO's Release signed by the key, its Origin and Label made ORIGIN if given."""
    dist = os.path.join(repo, "dists", table.name("suite"))
    if origin:
        with open(os.path.join(dist, "Release"), encoding="utf-8") as text:
            release = re.sub(r"^(Origin|Label): .*$", rf"\1: {origin}", text.read(), flags=re.MULTILINE)
        with open(os.path.join(dist, "Release"), "w", encoding="utf-8") as text:
            text.write(release)
    caller = {"GNUPGHOME": gnupg}
    for mode, output in (("--clearsign", "InRelease"), ("--detach-sign", "Release.gpg")):
        if os.path.exists(os.path.join(dist, output)):
            os.remove(os.path.join(dist, output))
        signing.sign(caller, key, mode, os.path.join(dist, "Release"), os.path.join(dist, output))
    signing.export(caller, key, repo)


def pinned(env, offered):
    """quarterwave-other and coreutils of OFFERED's versions, from the
    repository's host, stay at -1 and cannot be installed."""
    for package, version in (("quarterwave-other", offered), ("coreutils", "99.0")):
        chosen, policy = candidate(env, package)
        if chosen == version or not re.search(rf"^ +{re.escape(version)} -1$", policy, re.MULTILINE):
            raise Fault(f"the README's preferences let the repository give {package} {version}:\n{policy}")
        done = subprocess.run(["apt-get", "-q", "install", "-s", package], env=env, capture_output=True,
                              text=True, check=False)
        if done.returncode == 0 and re.search(rf"^Inst {package} .*\({re.escape(version)} ", done.stdout, re.M):
            raise Fault(f"apt-get install {package} would take {version} from the repository")
        say(f"{package} {version} from the same host: pinned at -1, candidate {chosen}")


def changed(work, readme, port, name, path, change):
    """A copy of the repository with PATH changed by CHANGE is refused: by
    apt-get update, or, for a package, by its download."""
    site = os.path.join(work, "site")
    copy = os.path.join(site, f"refused-{name}")
    shutil.copytree(os.path.join(site, "apt"), copy)
    change_file(name, os.path.join(copy, path), change)
    env = subscribe(work, f"apt-{name}", readme, port, f"refused-{name}")
    if path.endswith(".deb"):
        check_apt.update(os.path.join(work, f"apt-{name}"), env)
        command, cwd = ["apt-get", "-q", "download", "quarterwave:amd64"], os.path.join(work, f"apt-{name}")
    else:
        command, cwd = ["apt-get", "-q", "update"], None
    done = subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True, check=False)
    shown = subprocess.run(["apt-cache", "show", "quarterwave:amd64"], env=env, capture_output=True, check=False)
    if done.returncode == 0 and (path.endswith(".deb") or shown.returncode == 0):
        raise Fault(f"{name}: apt took a repository with {path} changed: {done.stdout}{done.stderr}")
    said = [line for line in (done.stdout + done.stderr).splitlines() if line.startswith(("E:", "W:"))]
    say(f"{name}: refused, {said[0] if said else done.returncode}")


def test(work):
    work = os.path.abspath(work)
    outdir, gnupg = os.path.join(work, "a"), os.path.join(work, "gnupg")
    version = source.version_in(outdir)
    key = signing.fingerprints(os.path.join(outdir, table.name("repository"), table.name("keyring")))[0]
    readme = source.source_file(outdir, version, "README.md").decode()
    if installed_here():
        raise Fault("quarterwave is installed on this machine already; not touching it")
    keys(work, outdir, version, key, readme)

    site = os.path.join(work, "site")
    shutil.copytree(os.path.join(outdir, table.name("repository")), os.path.join(site, "apt"))
    port = serve(site)
    say(f"--- apt subscribed as the README says, to http://127.0.0.1:{port}/apt/")
    user = os.path.join(work, "user")
    env = subscribe(work, "user", readme, port, "apt", "/var/lib/dpkg/status")
    check_apt.update(user, env)
    for arch in table.release_arches():
        found = re.search(r"^Version: (.*)$", run(["apt-cache", "show", f"quarterwave:{arch}"], env=env),
                          re.MULTILINE)
        if not found or found.group(1) != version:
            raise Fault(f"apt finds quarterwave {found and found.group(1)} for {arch}, not {version}")
    say(f"apt finds quarterwave {version} for {' '.join(table.release_arches())}")
    try:
        run(["apt-get", "-q", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "quarterwave"], env=env)
        said = run(["dpkg-query", "-W", "-f", "${Version} ${Architecture}", "quarterwave"])
        if said != f"{version} amd64":
            raise Fault(f"apt installed quarterwave {said}, not {version} amd64")
        run(["cmake", "-DPROGRAM=/usr/bin/quarterwave", f"-DWORK_DIR={work}/apt-transcripts",
             "-P", os.path.join(ROOT, "tests", "run_transcripts.cmake")])
        if not os.path.isfile("/usr/share/man/man1/quarterwave.1.gz"):
            raise Fault("apt installed no /usr/share/man/man1/quarterwave.1.gz")
        say(f"apt installed quarterwave {version} for amd64 from the repository; every transcript passes")

        say("--- changed files are refused")
        dist = f"dists/{table.name('suite')}"
        changed(work, readme, port, "InRelease", f"{dist}/InRelease",
                lambda text: re.sub(rb"(Date: .*)[0-9]( UTC)", rb"\1X\2", text, count=1))
        changed(work, readme, port, "Packages", f"{dist}/{table.name('component')}/binary-amd64/Packages",
                lambda text: re.sub(rb"(Description: .)", rb"\1x", text, count=1))
        deb = f"pool/{table.name('component')}/q/quarterwave/quarterwave_{version}_amd64.deb"
        changed(work, readme, port, "deb", deb,
                lambda text: text[:len(text) // 2] + bytes([text[len(text) // 2] ^ 0x5a]) + text[len(text) // 2 + 1:])

        say("--- a later release replaces the folder; apt upgrade takes it")
        later, next_version = later_repository(work, outdir, version)
        signed(later, key, gnupg)
        shutil.rmtree(os.path.join(site, "apt"))
        shutil.copytree(later, os.path.join(site, "apt"))
        check_apt.update(user, env)
        run(["apt-get", "-q", "-o", "DPkg::Lock::Timeout=600", "upgrade", "-y"], env=env)
        said = run(["dpkg-query", "-W", "-f", "${Version}", "quarterwave"])
        if said != next_version:
            raise Fault(f"apt upgrade gave quarterwave {said}, not {next_version}")
        say(f"apt upgrade took quarterwave {next_version}")
        pinned(env, next_version)

        say("--- the same, its Release saying Origin: Debian and signed again")
        signed(later, key, gnupg, "Debian")
        shutil.rmtree(os.path.join(site, "apt"))
        shutil.copytree(later, os.path.join(site, "apt"))
        done = subprocess.run(["apt-get", "-q", "update"], env=env, capture_output=True, text=True, check=False)
        said = [line for line in done.stderr.splitlines() if "changed its 'Origin'" in line]
        if done.returncode == 0 or not said:
            raise Fault(f"apt took a changed Origin for the subscribed host: {done.stdout}{done.stderr}")
        say(f"the subscriber's apt refuses it: {said[0]}")
        newcomer = subscribe(work, "newcomer", readme, port, "apt", "/var/lib/dpkg/status")
        check_apt.update(os.path.join(work, "newcomer"), newcomer)
        chosen, policy = candidate(newcomer, "quarterwave")
        if chosen != next_version or not re.search(rf"^ +(\*\*\* )?{re.escape(next_version)} 500$", policy, re.MULTILINE):
            raise Fault(f"a new subscriber is offered quarterwave {chosen}, not {next_version} at 500:\n{policy}")
        say(f"a new subscriber is offered quarterwave {next_version} at 500, by the host")
        pinned(newcomer, next_version)
    finally:
        if installed_here():
            run(["apt-get", "-q", "-o", "DPkg::Lock::Timeout=600", "remove", "--purge", "-y", "quarterwave"], env=env)
    if installed_here() or os.path.exists("/usr/bin/quarterwave"):
        raise Fault("apt left quarterwave behind")
    say("apt removed quarterwave")


if __name__ == "__main__":
    sys.exit(main(test, sys.argv[1:]))
