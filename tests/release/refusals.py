"""What the release refuses, each before any build, from the clone
WORK/first and the release WORK/a that releases.py made:

    python3 tests/release/refusals.py WORK

- A source tarball whose stamps or files were changed: the time moved by a
  second, the commit's id by one hex digit, its author's time, one file's
  content; a stamp's bytes that leave its fields as they were (a line after
  cmake/source-commit's first, line ends after the time, another calendar
  day on the author's line, spaces around the object's first line); a
  stamp, or a file, that is a symlink.
- A clone whose own attributes change what git archive writes (a smudge
  filter, CR LF line ends); a shallow clone; a signed commit, whose
  signature git archive cannot write; a clone with a replace ref or
  .git/info/grafts; a second commit that says it cuts a version already
  cut, also when git replace hides the first; a commit whose newest
  CHANGELOG section lists nothing, whose project() is another version
  than the CHANGELOG's, or that says it cuts a version neither names
  (these three within a minute).
- A commit with an encoding header is taken as a release's source.
"""
import os
import re
import shutil
import sys
import tarfile

from helpers import Fault, change_file, git, refused, run, say, main
import source


def unpacked(work, name, version):
    """A fresh copy of the first release's unpacked tarball; its folder."""
    folder = os.path.join(work, "changed", name)
    shutil.rmtree(folder, ignore_errors=True)
    with tarfile.open(os.path.join(work, "a", f"quarterwave-{version}.tar.gz")) as tar:
        tar.extractall(folder)
    return os.path.join(folder, f"quarterwave-{version}")


def edited(work, name, version, path, change):
    """The unpacked tarball with PATH's text made CHANGE(text)."""
    tree = unpacked(work, name, version)
    change_file(name, os.path.join(tree, path), change)
    return tree


def symlinked(work, name, version, path):
    """The unpacked tarball with PATH moved out of the tree and a symlink to
    it, by its absolute path, in its place."""
    tree = unpacked(work, name, version)
    moved = os.path.join(os.path.dirname(tree), "moved")
    os.rename(os.path.join(tree, path), moved)
    os.symlink(moved, os.path.join(tree, path))
    return tree


def clone(work, name):
    folder = os.path.join(work, f"clone-{name}")
    shutil.rmtree(folder, ignore_errors=True)
    run(["git", "clone", "--quiet", os.path.join(work, "first"), folder])
    return folder


def tarballs(work, version):
    say("--- a source tarball whose stamps or files were changed is refused")
    tree = unpacked(work, "stamps", version)
    with open(os.path.join(tree, "cmake/source-date-epoch"), encoding="ascii") as text:
        epoch = int(text.read())
    with open(os.path.join(tree, "cmake/source-commit"), encoding="ascii") as text:
        commit = text.read().split()[0]
    other = "0123456789abcdef"[("0123456789abcdef".index(commit[0]) + 1) % 16] + commit[1:]
    cases = [
        ("epoch-moved", f"was made at {epoch}, not at {epoch + 1}", "cmake/source-date-epoch",
         lambda text: f"{epoch + 1}\n".encode()),
        ("commit-digit", f"make commit {commit}, not {other}", "cmake/source-commit",
         lambda text: other.encode() + text[40:]),
        ("author-time", "as cmake/source-commit says", "cmake/source-commit-object",
         lambda text: re.sub(rb"^(author .*) [0-9]+ ([0-9-]+ [0-9:]+ [+-][0-9]+)$", rb"\1 1 \2", text,
                             count=1, flags=re.MULTILINE)),
        ("file-changed", "is not the tree of commit", "src/dialogue.cpp",
         lambda text: text.replace(b"MHz", b"MHZ")),
        # A line more gives cmake/source-commit more words than a commit and its tree.
        ("commit-line-added", "cmake/source-commit (is not, byte for byte,|names no commit)", "cmake/source-commit",
         lambda text: text + b"another line\n"),
        ("epoch-line-ends", "cmake/source-date-epoch is not, byte for byte,", "cmake/source-date-epoch",
         lambda text: text + b"\n\n"),
        ("author-day", "cmake/source-commit-object is not, byte for byte,", "cmake/source-commit-object",
         lambda text: re.sub(rb"^(author .*) [0-9]{4}-[0-9]{2}-[0-9]{2} ", rb"\1 1999-01-01 ", text,
                             count=1, flags=re.MULTILINE)),
        ("object-spaces", "cmake/source-commit-object does not describe a commit", "cmake/source-commit-object",
         lambda text: b" " + text.split(b"\n", 1)[0] + b" \n" + text.split(b"\n", 1)[1]),
    ]
    for name, wanted, path, change in cases:
        refused(work, name, wanted, edited(work, name, version, path, change))
    refused(work, "stamp-symlink", "cmake/source-date-epoch is not a regular file",
            symlinked(work, "stamp-symlink", version, "cmake/source-date-epoch"))
    refused(work, "file-symlink", "is not the tree of commit", symlinked(work, "file-symlink", version, "LICENSE"))
    shutil.rmtree(os.path.join(work, "changed"))


