"""release/archives.py: one set of bytes whatever modes, times, owners and
order the files were made with."""
import gzip
import os
import stat
import sys
import tarfile
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "release"))
import archives  # noqa: E402

EPOCH = 1798687121


def make_tree(base, modes, mtime, reverse):
    """The folder top/ under BASE, its files made in one order or the other,
    with MODES (name -> mode) and the time MTIME."""
    top = os.path.join(base, "top")
    os.makedirs(os.path.join(top, "sub dir"))
    names = sorted(modes, reverse=reverse)
    for name in names:
        path = os.path.join(top, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(f"the file {name}\n")
        os.chmod(path, modes[name])
        os.utime(path, (mtime, mtime))
    os.chmod(os.path.join(top, "sub dir"), 0o700)
    return top


MODES_A = {"b.txt": 0o644, "a": 0o755, "sub dir/c": 0o600, "B": 0o4755, "sub dir/d.sh": 0o2700}
MODES_B = {"b.txt": 0o600, "a": 0o700, "sub dir/c": 0o664, "B": 0o755, "sub dir/d.sh": 0o1755}
WANTED = {"top": 0o755, "top/B": 0o755, "top/a": 0o755, "top/b.txt": 0o644, "top/sub dir": 0o755,
          "top/sub dir/c": 0o644, "top/sub dir/d.sh": 0o755}


class Archives(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        self.a = os.path.join(self.scratch.name, "a")
        self.b = os.path.join(self.scratch.name, "b")
        make_tree(self.a, MODES_A, 1_000_000_000, reverse=False)
        make_tree(self.b, MODES_B, 1_700_000_000, reverse=True)

    def read(self, path):
        with open(path, "rb") as file:
            return file.read()

    def test_tar_gz_is_the_same_bytes_with_fixed_fields(self):
        made = []
        for base in (self.a, self.b):
            archive = os.path.join(base, "out.tar.gz")
            archives.write_tar_gz(archive, base, "top", EPOCH)
            made.append(self.read(archive))
        self.assertEqual(made[0], made[1])
        # The gzip header: no name (flag 0x08) and no time.
        self.assertEqual(made[0][3] & 0x08, 0)
        self.assertEqual(made[0][4:8], b"\0\0\0\0")
        with tarfile.open(os.path.join(self.a, "out.tar.gz")) as tar:
            members = tar.getmembers()
        self.assertEqual([m.name for m in members],
                         ["top", "top/B", "top/a", "top/b.txt", "top/sub dir", "top/sub dir/c",
                          "top/sub dir/d.sh"])
        self.assertEqual({m.name: stat.S_IMODE(m.mode) for m in members}, WANTED)
        self.assertEqual({(m.mtime, m.uid, m.gid, m.uname, m.gname) for m in members},
                         {(EPOCH, 0, 0, "", "")})
        self.assertEqual(gzip.decompress(made[0])[:3], b"top")

    def test_zip_is_the_same_bytes_in_the_order_given(self):
        names = ["b.txt", "a", "sub dir/c", "B"]
        made = []
        for base in (self.a, self.b):
            archive = os.path.join(base, "out.zip")
            archives.write_zip(archive, base, "top", names, EPOCH)
            made.append(self.read(archive))
        self.assertEqual(made[0], made[1])
        with zipfile.ZipFile(os.path.join(self.a, "out.zip")) as zipped:
            infos = zipped.infolist()
        self.assertEqual([info.filename for info in infos], [f"top/{name}" for name in names])
        self.assertEqual([stat.S_IMODE(info.external_attr >> 16) for info in infos],
                         [0o644, 0o755, 0o644, 0o755])
        # Zip keeps local time in two-second steps; the release's zone is UTC.
        self.assertEqual({info.date_time for info in infos}, {(2026, 12, 31, 3, 18, 40)})
        self.assertEqual({info.extra for info in infos}, {b""})


if __name__ == "__main__":
    unittest.main()
