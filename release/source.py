"""The source a release is made of, and its version.

A release is made from a clone's last commit, or from its unpacked source
tarball; either way the same files come out, as git archive writes that
commit. A tarball says its commit in the stamps git archive fills in
(export-subst in .gitattributes): cmake/source-commit holds the commit and
its tree, cmake/source-date-epoch the commit's time, and
cmake/source-commit-object the commit object's fields, from which its id is
worked out again. A stamp changed by hand or by a tool changes one of them
alone, and every byte of each stamp must be what git archive writes.

What this cannot show: a forger who rewrites the fields, the tree and the id
together makes a commit object that agrees with itself, only not one of this
project's history; and a commit with a signature or a mergetag, which no
placeholder of git archive writes, hashes to another id, so it is refused.

History is read as it is: every git call here runs with
GIT_NO_REPLACE_OBJECTS=1, and a clone with replace refs or grafts is refused.
"""
import collections
import hashlib
import os
import re
import subprocess
import tarfile

import table

STAMPS = [
    ("cmake/source-date-epoch", "$Format:%ct$"),
    ("cmake/source-commit", "$Format:%H %T$"),
    ("cmake/source-commit-object",
     "$Format:tree %T%nparents %P%nauthor %an <%ae> %at %ai%ncommitter %cn <%ce> %ct %ci%n"
     "encoding %e%n%n%B$"),
]
VERSION = re.compile(r"[0-9]+\.[0-9]+\.[0-9]+(\+git[0-9]{8}\.[0-9a-f]{7})?")

Taken = collections.namedtuple("Taken", "commit tree epoch object")


class Refusal(Exception):
    """What stops a release before any build, in one line."""


class Failed(Exception):
    """A step of the release that failed, in one line (its log's end shown)."""


def git(args, env=None, **run):
    """git with history as it is (no replace refs); its standard output, as bytes."""
    env = dict(env if env is not None else os.environ, GIT_NO_REPLACE_OBJECTS="1")
    done = subprocess.run(["git", *args], env=env, capture_output=True, check=False, **run)
    if done.returncode != 0:
        error = done.stderr.decode(errors="replace").strip().splitlines()
        raise Refusal(f"git {args[0]} failed: {error[-1] if error else done.returncode}")
    return done.stdout


# An ident line of cmake/source-commit-object: the name and address, the
# time in seconds, then the ISO date, whose zone is the commit's.
_IDENT = rb" ([^\n]*) ([0-9]+) [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ([+-][0-9]{4})\n"
_OBJECT = re.compile(rb"tree ([0-9a-f]{40})\nparents ?([0-9a-f]{40}(?: [0-9a-f]{40})*)?\n"
                     rb"author" + _IDENT + rb"committer" + _IDENT + rb"encoding ([^\n]*)\n\n(.*)\n",
                     re.S)


def commit_object(stamp):
    """The commit object (its bytes as git hashes them) that the bytes of
    cmake/source-commit-object describe, or None. The message is in the
    commit's own encoding, as git archive gives it, so it goes in as it
    stands."""
    found = _OBJECT.fullmatch(stamp)
    if not found:
        return None
    tree, parents, *idents, encoding, message = found.groups()
    made = [b"tree " + tree]
    made += [b"parent " + parent for parent in (parents or b"").split()]
    made.append(b" ".join([b"author", *idents[:3]]))
    made.append(b" ".join([b"committer", *idents[3:]]))
    if encoding:
        made.append(b"encoding " + encoding)
    return b"\n".join(made) + b"\n\n" + message


def commit_id(obj):
    return hashlib.sha1(b"commit %d\0" % len(obj) + obj).hexdigest()


def check_commit(tree):
    """The stamps of the unpacked source TREE agree; returns Taken: the
    commit, its tree, its time and its object."""
    for stamp, _ in STAMPS:
        path = os.path.join(tree, stamp)
        if os.path.islink(path) or (os.path.exists(path) and not os.path.isfile(path)):
            raise Refusal(f"{path} is not a regular file")

    def read(stamp):
        try:
            with open(os.path.join(tree, stamp), "rb") as file:
                return file.read()
        except OSError:
            return b""
    named = read("cmake/source-commit").split()
    if len(named) != 2 or not all(re.fullmatch(rb"[0-9a-f]{40}", each) for each in named):
        raise Refusal(f"{tree} is neither a git clone nor an unpacked source tarball "
                      "(cmake/source-commit names no commit)")
    commit, recorded = (each.decode() for each in named)
    obj = commit_object(read("cmake/source-commit-object"))
    if obj is None:
        raise Refusal(f"{tree}/cmake/source-commit-object does not describe a commit")
    made = commit_id(obj)
    if made != commit:
        raise Refusal(f"{tree}: its commit's fields make commit {made}, not {commit} as "
                      "cmake/source-commit says (a stamp was changed, or the commit carries "
                      "a signature or a mergetag)")
    head = obj.split(b"\n\n", 1)[0].split(b"\n")
    if head[0] != b"tree " + recorded.encode():
        raise Refusal(f"{tree}: commit {commit} has tree {head[0][5:].decode()}, not {recorded} "
                      "as cmake/source-commit says")
    committed = [line for line in head if line.startswith(b"committer ")][0].split()[-2].decode()
    epoch = read("cmake/source-date-epoch").decode(errors="replace").strip()
    if committed != epoch:
        shown = epoch if epoch.isdigit() else repr(epoch)
        raise Refusal(f"{tree}: commit {commit} was made at {committed}, not at {shown} as "
                      "cmake/source-date-epoch says")
    return Taken(commit, recorded, int(committed), obj)


