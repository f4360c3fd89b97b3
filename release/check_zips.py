"""The checks of the zips: Windows (check_windows, under wine), WASI
(check_wasi_zip, under node and Debian 12's node 18), the page
(check_web_zip, in three engines) and DOS (check_dos_zip, in DOSBox). Each is
called as CHECK(WORK, VERSION, FILE) and returns its line."""
import glob
import os
import re
import shutil
import struct
import sys
import zipfile

from checking import ROOT, Failed, crlf_fault, debian, fresh, held, logged, output, transcripts, unpack

sys.path.insert(0, os.path.join(ROOT, "tools"))
import node  # noqa: E402  (tools/node.py and tools/wine.py)
import wine  # noqa: E402


def check_windows(work, version, archive):
    """The files artifacts.txt names, the texts in CR LF, the manual as text
    of this version and the README naming it; the .exe needs no MinGW DLL,
    names the release and passes every transcript under wine, in CR LF."""
    folder_name, names = held("windows", version)
    folder = unpack(archive, os.path.join(work, "windows"), folder_name, names)
    for name in names:
        if not name.endswith(".exe") and crlf_fault(os.path.join(folder, name)) is not None:
            raise Failed(f"{name} in {archive} has a line that does not end in CR LF")
    with open(os.path.join(folder, "README.md"), encoding="utf-8") as readme:
        if "quarterwave.txt" not in readme.read():
            raise Failed(f"the README in {archive} does not name its manual, quarterwave.txt")
    with open(os.path.join(folder, "quarterwave.txt"), "rb") as manual:
        text = manual.read()
    if b"\b" in text:
        raise Failed(f"quarterwave.txt in {archive} overprints (backspaces)")
    last = text.rstrip(b"\n").rsplit(b"\n", 1)[-1]
    if not re.match(rb"quarterwave " + re.escape(version.encode()) + rb" .*QUARTERWAVE\(1\)\r$", last):
        raise Failed(f"quarterwave.txt in {archive} is not the manual of version {version}")
    exe = os.path.join(folder, "quarterwave.exe")
    wine.dlls(exe)
    # Its version resource's text fields name the release (the numeric ones
    # take project()'s numbers alone).
    strings = output(["strings", "-el", exe]).splitlines()
    named = strings[strings.index("ProductVersion") + 1] if "ProductVersion" in strings[:-1] else ""
    if named != version:
        raise Failed(f"{archive}: the .exe's ProductVersion is '{named}', not {version}")
    prefix = os.path.join(work, "windows", "wine")
    wine.start(prefix)
    try:
        transcripts(exe, os.path.join(work, "windows", "transcripts"), wine.emulator(prefix), "CRLF")
    finally:
        wine.stop(prefix)
    return "every transcript passes under wine, in CR LF"


def check_wasi_zip(work, version, archive):
    """The files artifacts.txt names; the module, run by its runner, passes
    every transcript under this machine's node and under Debian 12's own
    node 18, the oldest the runner supports."""
    folder = unpack(archive, os.path.join(work, "wasi"), *held("wasi", version))
    old = node.node18(os.path.join(work, "wasi", "node18"), debian(os.path.join(work, "apt")))
    runner = os.path.join(folder, "wasi-run.mjs")
    said = []
    for label, each in (("node", shutil.which("node")), ("node18", old)):
        transcripts(os.path.join(folder, "quarterwave.wasm"),
                    os.path.join(work, "wasi", "transcripts-" + label), [each, "--no-warnings", runner])
        said.append(output([each, "--version"]).strip())
    nodejs = glob.glob(os.path.join(work, "wasi", "node18", "debs", "nodejs_*.deb"))
    packaged = output(["dpkg-deb", "-f"] + nodejs + ["Version"]).strip()
    return f"every transcript passes under node {said[0]} and {said[1]} (Debian's nodejs {packaged}, by apt)"


