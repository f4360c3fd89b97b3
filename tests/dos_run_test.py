"""What dos/run.py leaves behind and says when it fails, which no transcript
shows: a run, a dosbox that fails and a launcher that records no exit status
each leave the caller's HOME and TMPDIR as empty as they were, and a failure
is exit status 125 with one line on standard error, then what shows why.

    dos_run_test.py RUN...

RUN is the command that runs the program (dos/run.py LAUNCH.COM QWAVE.COM).
"""
import os
import shutil
import subprocess
import sys
import tempfile

# A dosbox that writes a log line and fails.
FAILING_DOSBOX = "#!/bin/sh\necho 'a line of the log'\nexit 1\n"

# Each case: its name, the variables it sets (@FAKE@ the failing dosbox),
# the exit status, and what the first line of standard error ends with
# and the rest holds (None: standard error is empty).
CASES = [
    ("a run", {}, 0, None, None),
    ("dosbox fails", {"DOSBOX": "@FAKE@"}, 125, ": dosbox failed (exit status 1)", "a line of the log"),
    ("the launcher cannot run the program", {"QUARTERWAVE_DOS_PARAGRAPHS": "1"}, 125,
     ": the launcher recorded no exit status: cannot run the program: DOS error 8", "DOSBox version"),
]


def check(run, scratch, name, variables, wanted_status, wanted_line, wanted_rest):
    """The faults of one case, as lines."""
    home = os.path.join(scratch, name, "home")
    temporary = os.path.join(scratch, name, "tmp")
    os.makedirs(home)
    os.makedirs(temporary)
    env = dict(os.environ, HOME=home, TMPDIR=temporary)
    env.pop("QUARTERWAVE_DOS_PARAGRAPHS", None)
    fake = os.path.join(scratch, "failing-dosbox")
    env.update({key: value.replace("@FAKE@", fake) for key, value in variables.items()})
    done = subprocess.run(run, input=b"14.2\n", stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          env=env, check=False)
    error = done.stderr.decode("ascii", errors="backslashreplace").replace("\r", "")
    first, _, rest = error.partition("\n")
    print(f"{name}: exit status {done.returncode}, stderr's first line: {first!r}")
    faults = []
    if done.returncode != wanted_status:
        faults.append(f"exit status {done.returncode}, not {wanted_status}")
    if wanted_line is None and error:
        faults.append(f"stderr is not empty: {error!r}")
    if wanted_line is not None and not (first.endswith(wanted_line) and wanted_rest in rest):
        faults.append(f"stderr is not a line ending {wanted_line!r} and then {wanted_rest!r}: {error!r}")
    for folder in (home, temporary):
        left = sorted(os.listdir(folder))
        if left:
            faults.append(f"{folder} is left holding {left}")
    return [f"{name}: {fault}" for fault in faults]


def main(argv):
    if not argv:
        print("usage: dos_run_test.py RUN...", file=sys.stderr)
        return 2
    scratch = tempfile.mkdtemp(prefix="dos-run-test.")
    try:
        fake = os.path.join(scratch, "failing-dosbox")
        with open(fake, "w", encoding="ascii") as script:
            script.write(FAILING_DOSBOX)
        os.chmod(fake, 0o755)
        faults = []
        for case in CASES:
            faults += check(argv, scratch, *case)
    finally:
        shutil.rmtree(scratch)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
