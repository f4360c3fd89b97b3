"""node for the WASI module and the page's tests, for the release's checks
and the WASI build's test fixtures (web/CMakeLists.txt):

    python3 tools/node.py node18 FOLDER     # Debian 12's node 18: FOLDER/node runs it
    python3 tools/node.py web-tests FOLDER  # the page's tests with their npm packages;
                                            # prints the browser test's path

Neither writes into the source tree.
"""
import glob
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "release"))
from checking import Failed, logged, output  # noqa: E402

# Debian's nodejs would replace this machine's node, so its packages are
# unpacked beside it; their libraries are tools/packages.py's node18 group.
# Its built-in modules are read from /usr/share/nodejs: FOLDER/node lays the
# unpacked /usr/share over the real one in a mount namespace of its own, as
# root or in a user namespace (kernel 5.11 or later).
NODE18 = """#!/bin/sh
userns=
[ "$(id -u)" = 0 ] || userns=--map-root-user
exec unshare --mount $userns sh -c '
  mount -t overlay overlay -o "lowerdir=$0/usr/share:/usr/share" /usr/share &&
  LD_LIBRARY_PATH="$0/usr/lib/MULTIARCH" exec "$0/usr/bin/nodejs" "$@"' "ROOT" "$@"
"""


def node18(folder, env=None):
    """Debian 12's own node 18, the oldest the WASI runner supports, into
    FOLDER, from the package lists of apt (its APT_CONFIG in ENV, if given).
    Returns FOLDER/node."""
    folder = os.path.abspath(folder)
    madison = output(["apt-cache", "madison", "nodejs"], env=env)
    versions = [fields[1] for fields in (re.split(r"\s*\|\s*", line.strip()) for line in madison.splitlines())
                if len(fields) > 1 and "+dfsg" in fields[1]]
    libnode = None
    if versions:
        shown = output(["apt-cache", "show", f"nodejs={versions[0]}"], env=env)
        libnode = re.search(r"^Depends:.*\b(libnode\d+) ", shown, re.MULTILINE)
    if not libnode:
        raise Failed("node18: no Debian nodejs in the package lists")
    debs = os.path.join(folder, "debs")
    os.makedirs(debs, exist_ok=True)
    logged(["apt-get", "-q", "-o", "APT::Sandbox::User=root", "download",
            f"nodejs={versions[0]}", f"{libnode.group(1)}={versions[0]}",
            "node-cjs-module-lexer", "node-acorn", "node-undici"], os.path.join(folder, "download.log"),
           f"node18: could not download nodejs {versions[0]}", cwd=debs, env=env)
    for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
        subprocess.run(["dpkg-deb", "-x", deb, os.path.join(folder, "root")], check=True)
    multiarch = output(["gcc", "-dumpmachine"]).strip()
    node = os.path.join(folder, "node")
    with open(node, "w", encoding="utf-8") as script:
        script.write(NODE18.replace("MULTIARCH", multiarch).replace("ROOT", folder + "/root"))
    os.chmod(node, 0o755)
    if subprocess.run([node, "--version"], stdout=subprocess.DEVNULL, check=False).returncode:
        raise Failed(f"node18: {node} does not run")
    return node


def web_tests(folder):
    """The page's tests (web/ and the manual they read) copied into FOLDER
    with their npm packages, as the lock file pins them, installed there by
    npm ci; none may download a browser of its own. Returns the path of the
    copy's browser.mjs."""
    folder = os.path.abspath(folder)
    web = os.path.join(folder, "web")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(os.path.join(ROOT, "web"), web, ignore=shutil.ignore_patterns("node_modules"))
    shutil.copytree(os.path.join(ROOT, "man"), os.path.join(folder, "man"))
    logged(["npm", "ci", "--no-audit", "--no-fund"], os.path.join(folder, "npm.log"),
           f"npm ci in {web} failed", cwd=web, env=dict(os.environ, PUPPETEER_SKIP_DOWNLOAD="1"))
    return os.path.join(web, "test", "browser.mjs")


def main(argv):
    if len(argv) != 2 or argv[0] not in ("node18", "web-tests"):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        print(node18(argv[1]) if argv[0] == "node18" else web_tests(argv[1]))
    except Failed as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
