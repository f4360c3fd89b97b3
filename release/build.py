"""One function per builder of release/artifacts.txt, each writing its row's
file into the artifacts folder from the released source, with the preset
CMakePresets.json gives it, in the build folder of that name. Each is
called as BUILDER(ctx, row, arch) with row's fields expanded for the
version and ARCH; ctx holds what every builder reads (Context)."""
import collections
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time

import archives
import table
from checking import logged, sha256
from source import Failed

sys.path.insert(0, os.path.join(table.ROOT, "tools"))
import packages as groups  # noqa: E402  (tools/packages.py, beside the release's folder)

Context = collections.namedtuple("Context", "src work version commit epoch sweep_stride")


def say(line):
    print(line, flush=True)


def logs(ctx, log):
    return os.path.join(ctx.work, "logs", log)


def quietly(ctx, log, command, cwd=None):
    """COMMAND with its output in the logs folder's LOG, its end shown if it fails."""
    path = logs(ctx, log)
    logged(command, path, f"failed: {' '.join(command)} (its log: {path})", tail=40, cwd=cwd)


def output(command, check=True):
    return subprocess.run(command, capture_output=True, text=True, check=check).stdout


def build(ctx, preset, target, *configure):
    """TARGET of the released source configured by PRESET, configured once."""
    where = os.path.join(ctx.work, f"build-{preset}")
    if not os.path.exists(os.path.join(where, "CMakeCache.txt")):
        quietly(ctx, f"{preset}.configure.log",
                ["cmake", "-S", ctx.src, "--preset", preset, "-B", where, *configure])
    quietly(ctx, f"{preset}.{target}.log",
            ["cmake", "--build", where, "--parallel", str(os.cpu_count()), "--target", target])
    return where


def manual_text(ctx, page, into):
    """The manual as plain text: groff's fixed settings, no date of its own.
    The title lines are wide enough for the version in the footer's left
    and the date in its middle not to overprint each other."""
    title = max(78, 2 * (len(ctx.version) + 12) + 14)
    env = dict(os.environ, GROFF_NO_SGR="1")
    done = subprocess.run(["groff", "-man", "-Tascii", "-P-c", "-P-b", "-P-u", "-rcR=1",
                           "-rLL=78n", f"-rLT={title}n", page], env=env, capture_output=True,
                          check=False)
    if done.returncode != 0 or done.stderr:
        raise Failed(f"groff warned about the man page: {done.stderr.decode(errors='replace').strip()}")
    with open(into, "wb") as file:
        file.write(done.stdout)


# Where each file an archive holds comes from: the row's build folder, or
# the source. The programs are made executable whatever the umask.
FROM_BUILD = {"quarterwave": "quarterwave", "quarterwave.exe": "quarterwave.exe",
              "quarterwave.1": "quarterwave.1", "quarterwave.wasm": "web/quarterwave.wasm",
              "QWAVE.COM": "qwave.com"}
FROM_SOURCE = {"wasi-run.mjs": "web/wasi-run.mjs", "README.txt": "web/wasi-readme.txt",
               "README.TXT": "dos/readme.txt", "LICENSE.TXT": "LICENSE", "README.md": "README.md",
               "LICENSE": "LICENSE"}
PROGRAMS = ("quarterwave", "quarterwave.exe")
# The rows whose texts, every file not from the build, end lines in CR LF.
CRLF_ROWS = ("windows", "dos")


def stage(ctx, member, where, into):
    """One file of an archive into the stage folder INTO, from where its
    name says: the build folder WHERE, or the source. Returns the names
    it staged."""
    if member == "quarterwave.txt":
        manual_text(ctx, os.path.join(where, "quarterwave.1"), os.path.join(into, member))
        return [member]
    if member == "@page@":
        # Every file the page's build wrote: web/build-page.mjs names them.
        names = sorted(os.listdir(os.path.join(where, "web", "page")))
        for name in names:
            shutil.copyfile(os.path.join(where, "web", "page", name), os.path.join(into, name))
        return names
    if member in FROM_BUILD:
        origin = os.path.join(where, FROM_BUILD[member])
    elif member in FROM_SOURCE:
        origin = os.path.join(ctx.src, FROM_SOURCE[member])
    else:
        raise Failed(f"no recipe for {member}, a file of release/artifacts.txt")
    shutil.copyfile(origin, os.path.join(into, member))
    if member in PROGRAMS:
        os.chmod(os.path.join(into, member), 0o755)
    return [member]


def out(ctx, row):
    return os.path.join(ctx.work, "artifacts", row.file)


def source_tarball(ctx, row, arch):
    """What git archive writes for the commit, under one top folder."""
    archives.write_tar_gz(out(ctx, row), os.path.dirname(ctx.src), os.path.basename(ctx.src),
                          ctx.epoch)


def deb(ctx, row, arch):
    """The Debian package, from its arch's preset (Debian's build flags);
    CPack builds every target first, so the tests stay out."""
    where = build(ctx, row.preset, row.target, "-DBUILD_TESTING=OFF")
    quietly(ctx, f"cpack-{row.preset}.log", ["cpack", "-G", "DEB"], cwd=where)
    made = os.path.join(where, row.file)
    if not os.path.isfile(made):
        raise Failed(f"cpack wrote no {row.file}: {' '.join(sorted(os.listdir(where)))}")
    shutil.copyfile(made, out(ctx, row))


