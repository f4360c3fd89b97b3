#!/usr/bin/python3
"""Every path the docs and the comments name is in the tree. A path is a word
that begins with one of the tree's top folders and a slash (`tests/`,
`.ci/`, ...), in backticks or not, on any line of a text file (one with no
NUL byte), code lines included. A `*` in it is a glob that must match
something, and so is a name in capitals (`cmake/NAME`), which stands for
any; a sentence's full stop is not part of it. In a Markdown file a link's
target is a path too, relative to the file, and its #anchor must be one of
the headings of the file it names. CHANGELOG.md is left out: its history
names what was.

Build outputs are no path: a build folder (build*/) is no top folder, and a
word under what .gitignore lists from the top (/web/node_modules/), or under
a name below, which a build writes into its own folder, counts as one.

    tests/named_paths.py [ROOT]

The files are git's tracked ones where ROOT is the top of a git work tree
and git is there, else every file below ROOT but .git and the build outputs
(an unpacked source tarball). Each path that names nothing is one line,
FILE:LINE: PATH: WHY, and the exit status is 1.
"""
import fnmatch
import os
import re
import subprocess
import sys

# What a build writes into its web/ folder: the module and the page.
BUILT_NAMES = ["web/quarterwave.wasm", "web/page"]

# A heading of a Markdown file, and a link's target (a scheme's is a URL).
HEADING = re.compile(r"#+ +")
LINK = re.compile(r"\]\(([^) ]+)\)")
SCHEME = re.compile(r"[a-z]+:")
# A name in capitals, which stands for any one name.
PLACEHOLDER = re.compile(r"[A-Z][A-Z0-9_]*")
# Font changes in the man page: \fBman/sample.cmake\fR names man/sample.cmake.
FONT = re.compile(r"\\f[BIRP]")


def generated_names(root):
    """What .gitignore lists from the top, without its slashes, and the
    names a build writes into its own folder."""
    names = []
    gitignore = os.path.join(root, ".gitignore")
    if os.path.isfile(gitignore):
        with open(gitignore, "rb") as text:
            for line in os.fsdecode(text.read()).split("\n"):
                if line.startswith("/"):
                    names.append(line.rstrip(" \t")[1:].removesuffix("/"))
    return names + BUILT_NAMES


def tracked_files(root):
    """git's tracked files where root is the top of a git work tree, else None."""
    try:
        top = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=root,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    except OSError:
        return None
    if os.fsdecode(top.stdout.rstrip(b"\n")) != root:
        return None
    listed = subprocess.run(["git", "ls-files", "-z"], cwd=root, stdout=subprocess.PIPE, check=True)
    return [os.fsdecode(name) for name in listed.stdout.split(b"\0") if name]


def walked_files(root, generated):
    """Every plain file below root, sorted, but .git and what matches a
    generated name from the top (a `*` matching a slash too, as find's -path)."""
    skipped = ["./.git"] + ["./" + name for name in generated]
    files = []
    folders = [""]
    while folders:
        folder = folders.pop()
        for entry in os.scandir(os.path.join(root, folder)):
            path = folder + entry.name
            if any(fnmatch.fnmatchcase("./" + path, pattern) for pattern in skipped):
                continue
            if entry.is_dir(follow_symlinks=False):
                folders.append(path + "/")
            elif entry.is_file(follow_symlinks=False):
                files.append(path)
    return sorted(files)


def glob_regex(glob):
    """A glob as a regular expression: each `*` any part of one name."""
    return "[^/]*".join(re.escape(piece) for piece in glob.split("*"))


def normal(path):
    """A path without its "." and ".." parts."""
    kept = []
    for part in path.split("/"):
        if part in ("", "."):
            continue
        if part == ".." and kept:
            kept.pop()
            continue
        kept.append(part)
    return "/".join(kept)


def placeheld(path):
    """A path with each name in capitals (NAME, ARCH) as a `*`."""
    return "/".join("*" if PLACEHOLDER.fullmatch(part) else part for part in path.split("/"))


def slug(heading):
    """A heading as GitHub makes its anchor."""
    return re.sub(r"[^A-Za-z0-9 _-]", "", heading).lower().replace(" ", "-")


def text_lines(root, name):
    """The lines of a text file, or None for a binary one. They are decoded
    as file names are, so that a link's target is compared byte for byte."""
    try:
        with open(os.path.join(root, name), "rb") as text:
            data = text.read()
    except OSError as error:
        print(f"named_paths.py: {name}: {error.strerror}", file=sys.stderr)
        return None
    if b"\0" in data:
        return None
    lines = os.fsdecode(data).split("\n")
    if lines[-1] == "":
        lines.pop()
    return lines


def faults(root):
    """Each path the text files below root name that is not there, as FILE:LINE: PATH: WHY."""
    generated = generated_names(root)
    listed = tracked_files(root)
    if listed is None:
        listed = walked_files(root, generated)
    files = [name for name in listed if os.path.exists(os.path.join(root, name))]
    known = set()
    for name in files:
        known.add(name)
        while "/" in name:
            name = name.rsplit("/", 1)[0]
            known.add(name)
    # The top folders are those that hold a file; a tree without any names no path.
    tops = sorted({name.split("/")[0] for name in known if "/" in name})
    word = None
    if tops:
        word = re.compile(r"(?:^|[^A-Za-z0-9_.$/{}~@-])((?:" + "|".join(map(re.escape, tops)) +
                          r")/[A-Za-z0-9_.*/+-]*)")

    def exists(path):
        if path in known:
            return True
        return "*" in path and any(re.fullmatch(glob_regex(path), name) for name in known)

    def is_generated(path):
        return any(re.match(glob_regex(name) + r"(?:/|\Z)", path) for name in generated)

    found = []
    anchors = set()
    links = []
    for name in files:
        if name == "CHANGELOG.md":
            continue
        lines = text_lines(root, name)
        if lines is None:
            continue
        markdown = name.endswith(".md")
        folder = name.rsplit("/", 1)[0] if "/" in name else ""
        fenced = False
        for number, line in enumerate(lines, 1):
            for match in word.finditer(FONT.sub(" ", line)) if word else []:
                path = match.group(1).rstrip(".").rstrip("/")
                if not exists(placeheld(path)) and not is_generated(path):
                    found.append(f"{name}:{number}: {path}: no such file or folder")
            if not markdown:
                continue
            if line.startswith("```"):
                fenced = not fenced
            if not fenced and HEADING.match(line):
                anchors.add(name + "#" + slug(HEADING.sub("", line, count=1).rstrip(" ")))
            for match in LINK.finditer(line):
                if not SCHEME.match(match.group(1)):
                    links.append((f"{name}:{number}", name, folder, match.group(1)))

    for where, name, folder, link in links:
        target, _, anchor = link.partition("#")
        file = name if target == "" else normal(folder + "/" + target)
        if file not in known:
            found.append(f"{where}: {link}: no such file")
        elif anchor != "" and file + "#" + anchor not in anchors:
            found.append(f"{where}: {link}: no such heading")
    return found


def main(argv):
    if len(argv) > 1:
        print("usage: tests/named_paths.py [ROOT]", file=sys.stderr)
        return 2
    root = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if not os.path.isdir(root):
        print("named_paths.py: ROOT is no folder", file=sys.stderr)
        return 2
    found = faults(os.path.realpath(os.path.abspath(root)))
    for fault in found:
        sys.stdout.buffer.write(os.fsencode(fault + "\n"))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
