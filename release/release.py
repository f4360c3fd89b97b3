"""Builds every release file of this checkout's last commit (or of this
unpacked source tarball) into OUTDIR, each once, then checks the files it
wrote. release/release.sh runs it; `release/release.sh --help` is the
reference of its options.

It runs twice: as called, where it makes its work folder (resolved, so a
symlinked TMPDIR gives the same paths to the compilers and the same bytes),
and again (--inside WORK) in an environment of its own: PATH, LC_ALL=C,
TZ=UTC, HOME and XDG_CONFIG_HOME empty folders of its own (no user's dpkg,
git or npm configuration is read), TMPDIR inside the work folder, and no
other variable (SOURCE_DATE_EPOCH comes from the source). When a step
fails the work folder stays, with every step's log; after a release or a
refusal (which comes before any build) nothing of it is left.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import build
import signing
import source
import table
from checking import sha256
from source import Failed, Refusal

DESCRIPTION = """\
The files are the rows of release/artifacts.txt: the source tarball, a
Debian package and a static program for each release row of
cmake/targets.txt, the Windows, WASI, page and DOS zips, the proof (the sweep
over every float on the x86-64 static program's code) and the build info,
then SHA256SUMS over them. Every program is built from the source as it goes
into the tarball, on an amd64 Debian host. The same commit gives the same
bytes whatever the folder, umask, time zone, locale, environment or time of
the run: the one time in the files is the commit's. Before any build it
refuses, in one line each: uncommitted changes, a shallow clone, replace
refs or grafts, stamps or files that are not the commit's, a second
"Release X" commit, project() out of step with the CHANGELOG, a CHANGELOG
section with no change, and a signing key README.md does not publish."""


class Parser(argparse.ArgumentParser):
    def error(self, message):
        print(f"release: {message}; {' '.join(self.format_usage().split())}", file=sys.stderr)
        sys.exit(2)


def stride(text):
    if not text.isdigit() or text.startswith("0"):
        raise argparse.ArgumentTypeError("a whole number from 1")
    return int(text)


def options(argv):
    parser = Parser(prog="release/release.sh", description=DESCRIPTION,
                    formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sweep-stride", type=stride, default=1, metavar="N",
                        help="the proof checks every Nth float pattern only, and its file says so "
                             "(default 1: every pattern)")
    parser.add_argument("--no-check", dest="check", action="store_false",
                        help="leave out the checks, which unpack each file and run its program "
                             "through every transcript (under qemu, wine, node, DOSBox, and the page "
                             "in three browsers)")
    parser.add_argument("--signing-key", metavar="FINGERPRINT",
                        help="sign with this key of the caller's GnuPG (its full fingerprint, the one "
                             "README.md publishes): SHA256SUMS.asc and the apt repository apt/, "
                             "outside SHA256SUMS; gpg alone sees GNUPGHOME and the prompt's terminal")
    parser.add_argument("--inside", metavar="WORK", help=argparse.SUPPRESS)
    parser.add_argument("outdir", metavar="OUTDIR", help="a new or empty folder for the release")
    return parser.parse_args(argv)


def start(argv, args):
    """The work folder, and this program again in the release's own environment."""
    host = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=False).stdout.strip() or os.uname().machine
    if host != "amd64":
        print(f"release: a release is built on an amd64 Debian host only; this one is {host}",
              file=sys.stderr)
        return 2
    work = os.path.realpath(tempfile.mkdtemp(prefix="quarterwave-release.",
                                             dir=os.environ.get("TMPDIR") or "/tmp"))
    for folder in ("home/.config", "tmp", "logs"):
        os.makedirs(os.path.join(work, folder))
    env = {"PATH": "/usr/bin:/bin:/usr/sbin:/sbin", "HOME": f"{work}/home",
           "XDG_CONFIG_HOME": f"{work}/home/.config", "LC_ALL": "C", "TZ": "UTC",
           "TMPDIR": f"{work}/tmp"}
    if args.signing_key:
        env.update(signing.passed_environment())
    os.umask(0o022)
    os.execve("/usr/bin/python3", ["/usr/bin/python3", "-B", os.path.abspath(__file__), "--inside", work,
                                   *argv], env)
    return 1