def archive(ctx, row, arch):
    """The row's build, and its files staged in its folder, in the
    archive's order (the page's files by name, after those the row names,
    which the page's build may also write), as a tar.gz or a zip. The WASI
    zip takes the bare module's place: as every other platform's file, it
    holds the program with what runs it and its licence. The .exe is
    stripped at link, which leaves no time stamp."""
    where = build(ctx, row.preset, row.target)
    stage_dir = os.path.join(ctx.work, "stage")
    into = os.path.join(stage_dir, row.folder)
    os.makedirs(into)
    names = []
    for member in row.holds:
        names += [name for name in stage(ctx, member, where, into)
                  if name not in names and (member != "@page@" or name not in row.holds)]
    for name in names:
        if row.builder in CRLF_ROWS and name not in FROM_BUILD:
            path = os.path.join(into, name)
            with open(path, "rb") as file:
                text = file.read()
            with open(path, "wb") as file:
                file.write(text.replace(b"\n", b"\r\n"))
    if row.file.endswith(".zip"):
        archives.write_zip(out(ctx, row), stage_dir, row.folder, names, ctx.epoch)
    else:
        archives.write_tar_gz(out(ctx, row), stage_dir, row.folder, ctx.epoch)


# The builders of the archives, by the rows' names.
linux = windows = wasi = web = dos = archive


def sweep(ctx, program, log, shard=None):
    """The sweep at the release's stride: its standard output into LOG, its
    progress lines ("sweep: ...", on standard error) passed on as they come
    unless it is a shard; returns its last line, the result."""
    command = [program, "--stride", str(ctx.sweep_stride)] + (["--shard", shard] if shard else [])
    path = logs(ctx, log)
    with open(path, "wb") as results, open(path + ".stderr", "w") as errors:
        running = subprocess.Popen(command, stdout=results, stderr=subprocess.PIPE, text=True)
        for line in running.stderr:
            errors.write(line)
            if not shard and line.startswith("sweep: "):
                say("    " + line.rstrip("\n"))
        status = running.wait()
    with open(path, encoding="utf-8", errors="replace") as results:
        lines = results.read().splitlines()
    if status != 0 or not lines:
        print("\n".join(lines[-40:]), file=sys.stderr)
        raise Failed(f"failed: {' '.join(command)} (its log: {path})")
    return lines[-1]


def proof(ctx, row, arch):
    """The sweep linked from the very core library the x86-64 static
    program was linked from (its build folder, so the library is not built
    again). The file says what was run on which commit, artifact and
    toolchain, and ends with the sweep's own result line, never where or
    how fast, so it repeats bit for bit. The rest of the sweep's output
    stays in its log: it names the reference library, which holds its
    build folder's path. Before it starts, a slice of it (shard 1 of 500)
    says what the whole will cost here."""
    static = table.expand(table.row("linux").file, ctx.version, "amd64")
    tarball = table.expand(table.row("source_tarball").file, ctx.version)
    where = os.path.join(ctx.work, f"build-{row.preset}")
    core = os.path.join(where, "libquarterwave_core.a")
    core_sum = sha256(core)
    build(ctx, row.preset, row.target)
    if sha256(core) != core_sum:
        raise Failed("building the sweep changed the static program's core library")
    program = os.path.join(where, "proof", "sweep")
    slices = 500
    begun = time.monotonic()
    probe = sweep(ctx, program, "sweep-probe.log", f"1/{slices}")
    took = time.monotonic() - begun
    found = re.search(r", ([0-9]+) patterns", probe)
    patterns = int(found.group(1)) * slices if found else 0
    whole = round(took * slices)
    say(f"    the sweep at stride {ctx.sweep_stride}: about {patterns} patterns, about {whole} s "
        f"({(whole + 30) // 60} min) on this machine's {os.cpu_count()} cores "
        f"(shard 1/{slices} took {round(took * 1000)} ms)")
    begun = time.monotonic()
    result = sweep(ctx, program, "sweep.log")
    say(f"    {result}, in {round(time.monotonic() - begun)} s")
    with open(os.path.join(where, "CMakeCache.txt"), encoding="utf-8") as cache:
        cxx = re.search(r"^CMAKE_CXX_COMPILER:[A-Z]*=(.*)$", cache.read(), re.M).group(1)
    compiler = output([os.path.realpath(shutil.which(cxx)), "--version"]).splitlines()[0]
    libc = output(["dpkg-query", "-W", "-f", "${Version}", "libc6:amd64"])
    if ctx.sweep_stride == 1:
        first = f"quarterwave {ctx.version}: every float read as the frequency checked"
    else:
        first = (f"NOT THE WHOLE PROOF: quarterwave {ctx.version}, one float pattern in "
                 f"{ctx.sweep_stride} checked (stride {ctx.sweep_stride})")
    text = f"""{first}

commit: {ctx.commit}
code: the core library (libquarterwave_core.a, sha256 {core_sum}) that the
  program of {static} is linked from
compiler: {compiler}
C library: Debian libc6 {libc}
machine: {os.uname().machine}

Each pattern, read as the frequency, goes through the program's reader,
its arithmetic and its writer, and is compared with a reference worked
out another way (CONTRIBUTING.md, "Proof over every float").
To repeat it, from this release's source tarball:

  tar -xzf {tarball} && cd {os.path.basename(ctx.src)} &&
  cmake --preset {row.preset} && cmake --build build-{row.preset} --target quarterwave {row.target} &&
  build-{row.preset}/proof/sweep --stride {ctx.sweep_stride}

Its result, as the sweep wrote it:

{result}
"""
    with open(out(ctx, row), "w", encoding="utf-8") as file:
        file.write(text)


