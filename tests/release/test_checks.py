"""release/checks.py and its checks' own rules, on small fixtures: which
checks a release gets, what the proof and the build info must say, an
archive's exact listing, the README's oldest Linux, and the one line a
refusal or a check alone says. (tests/release/releases.py holds the checks
on a whole release, and their progress lines.)"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "release"))
import check_linux  # noqa: E402
import check_zips  # noqa: E402
import checking  # noqa: E402
import checks  # noqa: E402
import table  # noqa: E402

CHECKS = os.path.join(os.path.dirname(__file__), "..", "..", "release", "checks.py")
PROOF = """NOT THE WHOLE PROOF: quarterwave 1.2.3, one float pattern in 7 checked (stride 7)

commit: {commit}
Its result, as the sweep wrote it:

stride 7, 100 patterns checked, no mismatch
"""


class Checks(unittest.TestCase):
    def test_calls_give_each_file_its_checks(self):
        with tempfile.TemporaryDirectory() as outdir:
            found = checks.calls(outdir, "1.2.3")
            arches = table.release_arches()
            debs = [os.path.join(outdir, f"quarterwave_1.2.3_{arch}.deb") for arch in arches]
            self.assertIn(["check_lintian"] + debs, found)
            for arch, deb in zip(arches, debs):
                self.assertIn(["check_deb", deb, arch], found)
            self.assertIn(["check_source", os.path.join(outdir, "quarterwave-1.2.3.tar.gz")], found)
            self.assertNotIn("check_signature", [call[0] for call in found])
            os.mkdir(os.path.join(outdir, table.name("repository")))
            signed = checks.calls(outdir, "1.2.3")
            self.assertEqual(signed[-2:], [["check_signature", outdir], ["check_apt_repository", outdir]])

    def test_proof_must_pass_and_say_its_stride(self):
        commit = "a" * 40
        cases = [(PROOF, None),
                 (PROOF.replace("NOT THE WHOLE PROOF: ", ""), "does not say so"),
                 (PROOF.replace("1.2.3", "1.2.4", 1), "is not of version 1.2.3"),
                 (PROOF.replace("commit: {commit}\n", ""), "names no commit"),
                 (PROOF.replace("no mismatch", "1 mismatch"), "does not end with a passing sweep")]
        with tempfile.TemporaryDirectory() as work:
            proof = os.path.join(work, "proof.txt")
            for text, fault in cases:
                with self.subTest(fault=fault):
                    with open(proof, "w", encoding="utf-8") as written:
                        written.write(text.format(commit=commit))
                    if fault is None:
                        self.assertIn("NOT THE WHOLE PROOF", checks.check_proof(work, "1.2.3", proof))
                    else:
                        with self.assertRaisesRegex(checking.Failed, fault):
                            checks.check_proof(work, "1.2.3", proof)

    def test_buildinfo_lines_are_packages(self):
        head = f"quarterwave 1.2.3, commit {'b' * 40}, built on Debian 12.8 amd64\nwith these:\n\n"
        # What the checks take comes after a blank line, in lines of its own.
        checked = "\nThe checks also take the npm packages:\n\npuppeteer-core 24.1.0\n"
        cases = [(head + "cmake:amd64 3.25.1-1\ng++:amd64 4:12.2.0-3\n" + checked, None),
                 (head + "g++:amd64 4:12.2.0-3\n" + checked, "does not name cmake"),
                 (head + "cmake:amd64 3.25.1-1\nnot a package line\n" + checked, "are not"),
                 (head.replace("1.2.3", "1.2.30") + "cmake:amd64 3.25.1-1\n" + checked, "names no version"),
                 (head + "cmake:amd64 3.25.1-1\ng++:amd64 4:12.2.0-3\n", "what the checks take")]
        with tempfile.TemporaryDirectory() as work:
            info = os.path.join(work, "buildinfo.txt")
            for text, fault in cases:
                with self.subTest(fault=fault):
                    with open(info, "w", encoding="utf-8") as written:
                        written.write(text)
                    if fault is None:
                        self.assertEqual(checks.check_buildinfo(work, "1.2.3", info), "2 packages")
                    else:
                        with self.assertRaisesRegex(checking.Failed, fault):
                            checks.check_buildinfo(work, "1.2.3", info)

    def test_unpack_refuses_one_file_more_or_less(self):
        with tempfile.TemporaryDirectory() as work:
            archive = os.path.join(work, "thing-1.zip")
            with zipfile.ZipFile(archive, "w") as written:
                written.writestr("thing-1/a.txt", "a\r\n")
                written.writestr("thing-1/b.txt", "b\n")
            folder = checking.unpack(archive, os.path.join(work, "out"), "thing-1", ["b.txt", "a.txt"])
            self.assertIsNone(checking.crlf_fault(os.path.join(folder, "a.txt")))
            self.assertEqual(checking.crlf_fault(os.path.join(folder, "b.txt")), b"b\n")
            for names in (["a.txt"], ["a.txt", "b.txt", "c.txt"]):
                with self.subTest(names=names), self.assertRaisesRegex(checking.Failed, "holds"):
                    checking.unpack(archive, os.path.join(work, "out"), "thing-1", names)

    def test_png_size_and_readme_oldest_linux(self):
        with tempfile.TemporaryDirectory() as work:
            image = os.path.join(work, "icon.png")
            with open(image, "wb") as written:
                written.write(b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + struct.pack(">II", 180, 90))
            self.assertEqual(check_zips.png_size(image), (180, 90))
            readme = os.path.join(work, "README.md")
            with open(readme, "w", encoding="utf-8") as written:
                written.write("| `quarterwave-<version>-linux-<machine>.tar.gz`: x86_64 | Linux 3.2 or later "
                              "(x86_64, armhf), 3.7 or later (aarch64) | run |\n")
            self.assertEqual(check_linux.readme_oldest_linux(readme, "armhf"), "3.2")
            self.assertEqual(check_linux.readme_oldest_linux(readme, "aarch64"), "3.7")
            self.assertIsNone(check_linux.readme_oldest_linux(readme, "i686"))

    def test_check_release_refuses_a_folder_that_is_no_release_and_keeps_work(self):
        with tempfile.TemporaryDirectory() as outdir:
            open(os.path.join(outdir, "quarterwave-1.2.3.tar.gz"), "w", encoding="ascii").close()
            work = os.path.join(outdir + "-work")
            done = subprocess.run([sys.executable, "-B", CHECKS, outdir, work], capture_output=True, text=True,
                                  check=False)
            self.assertEqual(done.returncode, 1)
            self.assertRegex(done.stderr, r"^check_release: .* holds other files than a release: .*SHA256SUMS")
            self.assertEqual(len(done.stderr.splitlines()), 1)
            os.rmdir(work)

    def test_one_check_alone_says_one_line(self):
        with tempfile.TemporaryDirectory() as work:
            proof = os.path.join(work, "quarterwave-1.2.3-proof.txt")
            with open(proof, "w", encoding="utf-8") as written:
                written.write(PROOF.format(commit="c" * 40))
            done = subprocess.run([sys.executable, "-B", CHECKS, "--one", "check_proof", work, "1.2.3", proof],
                                  capture_output=True, text=True, check=False)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertRegex(done.stdout, r"^check_proof quarterwave-1.2.3-proof.txt: NOT THE WHOLE PROOF")
            usage = subprocess.run([sys.executable, "-B", CHECKS, "--one", "check_nothing", work, "1.2.3", proof],
                                   capture_output=True, text=True, check=False)
            self.assertEqual(usage.returncode, 2)


if __name__ == "__main__":
    unittest.main()
