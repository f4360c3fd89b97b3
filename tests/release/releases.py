"""The release, twice, as CI's release step runs it (WORK, a new folder,
keeps what the later tests of the step use: first/, a/, gnupg/):

    python3 tests/release/releases.py WORK

- A signed release is refused before any build, in one line, while the
  README publishes no key or another key; so the clone commits the
  throwaway key's fingerprint into its README first.
- The first release, from a clone whose git config has tar.umask 0077,
  signed with a throwaway key whose passphrase is asked for on the terminal
  and display the caller names; a short key id, or a key the GnuPG home
  lacks, is refused before any build.
- The second, from that release's source tarball, unpacked with umask 077
  and --no-same-permissions at a path with spaces, setuid, setgid and
  sticky bits set by hand, run with umask 002, Pacific/Auckland,
  en_US.UTF-8, a TMPDIR that is a symlink to a folder with spaces, the
  caller's own compilers, flags, generator, SOURCE_DATE_EPOCH and dpkg
  build flags, unsigned: the same SHA256SUMS, and the same files less the
  signature and apt/.
- Each release says each file as it builds it and the sweep as it goes, and
  leaves nothing in its TMPDIR.
- Every check of the first release, in en_US.UTF-8, counting those done.
- Its source tarball is the committed tree, modes and owners git's, and it
  installs from source and uninstalls as the README says; a commit after a
  release is named apart from it (tests/version_clone_test.cmake).
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile

from helpers import (ROOT, Fault, git, key_make, key_prompted, refused, readme_block,
                     release, run, say, main)

# Each release's sweep checks one pattern in this many, so both fit in CI's
# time; the whole sweep is a release's own.
SWEEP_STRIDE = "1021"
TTY, DISPLAY = "/dev/quarterwave-ci-tty", ":quarterwave-ci"


def environment(**variables):
    env = dict(os.environ)
    env.update(variables)
    return env


def publish(clone, line):
    """CLONE's README with its "Signing key fingerprint:" line made LINE, committed."""
    readme = os.path.join(clone, "README.md")
    with open(readme, encoding="utf-8") as text:
        said = text.read()
    changed = re.sub(r"^Signing key fingerprint: .*$", line, said, count=1, flags=re.MULTILINE)
    if changed == said and line not in said:
        raise Fault("the README has no line 'Signing key fingerprint: ...'")
    with open(readme, "w", encoding="utf-8") as text:
        text.write(changed)
    git(clone, "commit", "--quiet", "--allow-empty", "-am", line)


def empty(folder, what):
    left = os.listdir(folder)
    if left:
        raise Fault(f"{what} left in its TMPDIR {folder}: {' '.join(left)}")


def progress(text, files):
    """A line for each file as it is built, and the sweep's as it goes."""
    for name in files:
        if not re.search(rf"^--- {re.escape(name)}\b", text, re.MULTILINE):
            raise Fault(f"the release said nothing as it built {name}")
    if not re.search(r"^ *sweep: .* patterns \([0-9]+ %\)", text, re.MULTILINE):
        raise Fault("the release said nothing as the sweep went")


def signed_release(work, first, key, gnupg):
    env = environment(GNUPGHOME=gnupg)
    say("--- a signed release while the README publishes no key, or another, is refused before any build")
    publish(first, "Signing key fingerprint: none yet (no release is signed so far).")
    refused(work, "key-unpublished", "README", first, "--signing-key", key, within=60, env=env)
    other = key[1:] + key[0]
    publish(first, f"Signing key fingerprint: {other}")
    refused(work, "key-other", other, first, "--signing-key", key, within=60, env=env)
    publish(first, f"Signing key fingerprint: {key}")
    git(first, "config", "tar.umask", "0077")

    say(f"--- release from {first} (umask 022, UTC), signed with the throwaway key")
    tmp = os.path.join(work, "tmp-first")
    os.makedirs(tmp)
    env = environment(TZ="UTC", LC_ALL="C", GNUPGHOME=gnupg, GPG_TTY=TTY, DISPLAY=DISPLAY, TMPDIR=tmp)
    status, text = release(first, os.path.join(work, "a"), "--no-check", "--sweep-stride", SWEEP_STRIDE,
                           "--signing-key", key, env=env)
    if status != 0:
        raise Fault(f"the signed release failed ({status})")
    empty(tmp, "the first release")
    say(key_prompted(gnupg, TTY, DISPLAY))
    with open(os.path.join(work, "a", "SHA256SUMS"), encoding="utf-8") as sums:
        progress(text, [line.split()[1] for line in sums])

    say("--- a short key id, and a key the GnuPG home lacks, are refused before any build")
    for wrong in (key[24:], key.translate(str.maketrans("0123456789ABCDEF", "123456789ABCDEF0"))):
        status, _ = refused(work, f"key-{wrong[:8]}", "key", first, "--signing-key", wrong,
                            env=environment(GNUPGHOME=gnupg))
        if status != 2:
            raise Fault(f"--signing-key {wrong} gave status {status}, not 2")


