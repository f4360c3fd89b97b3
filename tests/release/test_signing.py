"""release/signing.py: the key README.md publishes, the caller's GnuPG
environment, and a keyring of the signing key alone."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "release"))
import signing  # noqa: E402
from helpers import key_remove  # noqa: E402
from source import Refusal  # noqa: E402

KEY = "0123456789ABCDEF0123456789ABCDEF01234567"
OTHER = "89ABCDEF0123456789ABCDEF0123456789ABCDEF"


class Published(unittest.TestCase):
    def test_only_the_published_key_signs(self):
        cases = [("the key", f"Signing key fingerprint: {KEY}\n", None),
                 ("in small letters", f"text\nSigning key fingerprint: {KEY.lower()}\nmore\n", None),
                 ("none yet", "Signing key fingerprint: none yet (no release is signed so far).\n",
                  "publishes no signing key yet"),
                 ("another key", f"Signing key fingerprint: {OTHER}\n", f"publishes the key {OTHER}"),
                 ("a short id", f"Signing key fingerprint: {KEY[-16:]}\n", "publishes no signing key"),
                 ("no line", "Signed by nobody\n", "has no line 'Signing key fingerprint: ...'")]
        for case, readme, said in cases:
            with self.subTest(case=case):
                error = signing.published_error(readme, KEY)
                if said is None:
                    self.assertIsNone(error)
                else:
                    self.assertIn(said, error)
                    self.assertIn(f"'Signing key fingerprint: {KEY}'", error)
                    self.assertNotIn("\n", error)

    def test_a_short_key_id_is_refused_before_gpg_is_asked(self):
        for key in (KEY[-16:], KEY[-8:], KEY + "0", "not a key"):
            with self.subTest(key=key), self.assertRaisesRegex(Refusal, "full fingerprint"):
                signing.check_key({"GNUPGHOME": "/nonexistent"}, key)

    def test_the_caller_s_variables_go_through_renamed_and_come_back(self):
        kept = dict(os.environ)
        try:
            os.environ.update(GNUPGHOME="/home/x/.gnupg", DISPLAY=":7", GPG_TTY="/dev/pts/3")
            passed = signing.passed_environment()
            self.assertEqual(passed["QUARTERWAVE_GPG_GNUPGHOME"], "/home/x/.gnupg")
            self.assertEqual(passed["QUARTERWAVE_GPG_DISPLAY"], ":7")
            os.environ.clear()
            os.environ.update(PATH="/usr/bin", **passed)
            taken = signing.take_environment()
            self.assertEqual(taken["GPG_TTY"], "/dev/pts/3")
            self.assertEqual(dict(os.environ), {"PATH": "/usr/bin"})
        finally:
            os.environ.clear()
            os.environ.update(kept)


class Keyring(unittest.TestCase):
    def test_the_keyring_holds_the_signing_key_alone(self):
        with tempfile.TemporaryDirectory() as scratch:
            home = os.path.join(scratch, "gnupg")
            os.mkdir(home, 0o700)
            try:
                self.check_keyring(scratch, home)
            finally:
                key_remove(home)

    def check_keyring(self, scratch, home):
        made = []
        for name in ("one", "two"):
            subprocess.run(["gpg", "--batch", "--quiet", "--pinentry-mode", "loopback",
                            "--passphrase", "", "--quick-generate-key",
                            f"{name} <{name}@example.invalid>", "ed25519", "sign", "1d"],
                           env=dict(os.environ, GNUPGHOME=home), check=True, capture_output=True)
            listed = subprocess.run(["gpg", "--batch", "--with-colons", "--list-secret-keys",
                                     f"{name}@example.invalid"],
                                    env=dict(os.environ, GNUPGHOME=home), check=True,
                                    capture_output=True, text=True).stdout
            made.append([line.split(":")[9] for line in listed.splitlines()
                         if line.startswith("fpr:")][0])
        caller = {"GNUPGHOME": home}
        self.assertEqual(signing.check_key(caller, made[1].lower()), made[1])
        repo = os.path.join(scratch, "apt")
        os.mkdir(repo)
        signing.export(caller, made[1], repo)
        self.assertEqual(signing.fingerprints(os.path.join(repo, "quarterwave-archive-keyring.pgp")),
                         [made[1]])
        with open(os.path.join(repo, "quarterwave-archive-keyring.asc"), encoding="ascii") as asc:
            self.assertTrue(asc.read().startswith("-----BEGIN PGP PUBLIC KEY BLOCK-----"))


if __name__ == "__main__":
    unittest.main()
