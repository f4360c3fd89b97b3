#!/usr/bin/python3
"""Start-up cost of quarterwave next to the least such a run can cost.

    bench/startup.py [--static] [build-folder]

Counts the instructions from exec to exit of a run of the typical case (the
recorded case with the role typical, its report to /dev/null) with
callgrind, for quarterwave and for bench/floor.c, a C program linked against
the same shared C library that writes that case's introduction and prompt
with one write(), reads the reply with one read() and writes the rest of the
report with a second write(), as quarterwave delivers a report that goes to
no terminal. Prints both counts, their ratio and both peak resident sizes.
Instruction counts do not vary from run to run, so the ratio can guard: exit
status 1 when it is above the guard it prints, 2 when a package is missing
or the measurement cannot be set up.

Without a build folder, quarterwave is built in build-startup as a user
would build it. --static measures the static program of the release
(QUARTERWAVE_STATIC, built in build-startup-static without a folder) against
the same dynamic floor. Needs the packages of tools/packages.py's startup
group (valgrind, GNU time, cc, readelf, cmake).
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import packages  # noqa: E402  (tools/packages.py)

GUARD_RATIO = 1.5
GOAL_RATIO = 1.25
GOAL_MEMORY_KIB = 1024

# A fixed, small environment: the loader reads every variable at start-up.
MEASURED_ENV = {"PATH": "/usr/bin:/bin"}

# The recorded cases by role, written out by the transcript table's reader.
ROLES_SCRIPT = """cmake_minimum_required(VERSION 3.21)
include("${ROOT}/tests/transcript_table.cmake")
transcript_read_table()
transcript_write_roles("${OUT}")
"""


class Fault(Exception):
    """The measurement cannot be made; its one line for standard error."""


def run(command, what, **options):
    """COMMAND run to its end; a Fault naming WHAT if it fails."""
    if subprocess.run(command, check=False, **options).returncode:
        raise Fault(f"{what} failed")


def read(path):
    with open(path, "rb") as file:
        return file.read()


def c_bytes(data):
    return ",".join(f"0x{byte:02x}" for byte in data)


def build_program(static, build):
    preset = "static-amd64" if static else "program"
    run(["cmake", "--preset", preset, "-B", build], f"cmake --preset {preset}",
        cwd=ROOT, stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build, "--target", "quarterwave", "--parallel", "4"],
        f"building quarterwave in {build}", stdout=subprocess.DEVNULL)


def needed_libraries(path):
    """The shared libraries the dynamic section of PATH names."""
    dynamic = subprocess.run(["readelf", "-d", path], stdout=subprocess.PIPE, text=True, check=False).stdout
    return re.findall(r"NEEDED.*\[(.*)\]", dynamic)


def loads_libc(libraries):
    return any(name.startswith("libc.so") for name in libraries)


def instructions(subject, reply, work):
    """The instructions callgrind counts from exec to exit of SUBJECT."""
    counted = os.path.join(work, "callgrind.out")
    log = os.path.join(work, "valgrind.log")
    with open(reply, "rb") as stdin, open(log, "wb") as stderr:
        run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={counted}", subject],
            f"callgrind on {subject}", env=MEASURED_ENV, stdin=stdin, stdout=subprocess.DEVNULL, stderr=stderr)
    summary = re.search(rb"^summary: (\d+)$", read(counted), re.MULTILINE)
    if summary is None:
        raise Fault(f"callgrind wrote no summary for {subject}")
    return int(summary.group(1))


def peak_memory(subject, reply):
    """Peak resident size in KiB, the median of five runs: unlike the
    instruction count it moves from run to run."""
    sizes = []
    for _ in range(5):
        with open(reply, "rb") as stdin:
            timed = subprocess.run(["/usr/bin/time", "-f", "%M", subject], env=MEASURED_ENV, stdin=stdin,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
        if timed.returncode or not timed.stderr.strip().isdigit():
            raise Fault(f"/usr/bin/time on {subject} gave no peak resident size")
        sizes.append(int(timed.stderr))
    return statistics.median(sizes)


def measure(static, program, work):
    """The figures printed; the exit status."""
    cmake_script = os.path.join(work, "roles.cmake")
    with open(cmake_script, "w", encoding="utf-8") as file:
        file.write(ROLES_SCRIPT)
    roles = os.path.join(work, "roles")
    run(["cmake", f"-DROOT={ROOT}", f"-DOUT={roles}", "-P", cmake_script], "writing the recorded cases by role")
    reply = os.path.join(roles, "typical.reply")
    report = read(os.path.join(roles, "typical.stdout"))
    # The no-number case's output is the introduction and the prompt
    # followed by line ends alone.
    introduction = read(os.path.join(roles, "no-number.stdout")).rstrip(b"\n")
    if not introduction or not report.startswith(introduction):
        raise Fault("the typical report does not begin with the no-number case's prompt")

    # The floor's texts, the typical report cut after the prompt, as C arrays.
    with open(os.path.join(work, "floor_report.h"), "w", encoding="ascii") as header:
        header.write(f"static const char introduction[] = {{{c_bytes(introduction)}}};\n")
        header.write(f"static const char rest[] = {{{c_bytes(report[len(introduction):])}}};\n")
    floor = os.path.join(work, "floor")
    run(["cc", "-O2", f"-I{work}", "-o", floor, os.path.join(ROOT, "bench", "floor.c")], "cc of bench/floor.c")

    # The floor is only a floor if it does the same job: same bytes out, and
    # the same shared C library loaded the same way.
    for subject in (program, floor):
        with open(reply, "rb") as stdin:
            ran = subprocess.run([subject], stdin=stdin, capture_output=True, check=False)
        if ran.returncode or ran.stdout != report or ran.stderr:
            raise Fault(f"{subject} does not write the typical case's report")
    # The floor always loads the shared C library; quarterwave does too,
    # unless it is the static program, which must load nothing.
    if not loads_libc(needed_libraries(floor)):
        raise Fault(f"{floor} is not linked against the shared C library")
    libraries = needed_libraries(program)
    if static:
        segments = subprocess.run(["readelf", "-lW", program], stdout=subprocess.PIPE, text=True,
                                  check=False).stdout
        if "INTERP" in segments:
            raise Fault(f"{program} is not static")
    elif not loads_libc(libraries):
        raise Fault(f"{program} is not linked against the shared C library")

    program_ir = instructions(program, reply, work)
    floor_ir = instructions(floor, reply, work)
    program_kib = peak_memory(program, reply)
    floor_kib = peak_memory(floor, reply)

    print(f"shared libraries of quarterwave: {' '.join(libraries)}")
    print(f"instructions  quarterwave {program_ir:10d}   floor {floor_ir:10d}")
    print(f"peak resident quarterwave {program_kib:7d} KiB   floor {floor_kib:7d} KiB   "
          f"difference {program_kib - floor_kib} KiB")
    # Judged as printed, so that the verdict agrees with the figure shown.
    ratio = f"{program_ir / floor_ir:.3f}"
    print(f"ratio {ratio} (goal at most {GOAL_RATIO}, guard {GUARD_RATIO})")
    if float(ratio) <= GOAL_RATIO and program_kib - floor_kib <= GOAL_MEMORY_KIB:
        print(f"goal met: ratio at most {GOAL_RATIO} and peak memory within {GOAL_MEMORY_KIB} KiB of the floor")
    else:
        print(f"goal missed: ratio above {GOAL_RATIO} or peak memory more than {GOAL_MEMORY_KIB} KiB "
              "above the floor")
    sys.stdout.flush()
    if float(ratio) > GUARD_RATIO:
        print(f"startup: ratio {ratio} is above {GUARD_RATIO}", file=sys.stderr)
        return 1
    return 0


def main():
    missing = packages.missing_line("startup")
    if missing:
        print(f"startup: {missing}", file=sys.stderr)
        return 2
    parser = argparse.ArgumentParser(prog="bench/startup.py")
    parser.add_argument("--static", action="store_true", help="the release's static program")
    parser.add_argument("build", nargs="?", help="a build folder holding quarterwave, built as it is")
    arguments = parser.parse_args()
    build = arguments.build
    if build is None:
        build = os.path.join(ROOT, "build-startup-static" if arguments.static else "build-startup")
    # Killed, it still removes its work folder on the way out.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    # mktemp's name, six letters after the dot, as it has always been:
    # callgrind's count for the floor moves with the length of its path.
    work = subprocess.run(["mktemp", "-d", "-t", "quarterwave-startup.XXXXXX"], stdout=subprocess.PIPE,
                          text=True, check=True).stdout.rstrip("\n")
    try:
        if arguments.build is None:
            build_program(arguments.static, build)
        program = os.path.join(build, "quarterwave")
        if not (os.path.isfile(program) and os.access(program, os.X_OK)):
            raise Fault(f"no program at {program}")
        return measure(arguments.static, program, work)
    except (Fault, OSError) as fault:
        print(f"startup: {fault}", file=sys.stderr)
        return 2
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