def clones(work, version):
    say("--- a clone whose history or git archive is not the commit's is refused")
    for name, attributes, config in (("smudge", "src/*.cpp filter=typo\n",
                                      ["filter.typo.smudge", "sed s/frequency/frequencz/"]),
                                     ("crlf", "*.cpp text eol=crlf\n", None)):
        folder = clone(work, name)
        with open(os.path.join(folder, ".git", "info", "attributes"), "w", encoding="ascii") as text:
            text.write(attributes)
        if config:
            git(folder, "config", *config)
        if git(folder, "status", "--porcelain"):
            raise Fault(f"clone-{name}: its own attributes show as a change")
        refused(work, f"clone-{name}", "is not the tree of commit", folder)
    shallow = os.path.join(work, "clone-shallow")
    run(["git", "clone", "--quiet", "--depth", "1", "file://" + os.path.join(work, "first"), shallow])
    refused(work, "clone-shallow", "is a shallow clone", shallow)
    # A signed commit: the header put in by hand, as git writes it, so no key is needed.
    folder = clone(work, "signed")
    commit = git(folder, "cat-file", "commit", "HEAD")
    commit = re.sub(r"^(committer .*)$", "\\1\ngpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n"
                    " -----END PGP SIGNATURE-----", commit, count=1, flags=re.MULTILINE)
    signed = git(folder, "hash-object", "-t", "commit", "-w", "--stdin", input=commit).strip()
    git(folder, "reset", "--quiet", "--hard", signed)
    refused(work, "clone-signed", f"make commit [0-9a-f]*, not {signed}", folder)
    # History that is not as it is: a replace ref, and grafts.
    folder = clone(work, "replaced")
    git(folder, "replace", "HEAD~1", "HEAD~2")
    refused(work, "clone-replaced", "rewrites its history", folder)
    folder = clone(work, "grafts")
    with open(os.path.join(folder, ".git", "info", "grafts"), "w", encoding="ascii") as text:
        text.write(git(folder, "rev-parse", "HEAD~1"))
    refused(work, "clone-grafts", "rewrites its history", folder)

    # A second commit that says it cuts a version the history cut already,
    # dated as the CHANGELOG dates it and with [Unreleased] emptied, so that
    # its name alone would be the bare version.
    released = version.split("+")[0]
    folder = clone(work, "twice")
    with open(os.path.join(work, "first", "CHANGELOG.md"), encoding="utf-8") as text:
        changelog = text.read()
    emptied = re.sub(r"^(## \[Unreleased\]\n).*?(?=^## \[)", "\\1\n", changelog, count=1,
                     flags=re.MULTILINE | re.DOTALL)
    with open(os.path.join(folder, "CHANGELOG.md"), "w", encoding="utf-8") as text:
        text.write(emptied)
    day = re.search(rf"^## \[{re.escape(released)}\] - ([0-9-]+)$", changelog, re.MULTILINE).group(1)
    dated = dict(os.environ, GIT_AUTHOR_DATE=f"{day}T12:00:00+0000", GIT_COMMITTER_DATE=f"{day}T12:00:00+0000")
    git(folder, "commit", "--quiet", "--allow-empty", "-am", f"Release {released}", env=dated)
    if source.version(folder) != released:
        raise Fault(f"clone-twice is named {source.version(folder)}, not {released}")
    refused(work, "clone-twice", f"cut {released} already", folder)
    # git replace of the first such commit by its parent hides it from a
    # history read through replace refs; the release reads it as it is.
    first_cut = git(folder, "log", "--format=%H", "--grep", f"^Release {released}$", "HEAD~1").split()[0]
    git(folder, "replace", first_cut, first_cut + "~1")
    refused(work, "clone-twice-replaced", "rewrites its history|already", folder)


