"""The README's apt-get lines under "Build and run" against
tools/packages.py's readme group: the one before the test command names
every package of it and no other, so that block works alone; the build's
names none outside it.

    python3 tests/readme_packages_test.py [README]
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import packages  # noqa: E402


def faults(readme):
    with open(readme, encoding="utf-8") as text:
        section = re.search(r"^## Build and run\n(.*?)(?=^## )", text.read(), re.MULTILINE | re.DOTALL)
    lines = section.group(1).splitlines() if section else []
    wanted = set(packages.packages("readme"))
    found, said = [], None
    for line in lines:
        if line.startswith("apt-get install "):
            said = set(line.split()[2:])
            if said - wanted:
                found.append(f"{readme}: '{line}' names {' '.join(sorted(said - wanted))}, "
                             "which tools/packages.py's readme group does not")
        elif line.startswith("cmake --preset native ") and said is not None and wanted - said:
            found.append(f"{readme}: the test command's apt-get line leaves out "
                         f"{' '.join(sorted(wanted - said))}")
    if not any(line.startswith("cmake --preset native ") for line in lines):
        found.append(f"{readme} has no test command under Build and run")
    return found


def main(argv):
    readme = argv[0] if argv else os.path.join(ROOT, "README.md")
    found = faults(readme)
    for fault in found:
        print(fault, file=sys.stderr)
    if not found:
        print(f"{readme} names the {len(packages.packages('readme'))} packages of the readme group")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
