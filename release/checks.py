"""The checks of a release, run on the very files it wrote:

    python3 release/checks.py OUTDIR WORK       # every check of the release in OUTDIR
    python3 release/checks.py --one CHECK WORK VERSION FILE... [ARCH]   # one, alone

Each file is checked by the checks its row of release/artifacts.txt names,
called as CHECK(WORK, VERSION, FILE[, ARCH]); a check whose name ends in +
is called once with every file of its row. A signed release's signature and
apt repository are checked too (check_signature and check_apt_repository,
called with the release's folder). The checks run side by side, as many as
there are cores, each in a process of its own with its output in a log in
WORK, a line as each starts and as each ends, counting those done. WORK (a
new or empty folder) goes when every check passed; else it stays, with every
check's outputs, and the failure names it. A check run alone with --one
keeps its outputs in WORK; its last line says what it showed."""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tarfile
import threading
import time

import check_apt
import check_linux
import check_zips
import source
import table
from checking import Failed, debian, fresh, sha256


def check_source(work, version, tarball):
    """The committed tree under one top folder and nothing else: its stamps
    agree, its files make the tree its commit names (source.take_source),
    and its name says the version its source gives, VERSION."""
    top = os.path.basename(tarball)[:-len(".tar.gz")]
    with tarfile.open(tarball) as opened:
        names = opened.getnames()
        if any(name != top and not name.startswith(top + "/") for name in names):
            raise Failed(f"{tarball} has files outside {top}/")
        if any(re.match(rf"{re.escape(top)}/(\.git|build[^/]*)/", name) for name in names):
            raise Failed(f"{tarball} holds more than the committed source")
        work = fresh(os.path.join(work, "source"))
        opened.extractall(work)
    try:
        taken = source.take_source(os.path.join(work, top), os.path.join(work, "taken"),
                                   os.path.join(work, "scan.git"))
        given = source.version(os.path.join(work, top))
    except source.Refusal as refusal:
        raise Failed(str(refusal)) from refusal
    if top != f"quarterwave-{given}":
        raise Failed(f"{tarball} is named for another version than its source's, {given}")
    if given != version:
        raise Failed(f"{tarball} is version {given}, not {version}")
    return f"the tree of commit {taken.commit}, whose fields make its id and time"


def check_proof(work, version, proof):
    """Names the version and commit, ends with the sweep's own result line,
    a pass, and says in its first line when that sweep was not the whole
    proof."""
    with open(proof, encoding="utf-8") as text:
        lines = text.read().splitlines()
    if not lines or f"quarterwave {version}" not in lines[0]:
        raise Failed(f"{proof} is not of version {version}")
    if not any(re.fullmatch(r"commit: [0-9a-f]{40}", line) for line in lines):
        raise Failed(f"{proof} names no commit")
    result = re.fullmatch(r"stride ([0-9]+), [0-9]+ patterns checked, no mismatch", lines[-1])
    if not result:
        raise Failed(f"{proof} does not end with a passing sweep: {lines[-1]}")
    if result.group(1) != "1" and "NOT THE WHOLE PROOF" not in lines[0]:
        raise Failed(f"{proof} checks every {result.group(1)}th pattern "
                     "but its first line does not say so")
    return lines[0]


def check_buildinfo(work, version, info):
    """Names the version, the commit and, for each package, its
    architecture and version, then what the checks take besides."""
    with open(info, encoding="utf-8") as text:
        lines = text.read().splitlines()
    head = rf"quarterwave {re.escape(version)}, commit [0-9a-f]{{40}}, built on Debian "
    if not lines or not re.match(head, lines[0]):
        raise Failed(f"{info} names no version {version}, commit and system")
    packages = lines[3:lines.index("", 3)] if "" in lines[3:] else lines[3:]
    if not any(line.startswith("The checks") for line in lines):
        raise Failed(f"{info} does not name what the checks take")
    package = r"[a-z0-9][a-z0-9.+-]*:[a-z0-9]+ [^ ]+"
    if not packages or not all(re.fullmatch(package, line) for line in packages):
        raise Failed(f"{info} has lines that are not 'package:architecture version'")
    if not any(line.startswith("cmake:") for line in packages):
        raise Failed(f"{info} does not name cmake")
    return f"{len(packages)} packages"


CHECKS = {check.__name__: check for check in (
    check_source, check_proof, check_buildinfo, check_linux.check_deb, check_linux.check_lintian,
    check_linux.check_static, check_zips.check_windows, check_zips.check_wasi_zip,
    check_zips.check_web_zip, check_zips.check_dos_zip, check_apt.check_signature,
    check_apt.check_apt_repository)}


def signed(outdir):
    return any(os.path.exists(os.path.join(outdir, name)) for name in table.signing_files())