def encoding(work):
    say("--- a commit with an encoding header is taken as a release's source")
    folder = clone(work, "encoding")
    run([b"git", b"-C", folder.encode(), b"-c", b"user.name=Ren\xe9", b"-c", b"user.email=ci@example.org",
         b"-c", b"i18n.commitEncoding=ISO-8859-1", b"commit", b"--quiet", b"--allow-empty", b"-m",
         b"D\xe9j\xe0 vu"], encoding="latin-1")
    if "encoding ISO-8859-1" not in git(folder, "cat-file", "commit", "HEAD", encoding="latin-1").splitlines():
        raise Fault("the commit has no encoding header")
    taken = source.archive(folder, os.path.join(work, "encoding", "archived"),
                           os.path.join(work, "encoding", "source"), os.path.join(work, "encoding", "scan.git"))
    if taken.commit != git(folder, "rev-parse", "HEAD").strip():
        raise Fault(f"the release took commit {taken.commit}, not HEAD")
    say(f"the commit {taken.commit}, with its encoding header, is taken as the release's source")


def preflight(work):
    say("--- an empty CHANGELOG section, another project(), a forged version: refused within a minute")
    with open(os.path.join(work, "first", "CHANGELOG.md"), encoding="utf-8") as text:
        changelog = text.read()
    folder = clone(work, "empty-section")
    newest = re.search(r"^## \[[0-9][^\n]*\n", changelog, re.MULTILINE)
    following = re.compile(r"^## ", re.MULTILINE).search(changelog, newest.end())
    with open(os.path.join(folder, "CHANGELOG.md"), "w", encoding="utf-8") as text:
        text.write(changelog[:newest.end()] + changelog[following.start():])
    git(folder, "commit", "--quiet", "-am", "empty-section")
    refused(work, "clone-empty-section", "lists no change", folder, within=60)
    folder = clone(work, "project")
    cmakelists = os.path.join(folder, "CMakeLists.txt")
    with open(cmakelists, encoding="utf-8") as text:
        changed = re.sub(r"^project\(quarterwave VERSION [0-9.]*", "project(quarterwave VERSION 0.0.1",
                         text.read(), flags=re.MULTILINE)
    with open(cmakelists, "w", encoding="utf-8") as text:
        text.write(changed)
    git(folder, "commit", "--quiet", "-am", "project")
    refused(work, "clone-project", re.escape("project() says 0.0.1"), folder, within=60)
    # A commit that claims a version the CHANGELOG and project() know nothing of.
    folder = clone(work, "forged")
    git(folder, "commit", "--quiet", "--allow-empty", "-m", "Release 9.9.9")
    refused(work, "clone-forged", "9[.]9[.]9", folder, within=60)


def test(work):
    work = os.path.abspath(work)
    version = source.version_in(os.path.join(work, "a"))
    tarballs(work, version)
    clones(work, version)
    encoding(work)
    preflight(work)


if __name__ == "__main__":
    sys.exit(main(test, sys.argv[1:]))
