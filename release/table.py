"""The release's tables: release/artifacts.txt (each file of a release, and
every other name it uses) and cmake/targets.txt (the Linux targets), whose
heads say what each field is, and the compilers' versions in cmake/
(gcc-version, llvm-version). Nothing else reads them in Python.

    python3 release/table.py elf PROGRAM ARCH    # PROGRAM is ARCH's machine code
"""
import collections
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ARTIFACTS = os.path.join(ROOT, "release", "artifacts.txt")
TARGETS = os.path.join(ROOT, "cmake", "targets.txt")

Row = collections.namedtuple("Row", "builder file preset target folder holds checks")
Target = collections.namedtuple("Target", "arch triple machine elf emulator stride uses packages")


def _lines(path):
    with open(path, encoding="utf-8") as table:
        for line in table:
            if line.strip() and not line.startswith("#"):
                yield line.split()


def _list(field):
    return [] if field == "-" else field.split(",")


def rows():
    """The rows of artifacts.txt in its order, their fields unexpanded."""
    found = []
    for fields in _lines(ARTIFACTS):
        if fields[0] == "name":
            continue
        if len(fields) != 7:
            raise ValueError(f"{ARTIFACTS}: not 7 fields: {' '.join(fields)}")
        builder, file, preset, target, folder, holds, checks = fields
        found.append(Row(builder, file, preset, target, folder, _list(holds), _list(checks)))
    return found


def row(builder):
    for each in rows():
        if each.builder == builder:
            return each
    raise KeyError(f"release/artifacts.txt has no row for {builder}")


def name(key):
    """One of the names below the rows: name("keyring") and so on."""
    for fields in _lines(ARTIFACTS):
        if fields[0] == "name" and len(fields) == 3 and fields[1] == key:
            return fields[2]
    raise KeyError(f"release/artifacts.txt names no {key}")


def compiler_version(name):
    """The version cmake/NAME holds: compiler_version("gcc-version")."""
    with open(os.path.join(ROOT, "cmake", name), encoding="ascii") as file:
        return file.read().strip()


def targets():
    """Every row of cmake/targets.txt by its arch, in the table's order;
    emulator is None for -, uses and packages are lists."""
    found = {}
    for fields in _lines(TARGETS):
        if len(fields) != 8:
            raise ValueError(f"{TARGETS}: not 8 fields: {' '.join(fields)}")
        arch, triple, machine, elf, emulator, stride, uses, packages = fields
        found[arch] = Target(arch, triple, machine, elf, None if emulator == "-" else emulator,
                             int(stride), uses.split(","), packages.split(","))
    return found


def arches_of(use):
    """The arches whose uses hold USE (release, cross), in table order."""
    return [arch for arch, target in targets().items() if use in target.uses]


def release_arches():
    return arches_of("release")


def arches(field):
    """The release arches FIELD makes one file for each of, or [None] for a
    field of one file."""
    if "@arch@" in field or "@machine@" in field:
        return release_arches()
    return [None]


def expand(field, version, arch=None):
    """FIELD with the version, and ARCH's arch and machine, put in."""
    text = field.replace("@version@", version)
    if arch is not None:
        text = text.replace("@arch@", arch).replace("@machine@", targets()[arch].machine)
    return text


def files(version):
    """Every file of a release: each row's files, then the sums."""
    found = [expand(each.file, version, arch) for each in rows() for arch in arches(each.file)]
    return found + [name("sums")]


def signing_files():
    """What a signed release adds beside files(), outside the sums."""
    return [name("signature"), name("repository")]


def elf_machine_error(program, arch):
    """None when PROGRAM is ARCH's machine code (readelf's Machine line),
    else one line saying what it is."""
    target = targets().get(arch)
    if target is None:
        return f"no ELF machine for {arch} in cmake/targets.txt"
    header = subprocess.run(["readelf", "-hW", program], capture_output=True, text=True,
                            check=False).stdout
    machine = [line.split(":", 1)[1].strip() for line in header.splitlines()
               if line.strip().startswith("Machine:")]
    if machine and machine[0].split()[-1] == target.elf:
        return None
    return f"{program} is not for {arch}: {machine[0] if machine else 'no ELF header'}"


def main(argv):
    if len(argv) == 3 and argv[0] == "elf":
        error = elf_machine_error(argv[1], argv[2])
        if error:
            print(error, file=sys.stderr)
            return 1
        return 0
    print("usage: release/table.py elf PROGRAM ARCH", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
