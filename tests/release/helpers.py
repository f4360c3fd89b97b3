"""What the release's tests share: the source tree, commands that must pass,
a release run as a maintainer runs it, a refusal, the README's blocks, and
a throwaway signing key that signs as a maintainer's key does, through
gpg-agent and a passphrase prompt."""
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "release"))


class Fault(Exception):
    """What a test found wrong, in one line."""


def say(line):
    print(line, flush=True)


def run(args, **options):
    """ARGS, which must pass; their output as text."""
    done = subprocess.run(args, capture_output=True, text=True, check=False, **options)
    if done.returncode != 0:
        sys.stderr.write(done.stdout + done.stderr)
        raise Fault(f"failed ({done.returncode}): {' '.join(map(str, args))}")
    return done.stdout


def git(clone, *args, **options):
    return run(["git", "-C", clone, "-c", "user.name=CI", "-c", "user.email=ci@example.org", *args],
               **options)


def release(tree, outdir, *options, env=None, log=None, umask=0o022):
    """release/release.sh of TREE into OUTDIR, as a maintainer types it;
    (status, output). Its output is shown as it comes unless LOG is given,
    which gets it instead."""
    command = ["bash", "release/release.sh", *options, outdir]
    previous = os.umask(umask)
    try:
        running = subprocess.Popen(command, cwd=tree, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    finally:
        os.umask(previous)
    lines = []
    for line in running.stdout:
        lines.append(line)
        if log is None:
            sys.stdout.write(line)
            sys.stdout.flush()
    status = running.wait()
    text = "".join(lines)
    if log is not None:
        with open(log, "w", encoding="utf-8") as written:
            written.write(text)
    return status, text


def installed_here():
    """Whether this machine's dpkg has quarterwave installed."""
    return "ok installed" in subprocess.run(["dpkg-query", "-W", "-f", "${Status}", "quarterwave"],
                                            capture_output=True, text=True, check=False).stdout


def change_file(name, path, change):
    """PATH's bytes made CHANGE(bytes); a change that leaves them as they
    were is the case's own fault."""
    with open(path, "rb") as text:
        before = text.read()
    after = change(before)
    if after == before:
        raise Fault(f"{name}: {path} is not changed")
    with open(path, "wb") as text:
        text.write(after)


def kept_work(text):
    """The work folder a failed release keeps for its logs, or None."""
    found = re.search(r"^release: logs kept in (/.*)/logs$", text, re.MULTILINE)
    return found.group(1) if found else None


def refused(work, name, wanted, tree, *options, within=None, env=None):
    """The release of TREE stops, before any build, with one line that
    holds WANTED and no work folder kept, within WITHIN seconds if given."""
    begun = time.monotonic()
    status, text = release(tree, os.path.join(work, f"refused-{name}"), *options, env=env,
                           log=os.path.join(work, f"refused-{name}.log"))
    took = time.monotonic() - begun
    said = [line for line in text.splitlines() if re.search(wanted, line)]
    if status == 0 or not said:
        sys.stderr.write(text[-3000:])
        raise Fault(f"{name}: the release was not refused before building for '{wanted}' (status {status})")
    lines = text.splitlines()
    if len(lines) != 1:
        raise Fault(f"{name}: the refusal is not one line: {lines}")
    if kept_work(text):
        raise Fault(f"{name}: a refusal keeps a work folder, with nothing built in it")
    if within is not None and took >= within:
        raise Fault(f"{name}: refused only after {took:.0f} s")
    say(f"{name}: refused in {took:.0f} s, {said[0]}")
    return status, text


def readme_block(text, start):
    """The first fenced block after the line matching START in TEXT."""
    lines, found, inside, block = text.splitlines(), False, False, []
    for line in lines:
        if not found:
            found = re.search(start, line) is not None
            continue
        if line.lstrip().startswith("```"):
            if inside:
                return "\n".join(block) + "\n"
            inside = True
            continue
        if inside:
            block.append(line)
    return None


PINENTRY = """#!/bin/sh
# A pinentry for the throwaway key: every PIN asked for is the passphrase.
here="$(dirname "$0")"
echo "argv: $*" >>"$here/pinentry.log"
echo "OK ready"
while IFS= read -r line; do
  echo "$line" >>"$here/pinentry.log"
  case "$line" in
    GETPIN) printf 'D %s\\nOK\\n' "$(cat "$here/passphrase")" ;;
    BYE) echo OK; exit 0 ;;
    *) echo OK ;;
  esac
done
"""


def key_make(home, name="quarterwave CI throwaway key <ci@example.invalid>"):
    """A new GnuPG home HOME holding an Ed25519 signing key of a day's life,
    whose passphrase (random, kept in HOME alone) is asked for at every
    signature by a pinentry of its own that writes down what gpg-agent told
    it, never the passphrase. Returns its fingerprint."""
    os.makedirs(home, mode=0o700)
    with open(os.path.join(home, "passphrase"), "w", encoding="ascii") as passphrase:
        passphrase.write(os.urandom(16).hex())
    with open(os.path.join(home, "pinentry"), "w", encoding="ascii") as pinentry:
        pinentry.write(PINENTRY)
    os.chmod(os.path.join(home, "pinentry"), 0o700)
    with open(os.path.join(home, "gpg-agent.conf"), "w", encoding="ascii") as conf:
        conf.write(f"pinentry-program {home}/pinentry\ndefault-cache-ttl 0\nmax-cache-ttl 0\n")
    env = dict(os.environ, GNUPGHOME=home)
    run(["gpg", "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase-file",
         os.path.join(home, "passphrase"), "--quick-generate-key", name, "ed25519", "sign", "1d"], env=env)
    # An agent started again knows no passphrase: the next signature asks.
    run(["gpgconf", "--kill", "gpg-agent"], env=env)
    listed = run(["gpg", "--batch", "--with-colons", "--list-secret-keys"], env=env)
    return next(line.split(":")[9] for line in listed.splitlines() if line.startswith("fpr:"))


def key_prompted(home, tty, display):
    """The key's prompt was shown, on terminal TTY and display DISPLAY."""
    try:
        with open(os.path.join(home, "pinentry.log"), encoding="utf-8") as log:
            lines = log.read().splitlines()
    except FileNotFoundError:
        lines = []
    if "GETPIN" not in lines:
        raise Fault("no passphrase was asked for")
    if f"OPTION ttyname={tty}" not in lines:
        raise Fault(f"the passphrase prompt was not on {tty}")
    if f"argv: --display {display}" not in lines:
        raise Fault(f"the passphrase prompt was not on display {display}")
    return f"the passphrase was asked for {lines.count('GETPIN')} times, on {tty} and display {display}"


def key_remove(home):
    """Its agent stopped, and the home gone."""
    if os.path.isdir(home):
        subprocess.run(["gpgconf", "--kill", "all"], env=dict(os.environ, GNUPGHOME=home),
                       stderr=subprocess.DEVNULL, check=False)
        # The agent may still be removing its sockets as it ends.
        for _ in range(10):
            shutil.rmtree(home, ignore_errors=True)
            if not os.path.exists(home):
                return
            time.sleep(0.2)
        raise Fault(f"{home} would not go")


def main(test, argv):
    """TEST(ARGV...) as a script: a fault is one line and status 1."""
    import source
    try:
        test(*argv)
    except (Fault, source.Failed, source.Refusal) as fault:
        print(f"release test: {fault}", file=sys.stderr)
        return 1
    return 0
