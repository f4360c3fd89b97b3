"""The release's archives, the same bytes from the same files whatever the
umask, owner, time or order the files were made with: one time (the
commit's), owner 0/0 with no names, modes 0755 for folders and for files
with an execute bit and 0644 for the rest (no setuid, setgid or sticky
bit), entries in the order of their names, and a gzip header with no name
and no time."""
import gzip
import os
import stat
import tarfile
import time
import zipfile

# What writes the archives' bytes, for the build info.
MODULES = (gzip, tarfile, zipfile)


def mode_of(path):
    """0755 for a folder or a file anyone may run, 0644 for the rest."""
    found = os.lstat(path).st_mode
    if stat.S_ISDIR(found) or found & 0o111:
        return 0o755
    return 0o644


def _tar_add(tar, base, name, epoch):
    path = os.path.join(base, name)
    info = tar.gettarinfo(path, arcname=name)
    info.mtime = epoch
    info.uid = info.gid = 0
    info.uname = info.gname = ""
    if info.issym():
        info.mode = 0o777
    else:
        info.mode = mode_of(path)
    if info.isreg():
        with open(path, "rb") as file:
            tar.addfile(info, file)
    else:
        tar.addfile(info)
    if info.isdir():
        # Byte order of the names, as tar --sort=name writes them.
        for entry in sorted(os.listdir(path), key=os.fsencode):
            _tar_add(tar, base, name + "/" + entry, epoch)


def write_tar_gz(archive, base, folder, epoch):
    """BASE/FOLDER, everything under it, as the tar.gz ARCHIVE."""
    with open(archive, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as tar:
        _tar_add(tar, base, folder, epoch)


def write_zip(archive, base, folder, names, epoch):
    """The files NAMES of BASE/FOLDER, in that order, as the zip ARCHIVE,
    each under FOLDER/, with no entries for folders and no extra fields."""
    when = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(archive, "w") as zipped:
        for name in names:
            path = os.path.join(base, folder, name)
            info = zipfile.ZipInfo(f"{folder}/{name}", date_time=when)
            info.create_system = 3
            info.external_attr = (stat.S_IFREG | mode_of(path)) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as file:
                zipped.writestr(info, file.read(), compresslevel=9)