def png_size(path):
    """(width, height) of a PNG, from its IHDR chunk; None if it is none."""
    with open(path, "rb") as image:
        head = image.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_web_zip(work, version, archive):
    """The page's folder alone: the files its service worker keeps, the
    worker, the host's _headers with the page's policy filled in, and the
    rest artifacts.txt names, among them a 180 x 180 PNG for iOS's home
    screen; unzipped, the page in chromium, firefox-esr and WebKitGTK under
    xvfb-run (web/test/browser.mjs, its npm packages installed by npm ci in
    WORK), from disk and hosted on 127.0.0.1 with those headers: every
    case that can be typed gives its recorded output, axe-core and the
    accessibility tree find no fault, the phone's sizes hold and the worker
    serves it with the server stopped."""
    folder, names = held("web", version)
    with zipfile.ZipFile(archive) as opened:
        worker = opened.read(f"{folder}/sw.js").decode() if f"{folder}/sw.js" in opened.namelist() else ""
    # One file more than the worker keeps, or one fewer, breaks the page offline.
    kept = re.search(r"^const FILES = \[(.*)\];$", worker, re.MULTILINE)
    if not kept:
        raise Failed(f"{archive}: its sw.js names no files to keep")
    files = [name.strip().strip('"') for name in kept.group(1).split(",")]
    files = [name.removeprefix("./") for name in files if name != "./"]
    names = sorted(set(files + ["sw.js", "_headers"] + [name for name in names if name != "@page@"]))
    work = os.path.join(work, "web")
    page = unpack(archive, work, folder, names)
    if png_size(os.path.join(page, "apple-touch-icon.png")) != (180, 180):
        raise Failed(f"{archive}: apple-touch-icon.png is not a 180 x 180 PNG")
    with open(os.path.join(page, "_headers"), encoding="utf-8") as text:
        if "@QUARTERWAVE" in text.read():
            raise Failed(f"{archive}: its _headers leaves a placeholder for the host to fill in")
    browser = node.web_tests(os.path.join(work, "tests"))
    log = os.path.join(work, "browser.log")
    logged(["xvfb-run", "-a", "node", browser, "--page", page,
            "--cases", os.path.join(ROOT, "tests", "transcripts", "cases.jsonl")],
           log, f"the page in {archive} failed in a browser")
    with open(log, encoding="utf-8", errors="replace") as said:
        lines = [line.strip() for line in said if line.startswith("browser:")]
    return f"npm ci from web/package-lock.json; {lines[-1] if lines else 'no browser line'}"


EIGHT_THREE = re.compile(r"^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$")


def check_dos_zip(work, version, archive):
    """The files artifacts.txt names in one folder, every name 8.3 in
    capitals and the texts in CR LF; the program fits one 64 KiB segment, is
    the one this source builds here, has no x87 instruction in its code (by
    that build's link map), and passes every transcript in DOSBox, every
    line end CR LF, through a launcher built here."""
    work = fresh(os.path.join(work, "dos"))
    folder_name, names = held("dos", version)
    folder = unpack(archive, os.path.join(work, "unzipped"), folder_name, names)
    # The zip holds exactly these names, as unpack found.
    for name in [folder_name] + names:
        if not EIGHT_THREE.match(name):
            raise Failed(f"{archive}: {name} is not an 8.3 name")
    for name in names:
        if name.endswith(".TXT") and crlf_fault(os.path.join(folder, name)) is not None:
            raise Failed(f"{name} in {archive} has a line that does not end in CR LF")
    program = os.path.join(folder, "QWAVE.COM")
    size = os.path.getsize(program)
    if size >= 65280:
        raise Failed(f"{program} is {size} bytes, more than a .COM can hold")
    # The release's own build sees none of the caller's flags; nor may this one.
    build = os.path.join(work, "build")
    env = {name: value for name, value in os.environ.items() if name not in ("CXXFLAGS", "LDFLAGS")}
    logged(["cmake", "-S", ROOT, "--preset", "dos", "-B", build, "-DBUILD_TESTING=OFF"],
           os.path.join(work, "configure.log"), "the DOS build did not configure", env=env)
    logged(["cmake", "--build", build, "--target", "quarterwave", "launch"],
           os.path.join(work, "build.log"), "the DOS program and launcher did not build", env=env)
    with open(program, "rb") as released, open(os.path.join(build, "qwave.com"), "rb") as built:
        if released.read() != built.read():
            raise Failed(f"QWAVE.COM in {archive} is not the one this source builds")
    logged([os.path.join(ROOT, "dos", "check_x87.py"), program, os.path.join(build, "quarterwave.map")],
           os.path.join(work, "x87.log"), f"QWAVE.COM in {archive} has x87 instructions")
    transcripts(program, os.path.join(work, "transcripts"),
                [os.path.join(ROOT, "dos", "run.py"), os.path.join(build, "dos", "launch.com")], "CRLF")
    return f"QWAVE.COM, {size} bytes, no x87 instruction; every transcript passes in DOSBox, in CR LF"
