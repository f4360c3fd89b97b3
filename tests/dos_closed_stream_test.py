"""The DOS program with a closed standard input or output, which no
transcript has: DOS gives a closed handle error 6, which the program must
name on standard error, in one line, with its exit status for that stream.

    dos_closed_stream_test.py input|output RUN...

RUN is the command that runs the program (dos/run.py LAUNCH.COM QWAVE.COM).
"""
import os
import subprocess
import sys

# The stream closed: its descriptor, the reply typed, the exit status and
# the line on standard error (line ends CR LF, compared as LF).
CASES = {
    "input": (0, b"", 2, "quarterwave: the reply could not be read: Invalid handle\n"),
    "output": (1, b"14.2\n", 3, "quarterwave: the report could not be written: Invalid handle\n"),
}


def main(argv):
    if len(argv) < 2 or argv[0] not in CASES:
        print("usage: dos_closed_stream_test.py input|output RUN...", file=sys.stderr)
        return 2
    closed, reply, wanted_status, wanted_error = CASES[argv[0]]
    done = subprocess.run(argv[1:], input=reply, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          preexec_fn=lambda: os.close(closed), check=False)
    error = done.stderr.replace(b"\r", b"").decode("ascii", errors="backslashreplace")
    print(f"closed standard {argv[0]}: exit status {done.returncode}, stderr: {error!r}")
    if done.returncode != wanted_status or error != wanted_error:
        print(f"expected exit status {wanted_status} and stderr: {wanted_error!r}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
