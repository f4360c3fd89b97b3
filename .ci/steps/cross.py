"""Every Linux target that cmake/targets.txt marks cross, cross-built with
Debian's g++-<triple> (Debian's build flags, Release) and its whole ctest
under qemu-user: unit tests, the program as a process, every transcript, the
sweep and its machine code. The targets' presets are built and tested side
by side, two cores each (their jobs), each one's output in
build-cross/ARCH.log and its end shown when it fails. i686 is not one: its
code is what the x87 step tests natively, and the release's i386 programs go
through every transcript under qemu-i386."""
import concurrent.futures
import os
import subprocess
import sys

CI = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, CI)
sys.path.insert(0, os.path.join(os.path.dirname(CI), "release"))
import steps  # noqa: E402  (.ci/steps.py)
import table  # noqa: E402  (release/table.py)

LOGS = os.path.join(steps.ROOT, "build-cross")


def built_and_tested(arch):
    with open(os.path.join(LOGS, f"{arch}.log"), "wb") as log:
        return steps.preset(arch, stdout=log, stderr=subprocess.STDOUT)


def main():
    os.makedirs(LOGS, exist_ok=True)
    arches = table.arches_of("cross")
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max(1, os.cpu_count() // 2)) as pool:
        for arch, passed in zip(arches, pool.map(built_and_tested, arches)):
            with open(os.path.join(LOGS, f"{arch}.log"), encoding="utf-8", errors="replace") as log:
                lines = log.read().splitlines()
            if passed:
                with open(os.path.join(steps.ROOT, f"build-{arch}", "Testing", "Temporary", "LastTest.log"),
                          encoding="utf-8", errors="replace") as tested:
                    sweep = [line for line in tested.read().splitlines() if line.startswith("stride")]
                print(f"{arch}: " + "; ".join([line for line in lines if "tests passed" in line] + sweep))
            else:
                failed += 1
                print(f"{arch}: FAILED; the end of build-cross/{arch}.log:", file=sys.stderr)
                print("\n".join(lines[-60:]), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