def second_release(work, version):
    second = os.path.join(work, "second at", "another path")
    spaced = os.path.join(work, "temporary files")
    link = os.path.join(work, "tmp-link")
    config = os.path.join(work, "caller config")
    for folder in (second, spaced, os.path.join(config, "dpkg")):
        os.makedirs(folder)
    os.symlink(spaced, link)
    tarball = os.path.join(work, "a", f"quarterwave-{version}.tar.gz")
    run(["sh", "-c", 'umask 077 && tar --no-same-permissions -xzf "$0" -C "$1"', tarball, second])
    tree = os.path.join(second, f"quarterwave-{version}")
    run(["chmod", "u+s,g+s", os.path.join(tree, "dos", "run.py")])
    run(["chmod", "g+s,+t", os.path.join(tree, "src")])
    with open(os.path.join(config, "dpkg", "buildflags.conf"), "w", encoding="ascii") as flags:
        flags.write("APPEND CXXFLAGS -O0 -fno-inline\n")
    say(f"--- release from its source tarball in {second} (umask 002, Pacific/Auckland, en_US.UTF-8, "
        "a symlinked TMPDIR, the caller's compilers and flags)")
    env = environment(TZ="Pacific/Auckland", LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8", TMPDIR=link,
                      CC="clang", CXX="clang++", CFLAGS="-O0", CXXFLAGS="-O0 -DNDEBUG=0",
                      LDFLAGS="-Wl,--build-id=sha1", CMAKE_GENERATOR="Ninja", CMAKE_BUILD_TYPE="Debug",
                      SOURCE_DATE_EPOCH="1", XDG_CONFIG_HOME=config, DEB_CXXFLAGS_APPEND="-O1",
                      DEB_BUILD_OPTIONS="noopt")
    status, _ = release(tree, os.path.join(work, "b"), "--no-check", "--sweep-stride", SWEEP_STRIDE,
                        env=env, umask=0o002)
    if status != 0:
        raise Fault(f"the release from the source tarball failed ({status})")
    empty(spaced, "the second release")


def same_releases(work):
    say("--- the two releases")
    a, b = os.path.join(work, "a"), os.path.join(work, "b")
    with open(os.path.join(a, "SHA256SUMS"), "rb") as one, open(os.path.join(b, "SHA256SUMS"), "rb") as two:
        if one.read() != two.read():
            subprocess.run(["diff", os.path.join(a, "SHA256SUMS"), os.path.join(b, "SHA256SUMS")], check=False)
            for name in sorted(os.listdir(b)):
                if subprocess.run(["cmp", "-s", os.path.join(a, name), os.path.join(b, name)],
                                  check=False).returncode:
                    shown = subprocess.run(["diffoscope", "--text", "-", os.path.join(a, name),
                                            os.path.join(b, name)], capture_output=True, text=True, check=False)
                    sys.stderr.write(f"{name} differs:\n" + "\n".join(shown.stdout.splitlines()[:80]) + "\n")
            raise Fault("the two releases differ (above)")
    say("same SHA256SUMS")
    unsigned = sorted(set(os.listdir(a)) - {"SHA256SUMS.asc", "apt"})
    if unsigned != sorted(os.listdir(b)):
        raise Fault("the unsigned release holds other files than the signed one, less its signature and apt/")


def checked(work, first, version):
    say("--- every check of the first release, in en_US.UTF-8")
    env = environment(LC_ALL="en_US.UTF-8")
    running = subprocess.Popen(["/usr/bin/python3", "-B", "release/checks.py", os.path.join(work, "a"),
                                os.path.join(work, "checks")], cwd=first, env=env, text=True,
                               stdout=subprocess.PIPE)
    lines = []
    for line in running.stdout:
        print(line, end="", flush=True)
        lines.append(line)
    if running.wait() != 0:
        raise Fault("the first release's checks failed (above)")
    if os.path.exists(os.path.join(work, "checks")):
        raise Fault("the checks left their folder behind, though every one passed")
    passed = [int(found.group(1)) for found in (re.search(r"passed (\d+) of (\d+)", line) for line in lines)
              if found]
    started = [line for line in lines if re.search(r"started \d+ of \d+: check_", line)]
    if not passed or passed != list(range(1, len(started) + 1)):
        raise Fault(f"the checks' lines count {passed}, not the checks done 1 to {len(started)}")


