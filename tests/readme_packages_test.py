"""The README's apt-get lines under "Build and run" name, together, the
packages its build and test commands need: tools/packages.py's readme
group, no more and no fewer.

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
    said = set()
    for line in (section.group(1) if section else "").splitlines():
        if line.startswith("apt-get install "):
            said.update(line.split()[2:])
    wanted = set(packages.packages("readme"))
    found = []
    if wanted - said:
        found.append(f"{readme}'s apt-get lines leave out {' '.join(sorted(wanted - said))}")
    if said - wanted:
        found.append(f"{readme}'s apt-get lines name {' '.join(sorted(said - wanted))}, "
                     "which tools/packages.py's readme group does not")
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
