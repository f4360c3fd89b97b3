#!/usr/bin/python3
"""Runs a DOS program in DOSBox as if it were a local one, for the tests:

    dos/run.py LAUNCH.COM PROGRAM.COM < input > output 2> errors

Standard input goes to the program as a file, its standard output and error
come back on this script's, and its exit status is this script's. DOSBox's
shell cannot redirect standard error nor give the program's exit status, so
the launcher (dos/launch.cpp) does both. Standard output on a full device
(/dev/full) is given to the program as a file on a full floppy disk, and a
closed standard input or output as a closed handle. Exit status 125: this
script failed, or DOSBox did or ran for more than 120 s, and standard error
says why.

DOSBOX names the dosbox to run (default: dosbox). QUARTERWAVE_DOS_PARAGRAPHS
leaves the program no more than that many 16-byte paragraphs of memory
(bench/dos.py).
"""
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 120

CONF = """\
[sdl]
output=surface
[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
[sblaster]
sbtype=none
[gus]
gus=false
[dos]
xms=false
ems=false
umb=false
"""


class Failed(Exception):
    """This script's own failure: one line, then what shows why."""

    def __init__(self, line, detail=b""):
        super().__init__(line)
        self.detail = detail


def write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def say(line):
    # Straight to the descriptor: with standard error closed, sys.stderr is
    # None and print would write on standard output.
    write_all(2, f"{sys.argv[0]}: {line}\n".encode("utf-8", "backslashreplace"))


def closed_streams():
    """The standard descriptors that are closed, each now held by /dev/null,
    so that no file opened later takes its number."""
    closed = []
    for fd in (0, 1, 2):
        try:
            os.fstat(fd)
        except OSError:
            closed.append(fd)
    # In rising order the lowest free descriptor is the one being filled.
    for fd in closed:
        held = os.open(os.devnull, os.O_RDWR)
        if held != fd:
            os.dup2(held, fd)
            os.close(held)
    return closed


def on_full_device(fd):
    given = os.fstat(fd)
    full = os.stat("/dev/full")
    return stat.S_ISCHR(given.st_mode) and given.st_rdev == full.st_rdev


def full_floppy():
    """A 360 KiB floppy whose every cluster is in use: one boot sector, two
    FATs of two sectors (media byte FDh, the rest all ones), an empty root
    folder."""
    boot = struct.pack("<3s8sHBHBHHBHHH", b"\xeb\x3c\x90", b"QWFULL  ",
                       512,   # bytes a sector
                       2,     # sectors a cluster
                       1,     # reserved sectors
                       2,     # FATs
                       112,   # root entries
                       720,   # sectors
                       0xFD,  # media
                       2,     # sectors a FAT
                       9,     # sectors a track
                       2)     # heads
    boot = boot.ljust(510, b"\0") + b"\x55\xaa"
    fat = b"\xfd" + b"\xff" * 1023
    return (boot + fat + fat).ljust(368640, b"\0")


def copy_stdin(path):
    with open(path, "wb") as copy:
        while True:
            data = os.read(0, 65536)
            if not data:
                return
            copy.write(data)


def visible(data):
    text = data.decode("ascii", "backslashreplace")
    return text.replace("\r", "\\r").replace("\n", "\\n") or "(nothing)"


def run(launcher, program, closed, work):
    dosbox = os.environ.get("DOSBOX") or "dosbox"
    if shutil.which(dosbox) is None:
        raise Failed("dosbox was not found: install Debian's dosbox")
    c = os.path.join(work, "c")
    os.mkdir(c)
    shutil.copyfile(launcher, os.path.join(c, "LAUNCH.COM"))
    shutil.copyfile(program, os.path.join(c, "PROGRAM.COM"))
    if 0 in closed:
        given_input = "-"
    else:
        given_input = "IN.TXT"
        copy_stdin(os.path.join(c, "IN.TXT"))

    mount_output = []
    if 1 in closed:
        output = "-"
    elif on_full_device(1):
        image = os.path.join(work, "full.img")
        with open(image, "wb") as floppy:
            floppy.write(full_floppy())
        mount_output = ["-c", f'imgmount a "{image}" -t floppy']
        output = "A:\\OUT.TXT"
    else:
        output = "OUT.TXT"

    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w", encoding="ascii") as settings:
        settings.write(CONF)

    # DOSBox keeps its own settings under HOME; a private one leaves the
    # user's alone. Its log goes to a file, shown when the launcher recorded
    # nothing.
    env = dict(os.environ, HOME=work, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    paragraphs = os.environ.get("QUARTERWAVE_DOS_PARAGRAPHS", "")
    command = [dosbox, "-conf", conf, "-c", f'mount c "{c}"'] + mount_output + [
        "-c", "c:", "-c", f"LAUNCH PROGRAM.COM {given_input} {output} {paragraphs}", "-c", "exit"]
    log_path = os.path.join(work, "dosbox.log")
    with open(log_path, "wb") as log:
        try:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=log,
                                  stderr=subprocess.STDOUT, env=env, timeout=TIMEOUT_SECONDS)
            failure = None if done.returncode == 0 else f"dosbox failed (exit status {done.returncode})"
        except subprocess.TimeoutExpired:
            failure = f"dosbox failed: it ran for more than {TIMEOUT_SECONDS} s"
    with open(log_path, "rb") as log:
        lines = log.readlines()
    if failure is not None:
        raise Failed(failure, b"".join(lines))

    try:
        with open(os.path.join(c, "RC.TXT"), "rb") as recorded:
            status = recorded.read().rstrip(b"\n")
    except FileNotFoundError:
        status = b""
    if not re.fullmatch(rb"[0-9]+", status):
        raise Failed(f"the launcher recorded no exit status: {visible(status)}", b"".join(lines[-20:]))

    if output == "OUT.TXT":
        with open(os.path.join(c, "OUT.TXT"), "rb") as out:
            write_all(1, out.read())
    with open(os.path.join(c, "ERR.TXT"), "rb") as err:
        write_all(2, err.read())
    return int(status) & 255


def ended_by_signal(signum, _frame):
    # So that the work folder is removed and DOSBox stopped (subprocess.run
    # kills its child on the way out).
    raise SystemExit(128 + signum)


def main(argv):
    closed = closed_streams()
    if len(argv) < 2:
        write_all(2, f"usage: {sys.argv[0]} LAUNCH.COM PROGRAM.COM\n".encode("utf-8", "backslashreplace"))
        return 125
    for signum in (signal.SIGHUP, signal.SIGTERM):
        signal.signal(signum, ended_by_signal)
    parent = os.environ.get("TMPDIR") or "/tmp"
    try:
        work = tempfile.mkdtemp(prefix="quarterwave-dos.", dir=parent)
    except OSError as error:
        say(f"no work folder in {parent}: {error.strerror}")
        return 125
    try:
        return run(argv[0], argv[1], closed, work)
    except Failed as failure:
        say(str(failure))
        write_all(2, failure.detail)
        return 125
    except OSError as error:
        where = f"{error.filename}: " if error.filename else ""
        say(f"{where}{error.strerror}")
        return 125
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