def checked_with(src):
    """What the checks fetch that makes no byte of a release: the page
    test's npm packages, pinned by the lock file, and Debian 12's own node,
    the oldest the WASI runner supports, whose version apt gives at the
    check."""
    with open(os.path.join(src, "web", "package-lock.json"), encoding="utf-8") as file:
        locked = json.load(file)["packages"]
    npm = sorted(f"{path.rpartition('node_modules/')[2]} {entry['version']}"
                 for path, entry in locked.items() if path)
    return ("\nThe checks, which make no byte of the files, also take the npm packages\n"
            "of web/package-lock.json (npm ci, name version):\n\n"
            + "".join(line + "\n" for line in npm)
            + "\nand Debian 12's nodejs 18 as apt-get downloads it from bookworm (the\n"
            "WASI zip's check names its version).\n")


def buildinfo(ctx, row, arch):
    """The version of every Debian package whose files made the bytes: each
    build's compiler, its back end, linker, C library and C++ runtime (the
    packages that own them, found from the compiler itself), the tools that
    wrote the archives and the page, and the libraries all of them load
    (clang's code generator is libLLVM, cc1plus optimises with libisl)."""
    begun = time.monotonic()
    found = set()
    for cache in glob.glob(os.path.join(ctx.work, "build-*/CMakeFiles/*/CMakeCXXCompiler.cmake")):
        with open(cache, encoding="utf-8") as file:
            real = os.path.realpath(re.search(r'^set\(CMAKE_CXX_COMPILER "(.*)"\)$', file.read(),
                                              re.M).group(1))
        found.add(real)
        for asked in ("-print-prog-name=cc1plus", "-print-prog-name=ld", "-print-libgcc-file-name",
                      "-print-file-name=libc.a", "-print-file-name=libstdc++.a",
                      "-print-file-name=libmsvcrt.a"):
            said = output([real, asked], check=False).strip()
            if said.startswith("/") and os.path.exists(said):
                found.add(os.path.realpath(said))
    # The tools that wrote the source, the archives (Python's tarfile,
    # zipfile and gzip) and the page, and put the module into it.
    for tool in ("cmake", "tar", "git", "python3", "node", "wasm-opt", "rsvg-convert", "groff",
                 "troff", "grotty"):
        found.add(os.path.realpath(shutil.which(tool)))
    found.update(os.path.realpath(module.__file__) for module in archives.MODULES)
    for program in sorted(found):
        linked = output(["ldd", program], check=False)
        found.update(os.path.realpath(path) for path in re.findall(r" => (/\S+) ", linked))
    files = sorted(found)
    with open(logs(ctx, "buildinfo-files.txt"), "w") as log:
        log.write("".join(path + "\n" for path in files))
    # dpkg knows a file of a merged /usr by the name its package gives it,
    # so each is asked for by both names; each line "package[:arch][, ...]: /path".
    names = files + [path[4:] for path in files if path.startswith("/usr/")]
    owners = output(["dpkg-query", "-S", *names], check=False)
    owned, packages = set(), set()
    for line in owners.splitlines():
        who, _, path = line.partition(": /")
        if path:
            owned.add("/" + path)
            packages.update(who.split(", "))
    unowned = [path for path in files if path not in owned and path[4:] not in owned]
    if unowned:
        raise Failed(f"no Debian package holds {' '.join(unowned)}")
    # The WASI build's compiler is a host clang: its target's packages are named.
    packages.update(groups.packages("wasi"))
    listed = output(["dpkg-query", "-W", "-f", "${Package}:${Architecture} ${Version}\n", *sorted(packages)])
    with open("/etc/debian_version", encoding="utf-8") as file:
        debian = file.read().strip()
    lines = sorted(set(listed.splitlines()))
    with open(out(ctx, row), "w", encoding="utf-8") as file:
        file.write(f"quarterwave {ctx.version}, commit {ctx.commit}, built on Debian {debian} amd64\n"
                   "with these Debian packages (package:architecture version):\n\n")
        file.write("".join(line + "\n" for line in lines))
        file.write(checked_with(ctx.src))
    if not lines:
        raise Failed(f"{row.file} names no package")
    say(f"    {len(packages)} packages owning {len(files)} files, in "
        f"{round(time.monotonic() - begun)} s")