def committed_tree(work, first, version):
    """The tarball holds the committed tree, byte for byte, but for the
    commit's time, hash and tree that export-subst writes into cmake/."""
    say("--- the source tarball against the commit")
    tarball = os.path.join(work, "a", f"quarterwave-{version}.tar.gz")
    unpacked = os.path.join(work, "unpacked")
    with tarfile.open(tarball) as opened:
        members = opened.getmembers()
        opened.extractall(unpacked)
    tree = os.path.join(unpacked, f"quarterwave-{version}")
    git(first, "checkout-index", "--all", f"--prefix={work}/committed/")
    run(["diff", "-r", "-x", "source-date-epoch", "-x", "source-commit", "-x", "source-commit-object",
         os.path.join(work, "committed"), tree])
    with open(os.path.join(tree, "cmake", "source-date-epoch"), encoding="ascii") as epoch:
        if epoch.read().strip() != git(first, "log", "-1", "--format=%ct").strip():
            raise Fault("cmake/source-date-epoch is not the commit's time")
    with open(os.path.join(tree, "cmake", "source-commit"), encoding="ascii") as commit:
        if commit.read().strip() != git(first, "log", "-1", "--format=%H %T").strip():
            raise Fault("cmake/source-commit is not the commit and its tree")
    odd = [m.name for m in members if (m.uid, m.gid) != (0, 0)
           or (m.isdir() and m.mode != 0o755) or (m.isfile() and m.mode not in (0o644, 0o755))
           or not (m.isdir() or m.isfile() or m.issym())]
    if odd:
        raise Fault(f"the source tarball has other owners or modes than 0/0, 0644, 0755: {' '.join(odd[:5])}")
    executables = sorted(m.name.split("/", 1)[1] for m in members if m.isfile() and m.mode == 0o755)
    recorded = sorted(line.split("\t")[1] for line in git(first, "ls-files", "-s").splitlines()
                      if line.startswith("100755"))
    if executables != recorded:
        raise Fault(f"the tarball's executables are not git's: {sorted(set(executables) ^ set(recorded))}")
    say("the committed tree, with the commit's time, hash and tree in cmake/, its modes git's")
    return tree


def from_source(work, tree):
    """The README's install from source, as written but into a scratch
    prefix, and its removal; the package's own documents stay out of it."""
    with open(os.path.join(tree, "README.md"), encoding="utf-8") as text:
        readme = text.read()
    install = readme_block(readme, r"^- From source:")
    uninstall = readme_block(readme, r"^ *To remove it again")
    if not install or not uninstall or "--prefix /usr/local" not in install:
        raise Fault("the README does not say how to install from source and remove it")
    prefix = os.path.join(work, "prefix")
    say(f"--- the README's install from source, into {prefix}")
    run(["bash", "-c", install.replace("--prefix /usr/local", f"--prefix {prefix}")], cwd=tree)
    for installed in ("bin/quarterwave", "share/man/man1/quarterwave.1", "share/doc/quarterwave/README.md",
                      "share/doc/quarterwave/LICENSE", "share/doc/quarterwave/CHANGELOG.md"):
        if not os.path.isfile(os.path.join(prefix, installed)):
            raise Fault(f"cmake --install did not install {installed}")
    for packaged in ("share/doc/quarterwave/copyright", "share/man/man1/quarterwave.1.gz"):
        if os.path.exists(os.path.join(prefix, packaged)):
            raise Fault("cmake --install installed the Debian-only documents")
    run(["cmake", f"-DPROGRAM={prefix}/bin/quarterwave", f"-DWORK_DIR={work}/installed-transcripts",
         "-P", os.path.join(ROOT, "tests", "run_transcripts.cmake")])
    say(f"--- the README's removal: {uninstall.strip()}")
    run(["bash", "-c", uninstall], cwd=tree)
    left = [os.path.join(where, name) for where, _, files in os.walk(prefix) for name in files]
    if left:
        raise Fault(f"removing the install left: {' '.join(left)}")


def test(work):
    work = os.path.abspath(work)
    first, gnupg = os.path.join(work, "first"), os.path.join(work, "gnupg")
    say(f"--- a throwaway signing key in {gnupg}")
    key = key_make(gnupg)
    say(f"key {key}")
    run(["git", "clone", "--quiet", ROOT, first])
    # en_US.UTF-8 in a folder of the test's own (LOCPATH): the machine's locales stay as they are.
    os.environ["LOCPATH"] = os.path.join(work, "locales")
    os.makedirs(os.environ["LOCPATH"])
    run(["localedef", "-i", "en_US", "-f", "UTF-8", os.path.join(work, "locales", "en_US.UTF-8")])
    signed_release(work, first, key, gnupg)
    import source
    version = source.version_in(os.path.join(work, "a"))
    second_release(work, version)
    same_releases(work)
    checked(work, first, version)
    from_source(work, committed_tree(work, first, version))
    say("--- a commit after the cut is named apart, from its clone and its tarball")
    run(["cmake", "-P", os.path.join(ROOT, "tests", "version_clone_test.cmake")], cwd=work)
    shutil.rmtree(os.path.join(work, "unpacked"))


if __name__ == "__main__":
    sys.exit(main(test, sys.argv[1:]))