def calls(outdir, version):
    """Every check of the release in OUTDIR: (CHECK, FILE... [, ARCH])."""
    found = []
    for row in table.rows():
        arches = table.arches(row.file)
        paths = [os.path.join(outdir, table.expand(row.file, version, arch)) for arch in arches]
        for check in row.checks:
            if check.endswith("+"):
                found.append([check[:-1]] + paths)
                continue
            for path, arch in zip(paths, arches):
                found.append([check, path] + ([arch] if arch else []))
    # A signed release's signature and repository lie outside the table, as
    # they lie outside the sums.
    if signed(outdir):
        found += [["check_signature", outdir], ["check_apt_repository", outdir]]
    return found


def check_files(outdir, version):
    """OUTDIR holds a release's files and nothing else, and its sums hold."""
    expected = table.files(version)
    if signed(outdir):
        expected += table.signing_files()
    listed = sorted(os.listdir(outdir))
    if listed != sorted(expected):
        differ = sorted(set(listed) ^ set(expected))
        raise Failed(f"{outdir} holds other files than a release: {' '.join(differ)}")
    with open(os.path.join(outdir, table.name("sums")), encoding="utf-8") as sums:
        for line in sums:
            digest, name = line.rstrip("\n").split("  ", 1)
            if sha256(os.path.join(outdir, name)) != digest:
                raise Failed(f"{table.name('sums')} does not match {name}")


def check_release(outdir, work):
    """Every check of the release in OUTDIR, as the module's head says."""
    outdir, work = os.path.abspath(outdir), os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    try:
        version = source.version_in(outdir)
    except source.Refusal as refusal:
        raise Failed(str(refusal)) from refusal
    check_files(outdir, version)
    debian(os.path.join(work, "apt"))
    todo = calls(outdir, version)
    begun = time.monotonic()
    printing = threading.Lock()

    def say(line, stream=sys.stdout):
        with printing:
            print(f"    [+{time.monotonic() - begun:.0f} s] {line}", file=stream, flush=True)

    def one(number, call):
        """The check CALL in a process of its own: (CALL, its status, its log, seconds)."""
        log = os.path.join(work, f"check-{number}.log")
        say(f"started {number} of {len(todo)}: {shown(call)}")
        since = time.monotonic()
        with open(log, "wb") as into:
            status = subprocess.run([sys.executable, "-B", os.path.abspath(__file__), "--one", call[0], work,
                                     version] + call[1:], stdin=subprocess.DEVNULL, stdout=into,
                                    stderr=subprocess.STDOUT, check=False).returncode
        return call, status, log, time.monotonic() - since

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        running = [pool.submit(one, number, call) for number, call in enumerate(todo, 1)]
        for done, finished in enumerate(concurrent.futures.as_completed(running), 1):
            call, status, log, took = finished.result()
            with open(log, encoding="utf-8", errors="replace") as said:
                lines = said.read().splitlines()
            if status == 0:
                say(f"passed {done} of {len(todo)}: {lines[-1] if lines else ''} ({took:.0f} s)")
            else:
                failed += 1
                say(f"FAILED {done} of {len(todo)}: {shown(call)} ({took:.0f} s; its log: {log})\n"
                    + "".join(f"      {line}\n" for line in lines).rstrip("\n"), sys.stderr)
    if failed:
        raise Failed(f"the release in {outdir} has {failed} faults (above); "
                     f"every check's outputs are kept in {work}")
    shutil.rmtree(work)


def shown(call):
    """A check's call with its files by their names."""
    return " ".join([call[0]] + [os.path.basename(each.rstrip("/")) for each in call[1:]])


def main(argv):
    try:
        if argv[:1] == ["--one"] and len(argv) >= 5 and argv[1] in CHECKS:
            name, work, version, files = argv[1], os.path.abspath(argv[2]), argv[3], argv[4:]
            os.makedirs(work, exist_ok=True)
            paths = [os.path.abspath(each) if os.path.exists(each) else each for each in files]
            said = CHECKS[name](work, version, *paths)
            print(f"{shown([name] + files)}: {said}")
            return 0
        if len(argv) == 2 and not argv[0].startswith("-"):
            check_release(argv[0], argv[1])
            return 0
    except (Failed, subprocess.CalledProcessError, OSError) as fault:
        print(f"{argv[1] if argv[0] == '--one' else 'check_release'}: {fault}", file=sys.stderr)
        return 1
    helped = argv[:1] in (["--help"], ["-h"])
    print(__doc__.split("\n\n", 1)[1] + "\nchecks: " + " ".join(CHECKS),
          file=sys.stdout if helped else sys.stderr)
    return 0 if helped else 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
