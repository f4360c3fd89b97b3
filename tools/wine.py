"""Running and checking quarterwave.exe on Linux, for the release's checks
and the Windows build's tests (tests/CMakeLists.txt, the toolchain file):

    python3 tools/wine.py start FOLDER     # a prefix in FOLDER, its server running
    python3 tools/wine.py emulator FOLDER  # wine in it, as a CMake list
    python3 tools/wine.py stop FOLDER      # its server ended, the folder gone
    python3 tools/wine.py dlls EXE         # the DLLs it imports, none of MinGW

Debian's wine has two habits a test harness must work with. The wineserver a
wine program starts for itself runs with -p0: it ends, with the programs of
its session, the moment its last program ends, so a prefix made by one is
booted afresh by the next server while the tests run. And the server keeps
its socket in a folder of TMPDIR (wine-XXXXXX), named in the prefix relative
to each program's TMPDIR: a program with another TMPDIR finds no server and
starts a second one on the same prefix. So one persistent server runs from
before the prefix is made until it is removed, and every wine program of the
prefix, and its server, gets the same TMPDIR, a folder beside the prefix.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "release"))
from checking import Failed, logged  # noqa: E402


def environment(folder):
    """The variables of every wine program of FOLDER's prefix: no prompts for
    Mono or Gecko, none of wine's own notes on stderr."""
    return {"WINEPREFIX": os.path.join(folder, "prefix"), "TMPDIR": os.path.join(folder, "tmp"),
            "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}


def _environ(folder):
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(environment(folder))
    return env


def emulator(folder):
    """wine with that environment and no display, as a list of words."""
    return (["env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"]
            + [f"{name}={value}" for name, value in environment(folder).items()]
            + [shutil.which("wine") or "wine"])


def start(folder):
    """A private, headless prefix in FOLDER, its server started first and
    left running, so that neither making the prefix (which writes notes to
    stderr) nor a server's start or end falls in a test. What a run that was
    cut short left in FOLDER goes first."""
    stop(folder)
    for each in ("prefix", "tmp"):
        os.makedirs(os.path.join(folder, each), exist_ok=True)
    try:
        for name, args in (("wineserver", ["wineserver", "--persistent"]),
                           ("wineboot", ["wine", "wineboot", "--init"])):
            logged(args, os.path.join(folder, name + ".log"),
                   f"wine: {name} failed in {folder}/prefix (its log above)", env=_environ(folder))
    except Failed:
        stop(folder)
        raise


def stop(folder):
    """Its server and every program of it ended (wineserver -k waits for
    that), then the folder gone."""
    subprocess.run(["wineserver", "-k"], env=_environ(folder), stderr=subprocess.DEVNULL,
                   check=False)
    shutil.rmtree(folder, ignore_errors=True)


def dlls(exe):
    """The DLLs EXE imports, which may be only Windows' own."""
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                          text=True, check=False).stdout
    names = re.findall(r"^\s*DLL Name: (.*)$", dump, re.MULTILINE)
    if not names:
        raise Failed(f"{exe} imports no DLL: is it a Windows program?")
    if any(re.search(r"libgcc|libstdc|winpthread", name, re.IGNORECASE) for name in names):
        raise Failed(f"{exe} needs a MinGW DLL beside it: {' '.join(names)}")
    return names


def main(argv):
    if len(argv) != 2 or argv[0] not in ("start", "emulator", "stop", "dlls"):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    command, path = argv
    folder = os.path.abspath(path)
    try:
        if command == "start":
            start(folder)
        elif command == "emulator":
            print(";".join(emulator(folder)))
        elif command == "stop":
            stop(folder)
        else:
            print(f"{os.path.basename(path)} imports {' '.join(dlls(path))}")
    except Failed as fault:
        print(fault, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
