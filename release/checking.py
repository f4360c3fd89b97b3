"""What the release and its checks share: a fault as one line (Failed), a
file's SHA-256, commands whose output goes to a log that is shown when they
fail, an archive's exact listing by its row of release/artifacts.txt, the
transcripts through tests/run_transcripts.cmake, and apt with a
configuration of its own."""
import hashlib
import os
import shutil
import subprocess
import sys
import tarfile
import zipfile

import table
from source import Failed  # a check's fault is a failed step of the release
from table import ROOT


def output(args, stderr=subprocess.PIPE, **options):
    """ARGS' standard output, as text, whatever their status."""
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=stderr, text=True, check=False,
                          **options).stdout


def logged(args, log, fault, tail=None, **options):
    """ARGS run with their output into the file LOG; if they fail, the log
    (its last TAIL lines, if given) goes to stderr and FAULT is the fault."""
    with open(log, "wb") as into:
        status = subprocess.run(args, stdout=into, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, check=False, **options).returncode
    if status != 0:
        with open(log, "rb") as shown:
            lines = shown.read().splitlines(keepends=True)
        sys.stderr.buffer.write(b"".join(lines[-tail:] if tail else lines))
        raise Failed(fault)


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def held(builder, version, arch=None):
    """The folder BUILDER's archive holds and the files in it, by its row."""
    row = table.row(builder)
    return table.expand(row.folder, version, arch), [table.expand(each, version, arch) for each in row.holds]


def unpack(archive, work, folder, names):
    """ARCHIVE (a zip or a tarball) unpacked into a fresh WORK; it must hold
    FOLDER with the files NAMES in it and nothing else. Returns FOLDER's path."""
    expected = sorted([folder] + [f"{folder}/{name}" for name in names])
    fresh(work)
    try:
        if archive.endswith(".zip"):
            with zipfile.ZipFile(archive) as opened:
                opened.extractall(work)
            listed = sorted(os.path.relpath(os.path.join(where, name), work)
                            for where, folders, files in os.walk(work) for name in folders + files)
        else:
            with tarfile.open(archive, "r:gz") as opened:
                listed = sorted(opened.getnames())
                # Only then unpacked: tarfile writes a name outside WORK where it points.
                if listed == expected:
                    opened.extractall(work)
    except (OSError, zipfile.BadZipFile, tarfile.TarError) as error:
        raise Failed(f"{archive} does not unpack: {error}") from error
    if listed != expected:
        raise Failed(f"{archive} holds: {' '.join(listed)}")
    return os.path.join(work, folder)


def crlf_fault(path):
    """The first line of PATH that does not end in CR LF, or None."""
    with open(path, "rb") as text:
        for line in text:
            if not line.endswith(b"\r\n"):
                return line
    return None


def transcripts(program, work, emulator=None, line_end=None):
    """Every recorded case through PROGRAM (under EMULATOR, a list of words),
    its results in WORK and its log beside it."""
    args = ["cmake", f"-DPROGRAM={program}", f"-DWORK_DIR={work}"]
    if emulator:
        args.append("-DEMULATOR=" + ";".join(emulator))
    if line_end:
        args.append(f"-DLINE_END={line_end}")
    args += ["-P", os.path.join(ROOT, "tests", "run_transcripts.cmake")]
    logged(args, work + ".log", f"transcripts failed for {program}")


def private(work, sources_text, preferences="", status="/dev/null"):
    """WORK/apt.conf, for APT_CONFIG: apt subscribed by SOURCES_TEXT (with
    PREFERENCES) and nothing else, with lists, cache and state of its own
    and no key of the machine's trusted. STATUS is the dpkg status to
    install to, /dev/null to look only. Returns apt's environment."""
    for each in ("sources.list.d", "preferences.d", "trusted.gpg.d", "state/lists/partial",
                 "cache/archives/partial"):
        os.makedirs(os.path.join(work, each), exist_ok=True)
    with open(os.path.join(work, "sources.list.d", "subscribed.sources"), "w", encoding="utf-8") as text:
        text.write(sources_text)
    with open(os.path.join(work, "preferences.d", "subscribed.pref"), "w", encoding="utf-8") as text:
        text.write(preferences)
    settings = [("Dir::State", "state"), ("Dir::Cache", "cache"), ("Dir::Etc::SourceList", "sources.list"),
                ("Dir::Etc::SourceParts", "sources.list.d"), ("Dir::Etc::Preferences", "preferences"),
                ("Dir::Etc::PreferencesParts", "preferences.d"), ("Dir::Etc::Trusted", "trusted.gpg"),
                ("Dir::Etc::TrustedParts", "trusted.gpg.d")]
    lines = [f'{name} "{work}/{value}";' for name, value in settings]
    lines += [f'Dir::State::status "{status}";', 'APT::Sandbox::User "root";', 'Acquire::Languages "none";',
              'APT::Architecture "amd64";']
    lines += [f'APT::Architectures:: "{arch}";' for arch in table.release_arches()]
    with open(os.path.join(work, "apt.conf"), "w", encoding="utf-8") as conf:
        conf.write("\n".join(lines) + "\n")
    return dict(os.environ, APT_CONFIG=os.path.join(work, "apt.conf"))


def libc_packages():
    return ["libc6", "libgcc-s1", f"gcc-{table.compiler_version('gcc-version')}-base"]


# Debian 12 and its security updates, as apt verifies them.
DEBIAN = "\n".join(f"Types: deb\nURIs: http://deb.debian.org/{site}\nSuites: {suite}\nComponents: main\n"
                   "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
                   for site, suite in (("debian", "bookworm"), ("debian-security", "bookworm-security")))


def debian(apt):
    """In the folder APT, once (check_release makes it before the checks run
    side by side): apt subscribed to Debian 12 alone, its lists updated, and
    each release arch's libc6 and what it depends on downloaded into
    APT/debs, without touching the machine's own apt. Returns apt's
    environment."""
    debs = os.path.join(apt, "debs")
    if os.path.isdir(debs):
        return dict(os.environ, APT_CONFIG=os.path.join(apt, "apt.conf"))
    env = private(apt, DEBIAN)
    logged(["apt-get", "-q", "update"], os.path.join(apt, "update.log"),
           "apt-get update of the private lists failed", env=env)
    wanted = [f"{package}:{arch}" for arch in table.release_arches() for package in libc_packages()]
    os.makedirs(debs + ".partial", exist_ok=True)
    logged(["apt-get", "-q", "download"] + wanted, os.path.join(apt, "download.log"),
           f"could not download {' '.join(wanted)}", env=env, cwd=debs + ".partial")
    os.rename(debs + ".partial", debs)
    return env
