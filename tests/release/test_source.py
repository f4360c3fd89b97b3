"""release/source.py: the commit object from the stamps, the refusals of a
clone or tree that is not its commit, the preflight and the version's form."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "release"))
import source  # noqa: E402

ENV = dict(os.environ, GIT_CONFIG_GLOBAL="/dev/null", GIT_CONFIG_NOSYSTEM="1",
           GIT_AUTHOR_NAME="Ann Author", GIT_AUTHOR_EMAIL="ann@example.invalid",
           GIT_COMMITTER_NAME="Cy Committer", GIT_COMMITTER_EMAIL="cy@example.invalid")


def git(where, *args, env=None, **run):
    return subprocess.run(["git", "-C", where, *args], env=env or ENV, check=True,
                          capture_output=True, **run).stdout


def commit(where, message, when, zone="+0000", *extra):
    env = dict(ENV, GIT_AUTHOR_DATE=f"{when} {zone}", GIT_COMMITTER_DATE=f"{when + 7} -0800")
    git(where, "commit", "-q", "--allow-empty", "-m", message, *extra, env=env)
    return git(where, "rev-parse", "HEAD").decode().strip()


def make_clone(where):
    """A repository with the stamps export-subst fills in, and three commits."""
    os.makedirs(os.path.join(where, "cmake"))
    git(where, "init", "-q", "-b", "main")
    with open(os.path.join(where, ".gitattributes"), "w", encoding="ascii") as file:
        file.write("".join(f"{stamp} export-subst\n" for stamp, _ in source.STAMPS))
    for stamp, template in source.STAMPS:
        with open(os.path.join(where, stamp), "w", encoding="ascii") as file:
            file.write(template + "\n")
    with open(os.path.join(where, "README.md"), "w", encoding="ascii") as file:
        file.write("a file\n")
    git(where, "add", "-A")
    commit(where, "First", 1_700_000_000)
    commit(where, "Release 1.0.0\n\nThe first.", 1_700_000_100, "+0530")
    commit(where, "Second line\n\nwith a body\n\n", 1_700_000_200, "-0330")


class CommitObject(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name
        self.clone = os.path.join(self.scratch, "clone")
        make_clone(self.clone)

    def stamp_of(self, rev):
        tar = git(self.clone, "archive", "--format=tar", rev, "cmake/source-commit-object")
        return subprocess.run(["tar", "-xO"], input=tar, capture_output=True, check=True).stdout

    def test_the_fields_make_the_id_of_each_kind_of_commit(self):
        git(self.clone, "checkout", "-q", "-b", "side", "HEAD~1")
        commit(self.clone, "On the side", 1_700_000_300)
        git(self.clone, "checkout", "-q", "main")
        git(self.clone, "merge", "-q", "--no-ff", "-m", "Merge side", "side",
            env=dict(ENV, GIT_AUTHOR_DATE="1700000500 +1400", GIT_COMMITTER_DATE="1700000500 -1200"))
        latin = dict(ENV, GIT_AUTHOR_DATE="1700000600 +0000", GIT_COMMITTER_DATE="1700000600 +0000")
        git(self.clone, "-c", "i18n.commitEncoding=ISO-8859-1", "commit", "-q", "--allow-empty",
            "-F", "-", input="Caf\xe9 \xe0 la carte\n".encode("latin-1"), env=latin)
        revs = git(self.clone, "rev-list", "--all").decode().split()
        self.assertGreaterEqual(len(revs), 6)
        for rev in revs:
            with self.subTest(rev=rev):
                made = source.commit_object(self.stamp_of(rev))
                self.assertEqual(source.commit_id(made), rev)
                self.assertEqual(made, git(self.clone, "cat-file", "commit", rev))

    def test_a_malformed_stamp_describes_no_commit(self):
        good = self.stamp_of("HEAD")
        cases = {"no last line end": good.rstrip(b"\n"),
                 "a short tree": good.replace(b"tree ", b"tree 0", 1)[:-2] + b"\n",
                 "no zone": good.replace(b" -0330\n", b"\n", 1),
                 "author and committer swapped": good.replace(b"author ", b"authors ", 1),
                 "no blank line": good.replace(b"encoding \n\n", b"encoding \nx\n", 1)}
        for case, stamp in cases.items():
            with self.subTest(case=case):
                self.assertIsNone(source.commit_object(stamp))

    def test_a_clone_gives_its_head_and_its_time(self):
        taken = source.archive(self.clone, os.path.join(self.scratch, "archived"),
                               os.path.join(self.scratch, "source"),
                               os.path.join(self.scratch, "scan.git"))
        self.assertEqual(taken.commit, git(self.clone, "rev-parse", "HEAD").decode().strip())
        self.assertEqual(taken.epoch, 1_700_000_207)
        with open(os.path.join(self.scratch, "source", "cmake/source-date-epoch"), "rb") as file:
            self.assertEqual(file.read(), b"1700000207\n")

    def test_a_changed_tree_or_stamp_is_refused(self):
        archived = os.path.join(self.scratch, "archived")
        source.archive(self.clone, archived, os.path.join(self.scratch, "first"),
                       os.path.join(self.scratch, "scan-first.git"))

        def write(name, text):
            def change(tree):
                with open(os.path.join(tree, name), "w", encoding="ascii") as file:
                    file.write(text)
            return change

        def symlink(tree):
            os.rename(os.path.join(tree, "cmake/source-date-epoch"), os.path.join(tree, "epoch"))
            os.symlink("../epoch", os.path.join(tree, "cmake/source-date-epoch"))

        head = git(self.clone, "rev-parse", "HEAD").decode().strip()
        other = ("0" if head[0] != "0" else "1") + head[1:]
        tree_id = git(self.clone, "rev-parse", "HEAD^{tree}").decode().strip()
        cases = [("epoch moved", write("cmake/source-date-epoch", "1700000208\n"),
                  "was made at 1700000207, not at 1700000208"),
                 ("commit digit", write("cmake/source-commit", f"{other} {tree_id}\n"),
                  f"make commit {head}, not {other}"),
                 ("file changed", write("README.md", "another\n"), "is not the tree of commit"),
                 ("file added", write("NEW", "x\n"), "is not the tree of commit"),
                 ("line added", write("cmake/source-commit", f"{head} {tree_id}\n\n"),
                  "cmake/source-commit is not, byte for byte,"),
                 ("stamp symlink", symlink, "cmake/source-date-epoch is not a regular file")]
        for number, (case, change, said) in enumerate(cases):
            with self.subTest(case=case):
                tree = os.path.join(self.scratch, f"tree-{number}")
                shutil.copytree(archived, tree, symlinks=True)
                change(tree)
                with self.assertRaisesRegex(source.Refusal, said):
                    source.take_source(tree, os.path.join(self.scratch, f"source-{number}"),
                                       os.path.join(self.scratch, f"scan-{number}.git"))

    def archive(self, clone):
        work = tempfile.mkdtemp(dir=self.scratch)
        return source.archive(clone, os.path.join(work, "archived"), os.path.join(work, "source"),
                              os.path.join(work, "scan.git"))

    def refused(self, clone, said):
        with self.assertRaisesRegex(source.Refusal, said) as caught:
            self.archive(clone)
        self.assertNotIn("\n", str(caught.exception))

    def test_a_clone_that_is_not_its_history_is_refused(self):
        with open(os.path.join(self.clone, "README.md"), "a", encoding="ascii") as file:
            file.write("more\n")
        self.refused(self.clone, "has uncommitted changes")
        git(self.clone, "checkout", "-q", "README.md")

        shallow = os.path.join(self.scratch, "shallow")
        git(self.scratch, "clone", "-q", "--depth", "1", f"file://{self.clone}", shallow)
        self.refused(shallow, "is a shallow clone")

        first = git(self.clone, "rev-parse", "HEAD~2").decode().strip()
        git(self.clone, "replace", first, "HEAD~1")
        self.refused(self.clone, r"rewrites its history \(refs/replace/")
        git(self.clone, "replace", "-d", first)
        self.archive(self.clone)
        grafts = os.path.join(self.clone, ".git", "info", "grafts")
        os.makedirs(os.path.dirname(grafts), exist_ok=True)
        with open(grafts, "w", encoding="ascii") as file:
            file.write(git(self.clone, "rev-parse", "HEAD").decode())
        self.refused(self.clone, r"rewrites its history \(.*info/grafts\)")

    def test_a_second_release_commit_is_refused(self):
        commit(self.clone, "Release 1.0.0", 1_700_000_900)
        self.refused(self.clone, r"cut 1\.0\.0 already, so [0-9a-f]{40} cannot be 1\.0\.0 too")
        commit(self.clone, "Release 1.0.1", 1_700_001_000)
        self.assertEqual(self.archive(self.clone).epoch, 1_700_001_007)


class Preflight(unittest.TestCase):
    def faults(self, changelog, project="1.2.0"):
        with tempfile.TemporaryDirectory() as tree:
            with open(os.path.join(tree, "CHANGELOG.md"), "w", encoding="utf-8") as file:
                file.write(changelog)
            with open(os.path.join(tree, "CMakeLists.txt"), "w", encoding="utf-8") as file:
                file.write(f"cmake_minimum_required(VERSION 3.25)\nproject(quarterwave VERSION {project} "
                           "LANGUAGES CXX)\n")
            return source.preflight(tree)

    def test_cases(self):
        good = "# Changelog\n\n## [Unreleased]\n\n## [1.2.0] - 2026-12-31\n\n- a change\n\n" \
               "## [1.1.0] - 2026-12-01\n\n- another\n"
        cases = [("good", good, "1.2.0", []),
                 ("project behind", good, "1.1.0",
                  ["CMakeLists.txt's project() says 1.1.0, CHANGELOG.md's newest release is 1.2.0"]),
                 ("no release", "# Changelog\n\n## [Unreleased]\n\n- a change\n", "1.2.0",
                  ["CHANGELOG.md has no release"]),
                 ("empty section", good.replace("- a change\n", ""), "1.2.0",
                  ["CHANGELOG.md's section [1.2.0] lists no change"]),
                 ("two faults", good.replace("- another\n", ""), "1.3.0",
                  ["project() says 1.3.0", "section [1.1.0] lists no change"])]
        for case, changelog, project, expected in cases:
            with self.subTest(case=case):
                faults = self.faults(changelog, project)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, said in zip(faults, expected):
                    self.assertIn(said, fault)
                    self.assertNotIn("\n", fault)


class Version(unittest.TestCase):
    def test_the_form_of_a_version(self):
        good = ["1.2.0", "10.20.30", "1.2.0+git20270102.612c0f1"]
        bad = ["1.2", "1.2.0-rc1", "1.2.0+git2027010.612c0f1", "1.2.0+git20270102.612C0F1",
               "1.2.0+git20270102.612c0f1x", "v1.2.0", "1.2.0\n"]
        for text in good:
            self.assertTrue(source.VERSION.fullmatch(text), text)
        for text in bad:
            self.assertFalse(source.VERSION.fullmatch(text), text)


if __name__ == "__main__":
    unittest.main()
