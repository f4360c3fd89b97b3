"""The checks of the Linux files: each Debian package (check_deb), all of
them under lintian (check_lintian), each static program (check_static).
Each is called as CHECK(WORK, VERSION, FILE[, ARCH]) and returns its line."""
import glob
import io
import os
import re
import subprocess
import tarfile

import table
from checking import ROOT, Failed, debian, fresh, held, libc_packages, logged, output, transcripts, unpack


def libc_root(arch, root, apt):
    """A scratch dpkg root ROOT holding ARCH's libc6 and what it depends on,
    unpacked and recorded as installed (their maintainer scripts are for a
    real system and are not run), so dpkg checks a dependency on them as on
    a machine of that architecture."""
    debian(apt)
    info = os.path.join(root, "var/lib/dpkg/info")
    os.makedirs(info)
    os.makedirs(os.path.join(root, "var/lib/dpkg/updates"))
    open(os.path.join(root, "var/lib/dpkg/available"), "w", encoding="utf-8").close()
    status = []
    for package in libc_packages():
        found = sorted(glob.glob(f"{apt}/debs/{package}_*_{arch}.deb")
                       + glob.glob(f"{apt}/debs/{package}_*_all.deb"))
        if not found:
            raise Failed(f"no {package} for {arch} downloaded")
        subprocess.run(["dpkg-deb", "-x", found[0], root], check=True)
        status.append(output(["dpkg-deb", "-f", found[0]]) + "Status: install ok installed\n")
        contents = subprocess.run(["dpkg-deb", "--fsys-tarfile", found[0]], capture_output=True,
                                  check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(contents)) as opened:
            paths = ["/." if name == "." else "/" + name.removeprefix("./").rstrip("/")
                     for name in opened.getnames()]
        with open(f"{info}/{package}:{arch}.list", "w", encoding="utf-8") as listed:
            listed.writelines(path + "\n" for path in paths)
    with open(os.path.join(root, "var/lib/dpkg/status"), "w", encoding="utf-8") as written:
        written.write("\n".join(status))


def check_elf(program, arch):
    fault = table.elf_machine_error(program, arch)
    if fault:
        raise Failed(fault)
    if ", stripped" not in output(["file", "-b", program]):
        raise Failed(f"{program} is not stripped")


def check_deb(work, version, deb, arch):
    """The name says its version and arch and its control file agrees; the
    program is ARCH's, stripped, and Depends asks for the C library its
    symbols need, as the README says; dpkg installs it, without forcing its
    dependencies, into a root holding ARCH's libc6, and the installed
    program, run on that root's C library, passes every transcript."""
    name = os.path.basename(deb)
    got = output(["dpkg-deb", "-f", deb, "Version"]).strip()
    got_arch = output(["dpkg-deb", "-f", deb, "Architecture"]).strip()
    if name != f"quarterwave_{got}_{got_arch}.deb":
        raise Failed(f"{name} says another version or architecture than its control file ({got}, {got_arch})")
    if got != version:
        raise Failed(f"{name} is version {got}, not {version}")
    if got_arch != arch:
        raise Failed(f"{name} is for {got_arch}, not {arch}")
    # Debian orders a version with unreleased changes after the release it
    # follows and before any next one.
    released = version.split("+")[0]
    major, minor, patch = released.split(".")
    following = f"{major}.{minor}.{int(patch) + 1}"
    if version != released:
        later = subprocess.run(["dpkg", "--compare-versions", version, "gt", released], check=False)
        earlier = subprocess.run(["dpkg", "--compare-versions", version, "lt", following], check=False)
        if later.returncode or earlier.returncode:
            raise Failed(f"{name}: Debian does not order {version} between {released} and {following}")
    work = fresh(os.path.join(work, f"deb-{arch}"))
    unpacked = os.path.join(work, "unpacked")
    subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
    program = os.path.join(unpacked, "usr/bin/quarterwave")
    check_elf(program, arch)
    # The Depends CPack's recipe gives this program (which also fails when
    # it needs more than the C library).
    said = output(["cmake", f"-Dquarterwave_program={program}", "-Dquarterwave_readelf=readelf",
                   "-P", os.path.join(ROOT, "cmake", "libc_depends.cmake")], stderr=subprocess.STDOUT)
    found = re.search(r"^-- Depends: (.*)$", said, re.MULTILINE)
    expected = found.group(1) if found else ""
    depends = output(["dpkg-deb", "-f", deb, "Depends"]).strip()
    if not expected or depends != expected:
        raise Failed(f"{name}: Depends is '{depends}', its program needs {expected}")
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        if f"`{depends}`" not in readme.read():
            raise Failed(f"{name}: Depends is '{depends}', which the README does not say")
    for packaged in ("usr/share/man/man1/quarterwave.1.gz", "usr/share/doc/quarterwave/copyright",
                     "usr/share/doc/quarterwave/changelog.gz"):
        if not os.path.isfile(os.path.join(unpacked, packaged)):
            raise Failed(f"{name} has no /{packaged}")
    entry = output(["zcat", os.path.join(unpacked, "usr/share/doc/quarterwave/changelog.gz")])
    entry = entry.split("\n", 1)[0]
    if not entry.startswith(f"quarterwave ({version}) "):
        raise Failed(f"{name}: its changelog's newest entry is not {version}: {entry}")

    root = os.path.join(work, "root")
    libc_root(arch, root, os.path.join(os.path.dirname(work), "apt"))
    force = [] if arch == output(["dpkg", "--print-architecture"]).strip() else ["--force-architecture"]
    logged(["dpkg", f"--root={root}"] + force + ["--force-not-root", "--log=/dev/null", "-i", deb],
           os.path.join(work, "dpkg.log"), f"dpkg would not install {name} beside libc6:{arch}")
    status = output(["dpkg-query", f"--root={root}", "-W", "-f", "${Status}", "quarterwave"])
    if status != "install ok installed":
        raise Failed(f"{name} is not installed in {root}")
    # The installed program runs on the root's C library: through qemu, whose
    # -L finds the root's loader, or through the root's own loader here.
    multiarch = output(["dpkg-architecture", "-a", arch, "-qDEB_HOST_MULTIARCH"],
                       stderr=subprocess.DEVNULL).strip()
    libraries = f"{root}/lib/{multiarch}"
    qemu = table.targets()[arch].emulator
    if qemu:
        emulator = [qemu, "-L", root, "-E", f"LD_LIBRARY_PATH={libraries}"]
    else:
        loader = re.search(r"Requesting program interpreter: (.*)\]", output(["readelf", "-lW", program]))
        emulator = [root + loader.group(1), "--library-path", libraries]
    transcripts(os.path.join(root, "usr/bin/quarterwave"), os.path.join(work, "transcripts"), emulator)
    libc = output(["dpkg-query", f"--root={root}", "-W", "-f", "${Version}", f"libc6:{arch}"])
    return f"Depends: {depends}; installs beside libc6:{arch} {libc}; every transcript passes"


