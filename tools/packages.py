"""The Debian packages each part of the build, CI and the release needs, in
one table, and what installs them.

    python3 tools/packages.py list GROUP...      # the packages, one a line
    python3 tools/packages.py missing GROUP...   # those not installed
    python3 tools/packages.py install GROUP...   # apt-get install them (as root, for CI)

A group names what one thing needs: a CI step, a build of the release, a
bench. @gcc@ and @llvm@ are the compilers' versions, each written once in
cmake/ (gcc-version, llvm-version); +GROUP stands for that group's
packages, and targets:USE for those of every row of cmake/targets.txt
whose uses hold USE. g++-N-multilib rather than g++-multilib: the latter conflicts
with every cross compiler, for the one thing it adds, the /usr/include/asm
link to the kernel headers (the x87 and DOS builds give it by -idirafter).
"""
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "release"))
import table  # noqa: E402  (release/table.py: cmake/targets.txt)

GROUPS = {
    # The README's build and test commands, as its apt-get lines say
    # (tests/readme_packages_test.py): the release's unit tests run under
    # Debian's python3 and make clones with git and keys with gpg.
    "readme": "cmake make g++ libgtest-dev groff-base python3 git gpg gpg-agent",
    # .ci/run: those, before its steps.
    "ci": "ca-certificates +readme",
    "clang": "clang",
    "tidy": "clang clang-tidy clang-format",
    "fuzz": "clang libclang-rt-dev llvm",
    "x87": "cmake make g++-@gcc@-multilib googletest binutils",
    # Every row of cmake/targets.txt that CI's cross step builds and tests.
    "cross": "cmake make googletest binutils targets:cross",
    "windows": "cmake make g++-mingw-w64-x86-64-win32 wine wine64",
    # The WASI module and its page: node puts the module into the page,
    # rsvg-convert makes its PNG icon.
    "wasi": "cmake make clang-@llvm@ lld-@llvm@ wasi-libc libc++-@llvm@-dev-wasm32 "
            "libc++abi-@llvm@-dev-wasm32 libclang-rt-@llvm@-dev-wasm32 binaryen librsvg2-bin nodejs",
    # The page in three browsers; MiniBrowser has no headless mode and runs
    # under xvfb-run, which needs xauth; the bench unzips a release's page.
    "web-check": "npm chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb xauth unzip",
    # The libraries of Debian 12's own node 18, which the checks unpack.
    "node18": "libbrotli1 libc-ares2 libicu72 libnghttp2-14 libssl3 libuv1 zlib1g",
    "web": "+wasi +web-check +node18 googletest",
    # The DOS build and its check in DOSBox: python3 runs the build's x87
    # check and dos/run.py, which runs the program in DOSBox.
    "dos": "cmake make g++ g++-@gcc@-multilib python3 dosbox",
    # bench/startup.py: cmake builds the program and reads the transcript
    # table, gcc builds the floor, readelf says what each loads, callgrind and
    # GNU time measure them.
    "startup": "cmake valgrind time gcc libc6-dev binutils",
    # A release and its checks, on amd64: Debian's own python3, every release
    # row's compilers, Windows, WASI, the page and DOS. The checks
    # download each architecture's libc6 with apt, which verifies it with
    # Debian's keyring. A signed release: gpg and its agent sign,
    # apt-ftparchive writes the repository's indexes, gpgv checks the
    # signatures.
    "release": "python3 cmake make git dpkg-dev binutils file zip unzip gzip groff-base lintian "
               "debian-archive-keyring gpg gpg-agent gpgv apt-utils targets:release "
               "+windows +wasi +web-check +node18 +dos",
    # CI's release step: a release, what shows where two differ, and a
    # throwaway key (gpgconf stops its agent) for apt to subscribe with.
    "release-ci": "+release diffoscope-minimal locales gpgconf apt",
}


def packages(*groups):
    """The packages of each group, each once, in the table's order."""
    found = []
    for group in groups:
        if group not in GROUPS:
            raise KeyError(f"packages: no group {group} in tools/packages.py")
        for word in GROUPS[group].split():
            if word.startswith("+"):
                names = packages(word[1:])
            elif word.startswith("targets:"):
                names = [name for target in table.targets().values() if word[8:] in target.uses
                         for name in target.packages]
            else:
                names = [word.replace("@gcc@", table.compiler_version("gcc-version"))
                         .replace("@llvm@", table.compiler_version("llvm-version"))]
            for name in names:
                if name not in found:
                    found.append(name)
    return found


def missing(*groups):
    """Those of the packages that are not installed. node and npm count as
    there when their commands are: a node from another source (NodeSource's
    brings npm) conflicts with Debian's npm, and apt would remove it to
    install that."""
    wanted = packages(*groups)
    # dpkg-query fails when it knows one of them not at all: that one is missing.
    listed = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${db:Status-Status}\n", *wanted],
                            capture_output=True, text=True, check=False).stdout
    installed = {line.split()[0] for line in listed.splitlines() if line.endswith(" installed")}
    commands = {"nodejs": "node", "npm": "npm"}
    return [name for name in wanted
            if (shutil.which(commands[name]) is None if name in commands else name not in installed)]


def missing_line(*groups):
    """None when every package of GROUPS is installed, else one line: those
    missing and the apt-get command that installs them."""
    names = " ".join(missing(*groups))
    return f"missing packages: {names} (apt-get install --no-install-recommends {names})" if names else None


def main(argv):
    if len(argv) < 2 or argv[0] not in ("list", "missing", "install"):
        print("usage: python3 tools/packages.py list|missing|install GROUP...", file=sys.stderr)
        return 2
    try:
        names = packages(*argv[1:]) if argv[0] == "list" else missing(*argv[1:])
    except KeyError as error:
        print(error.args[0], file=sys.stderr)
        return 2
    if argv[0] != "install":
        print("\n".join(names))
        return 0
    if not names:
        print(f"packages install {' '.join(argv[1:])}: every package is installed")
        return 0
    # Waiting for another apt-get's dpkg lock.
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y",
                           "--no-install-recommends", *names], env=env, check=False).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