def release(args, work, caller):
    """The release itself, inside its environment."""
    absent = build.groups.missing_line("release")
    if absent:
        raise Refusal(absent)
    if os.path.exists(args.outdir) and os.listdir(args.outdir):
        raise Refusal(f"{args.outdir} is not empty; give a new or empty folder")
    key = signing.check_key(caller, args.signing_key) if args.signing_key else None
    began = time.monotonic()
    artifacts = os.path.join(work, "artifacts")
    taken = os.path.join(work, "stage", "source")
    os.makedirs(artifacts)
    root = table.ROOT
    if source.is_clone(root):
        got = source.archive(root, os.path.join(work, "archived"), taken,
                             os.path.join(work, "scan.git"))
        origin = f"the clone {root}"
    else:
        got = source.take_source(root, taken, os.path.join(work, "scan.git"))
        origin = f"the source tarball unpacked in {root}"
    faults = source.preflight(taken)
    if key:
        with open(os.path.join(taken, "README.md"), encoding="utf-8") as readme:
            published = signing.published_error(readme.read(), key)
        if published:
            faults.append(published)
    if faults:
        raise Refusal("\nrelease: ".join(faults))
    version = source.version(taken)
    os.makedirs(args.outdir, exist_ok=True)
    outdir = os.path.realpath(args.outdir)
    src = os.path.join(work, "stage", table.expand(table.row("source_tarball").folder, version))
    os.rename(taken, src)
    os.environ["SOURCE_DATE_EPOCH"] = str(got.epoch)
    ctx = build.Context(src, work, version, got.commit, got.epoch, args.sweep_stride)
    build.say(f"=== quarterwave {version}, commit {got.commit} from {origin}, "
              f"SOURCE_DATE_EPOCH {got.epoch}, in {work}")
    for row in table.rows():
        for arch in table.arches(row.file):
            expanded = row._replace(**{field: table.expand(getattr(row, field), version, arch)
                                       for field in ("file", "preset", "folder")},
                                    holds=[table.expand(each, version, arch) for each in row.holds])
            build.say(f"--- {expanded.file} [+{round(time.monotonic() - began)} s]")
            getattr(build, row.builder)(ctx, expanded, arch)
    sums = table.name("sums")
    build.say(f"--- {sums}")
    lines = "".join(f"{sha256(os.path.join(artifacts, name))}  {name}\n"
                    for name in sorted(os.listdir(artifacts)))
    with open(os.path.join(artifacts, sums), "w", encoding="utf-8") as file:
        file.write(lines)
    if key:
        build.say(f"--- {' and '.join(table.signing_files())}/, the apt repository, signed by {key}")
        signing.sign_release(caller, key, artifacts, version, got.epoch)
    else:
        build.say(f"--- not signed: no {' and no '.join(table.signing_files())}/ "
                  "(--signing-key FINGERPRINT signs)")
    if args.check:
        build.say(f"--- checking every artifact [+{round(time.monotonic() - began)} s]")
        import checks
        checks.check_release(artifacts, os.path.join(work, "logs", "checks"))
    shutil.copytree(artifacts, outdir, dirs_exist_ok=True)
    build.say(lines.rstrip("\n"))
    if key:
        build.say(f"=== signed with the key {key}")
    build.say(f"=== release {version} written to {outdir} in {round(time.monotonic() - began)} s")


def main(argv):
    args = options(argv)
    if not args.inside:
        return start(argv, args)
    work = args.inside
    caller = signing.take_environment()
    status = 1
    try:
        release(args, work, caller)
        status = 0
    except Refusal as refusal:
        print(f"release: {refusal}", file=sys.stderr)
        status = 2
    except (Failed, subprocess.CalledProcessError, OSError) as failure:
        print(f"release: {failure}", file=sys.stderr)
    finally:
        # A refusal comes before any build, so its folder holds nothing to read.
        if status in (0, 2):
            shutil.rmtree(work)
        else:
            print(f"release: logs kept in {work}/logs", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