def check_lintian(work, version, *debs):
    """No error in any package: one run, whose start costs more than its
    look at a package this small. Its own TMPDIR: lintian leaves files there."""
    os.makedirs(os.path.join(work, "lintian.tmp"), exist_ok=True)
    logged(["lintian", "--fail-on", "error"] + list(debs), os.path.join(work, "lintian.log"),
           "lintian found errors", env=dict(os.environ, TMPDIR=os.path.join(work, "lintian.tmp")))
    return "no error"


def readme_oldest_linux(readme, machine):
    """The oldest Linux README's table of releases names for MACHINE: its row
    says "Linux A or later (MACHINE, ...), B or later (...)"."""
    with open(readme, encoding="utf-8") as text:
        rows = [line for line in text if line.startswith("| `quarterwave-<version>-linux-<machine>.tar.gz`")]
    cell = rows[0].split("|")[2] if rows else ""
    for oldest, machines in re.findall(r"([0-9]+(?:\.[0-9]+)*) or later \(([^)]*)\)", cell):
        if machine in re.split(r",\s*", machines):
            return oldest
    return None


def check_static(work, version, tarball, arch):
    """One folder with the files artifacts.txt names; the program is ARCH's,
    static and stripped, runs on the oldest Linux its README names (by its
    ELF note), and passes every transcript under ARCH's emulator."""
    work = os.path.join(work, f"static-{arch}")
    folder = unpack(tarball, work, *held("linux", version, arch))
    program = os.path.join(folder, "quarterwave")
    with open(os.path.join(folder, "quarterwave.1"), encoding="utf-8") as manual:
        if not re.search(rf'^\.TH .* "quarterwave {re.escape(version)}"', manual.read(), re.MULTILINE):
            raise Failed(f"{tarball}: the man page does not name version {version}")
    check_elf(program, arch)
    if "INTERP" in output(["readelf", "-lW", program]) or "NEEDED" in output(["readelf", "-dW", program]):
        raise Failed(f"{program} is not static")
    # The oldest Linux its ELF note names, without trailing .0s: 3.2 for 3.2.0.
    tag = re.search(r"NT_GNU_ABI_TAG .*OS: Linux, ABI: ([0-9.]*)$", output(["readelf", "-nW", program]),
                    re.MULTILINE)
    if not tag:
        raise Failed(f"{program} has no Linux ABI tag (.note.ABI-tag)")
    oldest = tag.group(1)
    while oldest.count(".") > 1 and oldest.endswith(".0"):
        oldest = oldest[:-2]
    target = table.targets()[arch]
    promised = readme_oldest_linux(os.path.join(folder, "README.md"), target.machine)
    if oldest != promised:
        raise Failed(f"{tarball}: its program needs Linux {oldest} (its ELF note), "
                     f"its README says {promised or 'nothing'}")
    transcripts(program, os.path.join(work, "transcripts"), [target.emulator] if target.emulator else None)
    linked = re.search(r"static-pie linked|statically linked", output(["file", "-b", program]))
    return f"{linked.group(0) if linked else 'static'}, Linux {oldest} or later; every transcript passes"
