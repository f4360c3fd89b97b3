"""The README's account of the release against release/artifacts.txt: the
README names every file of the table, its table of releases has a row for
each file a user runs, those rows name no other file, and a row for one file
an architecture lists the release's architectures (or machines), in the
order of cmake/targets.txt.

    python3 tests/release/table_test.py [README]
"""
import os
import re
import sys

from helpers import ROOT
import table


def faults(readme):
    with open(readme, encoding="utf-8") as text:
        said = text.read()
    section = re.search(r"^## Releases\n(.*?)(?=^## )", said, re.MULTILINE | re.DOTALL)
    cells = [line.split("|")[1] for line in (section.group(1) if section else "").splitlines()
             if line.startswith("| `")]
    found = [] if cells else [f"{readme} has no table of releases"]
    named = []
    for row in table.rows():
        pattern = row.file.replace("@version@", "<version>").replace("@arch@", "<arch>")
        pattern = pattern.replace("@machine@", "<machine>")
        named.append(pattern)
        if f"`{pattern}`" not in said:
            found.append(f"{readme} does not name {pattern}")
        if row.builder in ("proof", "buildinfo"):
            continue
        rows = [cell for cell in cells if cell.startswith(f" `{pattern}`")]
        if not rows:
            found.append(f"the table of releases in {readme} has no row for {pattern}")
            continue
        arches = table.release_arches()
        if "@arch@" in row.file:
            wanted = ", ".join(arches)
        elif "@machine@" in row.file:
            wanted = ", ".join(table.targets()[arch].machine for arch in arches)
        else:
            continue
        if rows[0] != f" `{pattern}`: {wanted} ":
            found.append(f"the row of {pattern} lists '{rows[0].split(': ', 1)[-1]}', not the release's {wanted}")
    # A signed release's own files have rows too, though no row of the table
    # (a folder's cell ends in a slash).
    named += table.signing_files()
    for cell in cells:
        pattern = cell.split("`")[1].rstrip("/")
        if pattern not in named:
            found.append(f"the table of releases names {pattern}, which is no file of release/artifacts.txt")
    return found


def main(argv):
    found = faults(argv[0] if argv else os.path.join(ROOT, "README.md"))
    for fault in found:
        print(f"release table: {fault}", file=sys.stderr)
    if not found:
        print("release table: the README names every file of release/artifacts.txt as it does")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
