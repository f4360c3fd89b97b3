"""The x87 build's checks on an object's machine code (objdump's listing):

    x87_check.py x87-float OBJECT            compute_dimensions does its float arithmetic on the x87
    x87_check.py no-sse OBJECT               no instruction names an SSE register
    x87_check.py --refuses CHECK OBJECT      CHECK refuses OBJECT, whose code it could read

The core's float arithmetic is in compute_dimensions alone: it compares the
frequency with zero and halves the half wave twice. Everything else works on
integers and only moves floats, so no SSE register may appear anywhere in
the core. x87-float asks for the comparison (fucomi, fcomi, fucom, fcom,
ftst) and at least two products or quotients (the halvings) as x87
instructions; loads and stores alone are not enough.

Exit status 0 when the check (or its refusal) holds, 1 when it does not, 2
when OBJECT's code could not be read.
"""
import re
import subprocess
import sys

FUNCTION = "_Z18compute_dimensionsf"
COMPARISON = re.compile(r"fu?comi?p{0,2}|ftst|fi?comp?[sl]?")
HALVING = re.compile(r"(fi?mul|fi?divr?)[psl]?")
INSTRUCTION = re.compile(r"\s*[0-9a-f]+:\t(\S+)")
SSE_REGISTER = re.compile(r"%[xy]mm")


class Unreadable(Exception):
    pass


def listing(path, *options):
    """objdump's listing of PATH, one line an item."""
    done = subprocess.run(["objdump", "-d", "--no-show-raw-insn", *options, path],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise Unreadable(f"{path}: objdump failed: {done.stderr.strip()}")
    return done.stdout.splitlines()


def x87_float(path):
    """Whether PATH's compute_dimensions compares and halves on the x87."""
    lines = listing(path, f"--disassemble={FUNCTION}")
    if not any(line.endswith(f"<{FUNCTION}>:") for line in lines):
        raise Unreadable(f"{path}: no {FUNCTION} in it")
    mnemonics = [found.group(1) for found in map(INSTRUCTION.match, lines) if found]
    comparisons = sum(1 for name in mnemonics if COMPARISON.fullmatch(name))
    halvings = sum(1 for name in mnemonics if HALVING.fullmatch(name))
    print(f"{path}: {FUNCTION}: {comparisons} x87 comparisons, {halvings} x87 products or quotients")
    return comparisons >= 1 and halvings >= 2


def no_sse(path):
    """Whether no instruction in PATH names an SSE register."""
    lines = listing(path)
    if not any(INSTRUCTION.match(line) for line in lines):
        raise Unreadable(f"{path}: no instructions in it")
    sse = sum(1 for line in lines if SSE_REGISTER.search(line))
    print(f"{path}: {sse} instructions naming an SSE register")
    return sse == 0


CHECKS = {"x87-float": x87_float, "no-sse": no_sse}


def main(argv):
    refuses = argv[:1] == ["--refuses"]
    if refuses:
        argv = argv[1:]
    if len(argv) != 2 or argv[0] not in CHECKS:
        print("usage: x87_check.py [--refuses] x87-float|no-sse OBJECT", file=sys.stderr)
        return 2
    check, path = argv
    try:
        passed = CHECKS[check](path)
    except Unreadable as error:
        print(error, file=sys.stderr)
        return 2
    if passed and refuses:
        print(f"{path}: {check} passes it, but must refuse it", file=sys.stderr)
        return 1
    if not passed and not refuses:
        print(f"{path}: {check} refuses it", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
