"""release/table.py: the rows, their expansion and the names beside them."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "release"))
import table  # noqa: E402


class Table(unittest.TestCase):
    def test_rows_hold_lists_and_skip_the_names(self):
        deb = table.row("deb")
        self.assertEqual(deb.checks, ["check_deb", "check_lintian+"])
        self.assertEqual(deb.holds, [])
        self.assertEqual(table.row("dos").holds, ["QWAVE.COM", "README.TXT", "LICENSE.TXT"])
        self.assertNotIn("name", [row.builder for row in table.rows()])
        with self.assertRaises(KeyError):
            table.row("nothing")

    def test_expand_puts_in_version_arch_and_machine(self):
        cases = [("quarterwave_@version@_@arch@.deb", "arm64", "quarterwave_1.2.3_arm64.deb"),
                 ("quarterwave-@version@-linux-@machine@.tar.gz", "arm64",
                  "quarterwave-1.2.3-linux-aarch64.tar.gz"),
                 ("quarterwave-@version@-linux-@machine@.tar.gz", "i386",
                  "quarterwave-1.2.3-linux-i686.tar.gz"),
                 ("static-@arch@", "amd64", "static-amd64"),
                 ("quarterwave-@version@-dos.zip", None, "quarterwave-1.2.3-dos.zip")]
        for field, arch, expected in cases:
            with self.subTest(field=field, arch=arch):
                self.assertEqual(table.expand(field, "1.2.3", arch), expected)

    def test_arches_are_the_release_rows_in_order(self):
        self.assertEqual(table.arches("x_@arch@"), ["amd64", "arm64", "armhf", "i386"])
        self.assertEqual(table.arches("x-@machine@"), table.release_arches())
        self.assertEqual(table.arches("quarterwave-@version@-wasi.zip"), [None])
        self.assertNotIn("s390x", table.release_arches())
        self.assertIn("s390x", table.arches_of("cross"))

    def test_files_name_each_once_and_the_sums_last(self):
        files = table.files("1.2.3")
        self.assertEqual(len(files), len(set(files)))
        self.assertEqual(files[-1], "SHA256SUMS")
        self.assertEqual(files[0], "quarterwave-1.2.3.tar.gz")
        for arch in table.release_arches():
            self.assertIn(f"quarterwave_1.2.3_{arch}.deb", files)
        self.assertFalse([name for name in files if "@" in name])
        self.assertEqual(table.signing_files(), ["SHA256SUMS.asc", "apt"])
        self.assertEqual(table.name("keyring"), "quarterwave-archive-keyring.pgp")

    def test_targets_fields(self):
        targets = table.targets()
        self.assertIsNone(targets["amd64"].emulator)
        self.assertEqual(targets["armhf"].emulator, "qemu-arm")
        self.assertEqual(targets["arm64"].packages, ["g++-aarch64-linux-gnu", "qemu-user"])
        self.assertIsInstance(targets["amd64"].stride, int)

    def test_a_row_short_of_a_field_is_refused(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as fixture:
            fixture.write("# head\nlinux quarterwave.tar.gz static quarterwave folder LICENSE\n")
        kept = table.ARTIFACTS
        table.ARTIFACTS = fixture.name
        try:
            with self.assertRaisesRegex(ValueError, "not 7 fields"):
                table.rows()
        finally:
            table.ARTIFACTS = kept
            os.unlink(fixture.name)


if __name__ == "__main__":
    unittest.main()
