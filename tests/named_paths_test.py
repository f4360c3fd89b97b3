"""named_paths.py on a small tree that names a path of each kind, stale and
not: it must name every stale one with its file and line, and nothing else;
the same tree without them passes; as a git work tree, a file git does not
track is not there. The stale paths are built from a variable, so this file
names none itself.

    python3 tests/named_paths_test.py tests/named_paths.py
"""
import os
import subprocess
import sys
import tempfile

S = "src"
NONE = "no such file or folder"

# The tree, a line a row: its file, the line, and what the check must say of
# it (PATH: WHY, after its FILE:LINE). A file's lines are its rows in order.
ROWS = [
    (".gitignore", "/build*/", []),
    (".gitignore", "/web/node_modules/", []),
    ("web/index.html", "<!-- the page -->", []),
    # What npm installs is no file of the tree, and the build folder's neither.
    ("web/node_modules/a-package/README.md", f"See {S}/gone-too.cpp.", []),
    ("build/x.md", f"See {S}/gone-too.cpp.", []),
    ("CONTRIBUTING.md", "## The layout", []),
    ("CONTRIBUTING.md", "", []),
    ("CONTRIBUTING.md", "```", []),
    ("CONTRIBUTING.md", "# not a heading in a fence", []),
    ("CONTRIBUTING.md", "```", []),
    # In a comment, a full stop after it.
    (f"{S}/kept.cpp", f"// Read by {S}/kept.cpp's callers; see {S}/gone.h.", [f"{S}/gone.h: {NONE}"]),
    (f"{S}/kept.cpp", "int main() { return 0; }", []),
    # In backticks or not, a folder, a glob, a NAME.
    ("README.md", f"`{S}/kept.cpp`, `{S}/`, {S}/*.cpp and ({S}/kept.cpp) are here, "
                  f"as is {S}/kept.cpp, and {S}/NAME is any of them.", []),
    ("README.md", f"`{S}/gone.cpp` is not, nor {S}/*.h, nor {S}/kept.cpp/more, nor {S}/kept.cpp/NAME.",
     [f"{S}/gone.cpp: {NONE}", f"{S}/*.h: {NONE}", f"{S}/kept.cpp/more: {NONE}",
      f"{S}/kept.cpp/NAME: {NONE}"]),
    ("README.md", "build/quarterwave, web/node_modules/x and web/page/index.html are built.", []),
    # Links, to a heading here or in another file; a URL is none.
    ("README.md", f"[the layout](CONTRIBUTING.md#the-layout), [here](#the-top), "
                  f"[there](https://example.org/{S}/x).", []),
    ("README.md", "[gone](GONE.md), [no heading](CONTRIBUTING.md#not-a-heading-in-a-fence).",
     ["GONE.md: no such file", "CONTRIBUTING.md#not-a-heading-in-a-fence: no such heading"]),
    ("README.md", "", []),
    ("README.md", "# The top", []),
    # A link's target is relative to its file.
    (f"{S}/notes.md", "[the code](kept.cpp), [up](../README.md#the-top), [beside](README.md).",
     ["README.md: no such file"]),
    # The man page's font changes.
    (f"{S}/page.1", f".B \\fB{S}/gone.1\\fR", [f"{S}/gone.1: {NONE}"]),
    # A binary file names nothing.
    (f"{S}/icon.bin", f"\0{S}/gone.bin", []),
    ("CHANGELOG.md", "## [1.0.0]", []),
    ("CHANGELOG.md", f"- Removed `{S}/old.cpp`.", []),
]


def write_tree(tree, rows):
    """Writes each row's line into its file; returns the lines the check
    must print."""
    lines = {}
    expected = []
    for name, line, faults in rows:
        lines.setdefault(name, []).append(line)
        expected += [f"{name}:{len(lines[name])}: {fault}" for fault in faults]
    for name, text in lines.items():
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        with open(os.path.join(tree, name), "w", encoding="utf-8") as out:
            out.write("".join(line + "\n" for line in text))
    return expected


def check_gives(check, tree, expected, what):
    """The check on tree must print the expected lines (in any order) and
    exit 1 if there are any, else 0."""
    done = subprocess.run([sys.executable, "-B", check, tree], stdout=subprocess.PIPE,
                          text=True, check=False)
    wanted_status = 1 if expected else 0
    if done.returncode != wanted_status or sorted(done.stdout.splitlines()) != sorted(expected):
        print(f"{what}: named_paths.py gave status {done.returncode} and:\n{done.stdout}"
              f"expected status {wanted_status} and:\n" + "".join(line + "\n" for line in expected),
              file=sys.stderr)
        return False
    return True


def main(argv):
    check = os.path.abspath(argv[0])
    passed = True
    with tempfile.TemporaryDirectory(prefix="named-paths-test.") as work:
        stale = os.path.join(work, "stale")
        expected = write_tree(stale, ROWS)
        passed &= check_gives(check, stale, expected, "a tree with stale paths")

        # The same tree with the stale paths gone passes.
        clean = os.path.join(work, "clean")
        write_tree(clean, [row for row in ROWS if not row[2]])
        passed &= check_gives(check, clean, [], "the tree without them")

        # As a git work tree, a file that is there but not tracked is none.
        subprocess.run(["git", "init", "-q", clean], check=True)
        subprocess.run(["git", "add", "-A"], cwd=clean, check=True)
        loose = write_tree(clean, [row for row in ROWS if not row[2]] +
                           [("README.md", f"And {S}/loose.cpp.", [f"{S}/loose.cpp: {NONE}"]),
                            (f"{S}/loose.cpp", "// not added", [])])
        passed &= check_gives(check, clean, loose, "a git work tree with a file not added")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
