"""What the checks of a release share: a fault as one line (Failed), commands
whose output goes to a log that is shown when they fail, the transcripts
through tests/run_transcripts.cmake, and an archive's exact listing."""
import os
import shutil
import subprocess
import sys
import zipfile

from source import Failed  # a check's fault is a failed step of the release

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))


def output(args, stderr=subprocess.PIPE, **options):
    """ARGS' standard output, as text; a failure of the command is the
    caller's to see (its status is not looked at)."""
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=stderr, text=True, check=False,
                          **options).stdout


def logged(args, log, fault, **options):
    """ARGS run with their output into the file LOG; if they fail, the log
    goes to stderr and FAULT is the check's fault."""
    with open(log, "wb") as into:
        status = subprocess.run(args, stdout=into, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, check=False, **options).returncode
    if status != 0:
        with open(log, "rb") as shown:
            sys.stderr.buffer.write(shown.read())
        raise Failed(fault)


def fresh(folder):
    """FOLDER, new and empty."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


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


def unzip_exactly(archive, work, names):
    """ARCHIVE unpacked into a fresh WORK; it must hold the files NAMES, in a
    folder named as the archive, and nothing else. Returns that folder."""
    folder = os.path.basename(archive)[:-len(".zip")]
    fresh(work)
    try:
        with zipfile.ZipFile(archive) as opened:
            opened.extractall(work)
    except (OSError, zipfile.BadZipFile) as error:
        raise Failed(f"{archive} does not unzip: {error}") from error
    listed = sorted(os.path.relpath(os.path.join(where, name), work)
                    for where, _, files in os.walk(work) for name in files)
    expected = sorted(f"{folder}/{name}" for name in names)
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
