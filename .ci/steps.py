"""CI's steps after the README's test command (.ci/run runs this): each row
of .ci/steps.txt in its order, its package group installed first, then its
preset configured, built and tested, or its script run; each step's time.
The first step that fails ends CI."""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, ".ci", "steps.txt")


def preset(name, **run):
    """NAME's configure, build and every test; False at the first that fails."""
    for command in (["cmake", "--preset", name], ["cmake", "--build", "--preset", name],
                    ["ctest", "--preset", name]):
        if subprocess.run(command, cwd=ROOT, stdin=subprocess.DEVNULL, check=False, **run).returncode:
            return False
    return True


def step(group, what):
    """One row's work: a preset's name, or a script's path and arguments."""
    if group != "-":
        installed = subprocess.run(["/usr/bin/python3", "-B", "tools/packages.py", "install", group],
                                   cwd=ROOT, check=False)
        if installed.returncode:
            return False
    if "/" not in what[0]:
        return preset(what[0])
    runner = ["/usr/bin/python3", "-B"] if what[0].endswith(".py") else ["bash"]
    return subprocess.run(runner + what, cwd=ROOT, stdin=subprocess.DEVNULL, check=False).returncode == 0


def main():
    with open(TABLE, encoding="utf-8") as table:
        rows = [line.split() for line in table if line.strip() and not line.startswith("#")]
    for name, group, *what in rows:
        print(f"=== {name}: {' '.join(what)}", flush=True)
        begun = time.monotonic()
        passed = step(group, what)
        print(f"=== {name}: {round(time.monotonic() - begun)} s{'' if passed else ', FAILED'}", flush=True)
        if not passed:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
