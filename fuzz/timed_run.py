"""One fuzz target's timed run, as a test:

    timed_run.py FUZZER SECONDS DICTIONARY SEEDS WORK

runs FUZZER (a libFuzzer program) for SECONDS from the seed corpus SEEDS with
DICTIONARY. New inputs go to WORK/corpus, so the checked-in seeds stay as
they are, findings to WORK/findings and everything it prints to WORK/log.
Any finding fails: a crash, a sanitizer report, a disagreement, or one input
taking 10 s (a hang); the test then prints the end of the log and the start
of each finding in hex.
"""
import os
import re
import shutil
import subprocess
import sys


def hex_lines(path):
    """The first 128 bytes of PATH in hex, 16 a line."""
    with open(path, "rb") as file:
        data = file.read(128)
    return [" ".join(f"{byte:02x}" for byte in data[start:start + 16])
            for start in range(0, len(data), 16)]


def main(argv):
    if len(argv) != 5:
        print("usage: timed_run.py FUZZER SECONDS DICTIONARY SEEDS WORK", file=sys.stderr)
        return 2
    fuzzer, seconds, dictionary, seeds, work = argv
    name = os.path.basename(fuzzer)
    corpus = os.path.join(work, "corpus")
    findings = os.path.join(work, "findings")
    log_path = os.path.join(work, "log")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(corpus)
    os.makedirs(findings)
    with open(log_path, "wb") as log:
        status = subprocess.run([fuzzer, f"-max_total_time={seconds}", "-timeout=10",
                                 f"-dict={dictionary}", f"-artifact_prefix={findings}/",
                                 corpus, seeds],
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                check=False).returncode
    with open(log_path, encoding="utf-8", errors="replace") as log:
        lines = log.read().splitlines()
    found = sorted(os.listdir(findings))
    done = [line for line in lines if re.match(r"Done [0-9]+ runs", line)]
    if status == 0 and not found and done:
        print(f"{name}: {done[-1]}, no finding")
        return 0
    print(f"{name}: no clean run of {seconds} s (exit status {status}, {len(found)} findings);"
          f" the end of {log_path}:")
    print("\n".join(lines[-40:]))
    for finding in found:
        path = os.path.join(findings, finding)
        print(f"{path} (hex):")
        print("\n".join(hex_lines(path)))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