def take_source(tree, source, scan, objects=""):
    """TREE is an unpacked source tarball, or what git archive wrote from a
    clone; SOURCE gets what git archive writes for its commit. With the
    stamps as the commit holds them, TREE's files must make the tree the
    commit names (git's own hash, in a scratch repository SCAN), so nothing
    was added, changed or lost. The commit object then goes into SCAN and
    git archives it there, with no configuration but tar.umask 0022:
    SOURCE's modes are git's record, whatever umask or tar options TREE
    was made with. With the clone's OBJECTS folder, a refusal names the
    files that differ. Returns Taken."""
    taken = check_commit(tree)
    env = {"PATH": os.environ["PATH"], "GIT_DIR": scan, "GIT_WORK_TREE": tree,
           "GIT_CONFIG_NOSYSTEM": "1", "GIT_CONFIG_GLOBAL": "/dev/null",
           "GIT_ALTERNATE_OBJECT_DIRECTORIES": objects, "HOME": os.environ.get("HOME", "/")}
    git(["init", "-q"], env)
    git(["add", "-A"], env, cwd=tree)
    for stamp, template in STAMPS:
        blob = git(["hash-object", "-w", "--stdin"], env, input=template.encode() + b"\n")
        git(["update-index", "--cacheinfo", f"100644,{blob.decode().strip()},{stamp}"], env)
    made = git(["write-tree"], env).decode().strip()
    if made != taken.tree:
        differ = ""
        try:
            git(["cat-file", "-e", taken.tree + "^{tree}"], env)
            names = git(["diff-tree", "-r", "--name-only", taken.tree, made], env).decode().split()
            differ = ": " + " ".join(names[:5])
        except Refusal:
            pass
        raise Refusal(f"{tree} is not the tree of commit {taken.commit}: a file was added, "
                      f"changed or lost (tree {made}, not {taken.tree}){differ}")
    git(["hash-object", "-t", "commit", "-w", "--stdin"], env, input=taken.object)
    os.makedirs(source, exist_ok=True)
    archive = git(["-c", "tar.umask=0022", "archive", "--format=tar", taken.commit], env)
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    for stamp, _ in STAMPS:
        with open(os.path.join(tree, stamp), "rb") as given, \
                open(os.path.join(source, stamp), "rb") as written:
            if given.read() != written.read():
                raise Refusal(f"{tree}/{stamp} is not, byte for byte, what git archive writes "
                              f"for commit {taken.commit}")
    return taken


def is_clone(root):
    try:
        top = git(["-C", root, "rev-parse", "--show-toplevel"]).decode().strip()
    except Refusal:
        return False
    return os.path.realpath(top) == os.path.realpath(root)


