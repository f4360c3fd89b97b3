#!/usr/bin/python3
"""The DOS program's size and the conventional memory it needs.

    bench/dos.py [build-folder]

Prints the size of QWAVE.COM (goal: at most 16 KiB) and what its start-up
keeps of the memory DOS gives it (the PSP, the image, the BSS and the
stack, from the link map). Then it runs the program in DOSBox with no more
than a given number of 16-byte paragraphs free (the launcher takes the
rest, dos/run.py): the typical case with 64 KB free (the goal), the least
free memory with which the typical case still passes, found by bisection,
every transcript with just that much, and with one paragraph less the
refusal it must give. A measurement, not a timed test: exit status 1 only
when a goal is missed or a run does not do what it must, 2 when a package
is missing or the program does not build.

Without a build folder, the program is built in build-dos-bench. Needs
the packages of tools/packages.py's dos group.
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import packages  # noqa: E402  (tools/packages.py)

GOAL_SIZE = 16384
GOAL_FREE_PARAGRAPHS = 4096  # 64 KB
RUNNER = os.path.join(ROOT, "dos", "run.py")


def fail(line):
    print(f"dos: {line}", file=sys.stderr)


def tail(path, lines=None):
    with open(path, encoding="utf-8", errors="replace") as log:
        kept = log.read().splitlines(keepends=True)
    return "".join(kept[-lines:] if lines else kept)


def transcripts(build, results, paragraphs, role=None):
    """The recorded cases (or the one with ROLE in the transcript table) with
    no more than PARAGRAPHS free for the program; True when they pass."""
    args = ["cmake", f"-DPROGRAM={build}/qwave.com", f"-DEMULATOR={RUNNER};{build}/dos/launch.com",
            "-DLINE_END=CRLF", f"-DWORK_DIR={results}/{paragraphs}"]
    if role:
        args.append(f"-DROLE={role}")
    args += ["-P", os.path.join(ROOT, "tests", "run_transcripts.cmake")]
    env = dict(os.environ, QUARTERWAVE_DOS_PARAGRAPHS=str(paragraphs))
    with open(f"{results}/{paragraphs}.log", "wb") as log:
        return subprocess.run(args, env=env, stdout=log, stderr=subprocess.STDOUT, check=False).returncode == 0


def measure(build, results):
    status = 0
    program = os.path.join(build, "qwave.com")
    size = os.path.getsize(program)
    with open(os.path.join(build, "quarterwave.map"), encoding="utf-8") as link_map:
        found = re.search(r"^ *0x([0-9a-f]+) *__program_paragraphs = ", link_map.read(), re.M)
    if not found:
        fail(f"{build}/quarterwave.map gives no __program_paragraphs")
        return 2
    kept = int(found.group(1), 16)
    print(f"QWAVE.COM: {size} bytes (goal: at most {GOAL_SIZE})")
    print(f"memory the program keeps: {kept} paragraphs, {kept * 16} bytes (PSP, image, BSS, stack)")
    if size > GOAL_SIZE:
        fail("QWAVE.COM is over its goal")
        status = 1

    if transcripts(build, results, GOAL_FREE_PARAGRAPHS, "typical"):
        print(f"with {GOAL_FREE_PARAGRAPHS} paragraphs ({GOAL_FREE_PARAGRAPHS * 16} bytes) free: "
              "the typical case passes")
    else:
        fail(f"the typical case fails with 64 KB free:\n{tail(f'{results}/{GOAL_FREE_PARAGRAPHS}.log')}")
        status = 1

    # The least free memory that runs the typical case: it passes at `high`.
    low, high = 0, GOAL_FREE_PARAGRAPHS
    while high - low > 1:
        middle = (low + high) // 2
        if transcripts(build, results, middle, "typical"):
            high = middle
        else:
            low = middle
    print(f"least free memory that runs it: {high} paragraphs ({high * 16} bytes)")
    if transcripts(build, results, high):
        print(f"with {high} paragraphs free: every transcript passes")
    else:
        fail(f"with {high} paragraphs free not every transcript passes:\n{tail(f'{results}/{high}.log', 20)}")
        status = 1

    # One paragraph less must end in the start-up's refusal, not a crash.
    refused = subprocess.run([RUNNER, os.path.join(build, "dos", "launch.com"), program], input=b"14.2\n",
                             capture_output=True, env=dict(os.environ, QUARTERWAVE_DOS_PARAGRAPHS=str(low)),
                             check=False)
    errors = refused.stderr.decode(errors="replace").replace("\r", "")
    print(f"with {low} paragraphs free: exit status {refused.returncode}, stderr: {errors.rstrip(chr(10))}")
    if refused.returncode != 8 or "not enough memory" not in errors:
        fail("with too little memory the program did not refuse as it should")
        status = 1
    return status


def main(argv):
    missing = packages.missing_line("dos")
    if missing:
        fail(missing)
        return 2
    build = os.path.abspath(argv[0]) if argv else os.path.join(ROOT, "build-dos-bench")
    steps = [["cmake", "--build", build, "--target", "quarterwave", "launch"]]
    if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
        steps.insert(0, ["cmake", "--preset", "dos", "-B", build, "-DBUILD_TESTING=OFF"])
    for step in steps:
        if subprocess.run(step, cwd=ROOT, stdout=subprocess.DEVNULL, check=False).returncode:
            fail(f"failed: {' '.join(step)}")
            return 2
    with tempfile.TemporaryDirectory(prefix="quarterwave-dos-bench.") as results:
        return measure(build, results)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