def archive(clone, archived, source, scan):
    """CLONE's last commit as git archive writes it, into ARCHIVED, then
    taken as from a tarball into SOURCE, so no attribute or filter of the
    clone's own (.git/info/attributes, a smudge filter, eol=crlf) changes
    what is released unnoticed. Refused: uncommitted changes, a shallow
    clone (its git archive leaves out the commit's parents), replace refs
    or grafts (history that is not as it is), and a HEAD that says
    "Release X" when an earlier commit said it too. Returns Taken."""
    def ask(*args):
        return git(["-C", clone, *args]).decode()
    if ask("status", "--porcelain", "--untracked-files=no"):
        raise Refusal(f"{clone} has uncommitted changes; a release is made from a commit")
    if ask("rev-parse", "--is-shallow-repository").strip() == "true":
        raise Refusal(f"{clone} is a shallow clone, whose git archive leaves out its commit's "
                      "parents: run git fetch --unshallow there, or release from its source tarball")
    replaced = ask("for-each-ref", "--format=%(refname)", "refs/replace/").split()
    grafts = ask("rev-parse", "--path-format=absolute", "--git-path", "info/grafts").strip()
    if replaced or os.path.exists(grafts):
        shown = replaced[0] if replaced else grafts
        raise Refusal(f"{clone} rewrites its history ({shown}): remove its replace refs "
                      "(git replace -d) and .git/info/grafts, or release from another clone")
    os.makedirs(archived)
    subprocess.run(["tar", "-x", "-C", archived], check=True,
                   input=git(["-C", clone, "archive", "--format=tar", "HEAD"]))
    objects = os.path.join(ask("rev-parse", "--path-format=absolute", "--git-common-dir").strip(),
                           "objects")
    taken = take_source(archived, source, scan, objects)
    head = ask("rev-parse", "HEAD").strip()
    if taken.commit != head:
        raise Refusal(f"git archive named commit {taken.commit}, not HEAD {head}")
    # A commit claims a version by its message's first line alone.
    claimed = ask("log", "-1", "--no-show-signature", "--format=%B", "HEAD").split("\n")[0]
    if re.fullmatch(r"Release [0-9]+\.[0-9]+\.[0-9]+", claimed):
        log = git(["-C", clone, "log", "-z", "--no-show-signature", "--format=%H%n%B", "HEAD"])
        for record in log.decode(errors="replace").split("\0"):
            earlier, _, message = record.partition("\n")
            if earlier and earlier != head and message.split("\n")[0] == claimed:
                raise Refusal(f"commit {earlier} cut {claimed[8:]} already, so {head} cannot be "
                              f"{claimed[8:]} too: cut the next version")
    return taken


def preflight(source):
    """What would stop a release of SOURCE only after its builds, one line
    each with what to change: project() out of step with the CHANGELOG's
    newest release, and a CHANGELOG section that lists no change (its Debian
    changelog entry would be empty, which lintian refuses)."""
    with open(os.path.join(source, "CHANGELOG.md"), encoding="utf-8") as file:
        changelog = file.read().splitlines()
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as file:
        found = re.search(r"^project\(quarterwave VERSION ([0-9.]*) ", file.read(), re.M)
    project = found.group(1) if found else ""
    releases = [m.group(1) for m in
                (re.fullmatch(r"## \[([0-9]+\.[0-9]+\.[0-9]+)\] - [0-9-]*", line)
                 for line in changelog) if m]
    faults = []
    if not releases:
        faults.append("CHANGELOG.md has no release: add a section '## [X.Y.Z] - YYYY-MM-DD' "
                      "with its changes")
    elif project != releases[0]:
        faults.append(f"CMakeLists.txt's project() says {project or 'no version'}, CHANGELOG.md's "
                      f"newest release is {releases[0]}: make them one (project(quarterwave "
                      f"VERSION {releases[0]} ...), or a section for {project or 'it'})")
    heading, listed = None, False
    for line in changelog + ["## end"]:
        if line.startswith("## "):
            if heading and not listed:
                faults.append(f"CHANGELOG.md's section {heading} lists no change: add its "
                              "changes under it, each a line '- ...'")
            heading = line.split()[1] if re.match(r"## \[[0-9]", line) else None
            listed = False
        elif line.startswith("- "):
            listed = True
    return faults


def version(tree):
    """The version the source tree gives (cmake/version.cmake, never with
    the caller's SOURCE_DATE_EPOCH); a refusal of it in one line."""
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    done = subprocess.run(["cmake", "-P", os.path.join(tree, "cmake/version.cmake")], env=env,
                          capture_output=True, text=True, check=False)
    said = done.stdout.strip()
    if done.returncode != 0 or not VERSION.fullmatch(said):
        words = [line.strip() for line in done.stderr.splitlines()
                 if line.strip() and not line.startswith("CMake Error")]
        raise Refusal(f"cmake/version.cmake in {tree} gave no version of a commit: "
                      f"{' '.join(words) or repr(said)}")
    return said


def version_in(outdir):
    """The version of the release in OUTDIR, from its source tarball's name."""
    pattern = re.escape(table.row("source_tarball").file).replace("@version@", "(.*)")
    for entry in sorted(os.listdir(outdir)):
        found = re.fullmatch(pattern, entry)
        if found and VERSION.fullmatch(found.group(1)):
            return found.group(1)
    raise Refusal(f"{outdir} holds no source tarball")


def source_file(outdir, version, path):
    """The bytes of PATH in the source tarball of the release in OUTDIR, for
    a check run alone: its stamp of the commit time, its README."""
    tarball = os.path.join(outdir, table.expand(table.row("source_tarball").file, version))
    with tarfile.open(tarball) as tar:
        folder = table.expand(table.row("source_tarball").folder, version)
        return tar.extractfile(f"{folder}/{path}").read()
