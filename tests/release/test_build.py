"""release/build.py: the sweep's progress lines pass on as they come, its
standard output stays in its log."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "release"))
import build  # noqa: E402

# A sweep that goes on only once the release has shown its first progress
# line (the marker file appears), and gives up after ten seconds.
FAKE = """#!/usr/bin/python3
import os, sys, time
print("sweep: 5 % of the patterns", file=sys.stderr, flush=True)
print("pattern lines for the log", flush=True)
for _ in range(100):
    if os.path.exists(sys.argv[0] + ".seen"):
        break
    time.sleep(0.1)
else:
    sys.exit(3)
print("a line that is not progress", file=sys.stderr, flush=True)
print("stride 7, 9 patterns checked, no mismatch", flush=True)
"""


class Sweep(unittest.TestCase):
    def test_progress_is_passed_on_as_it_comes(self):
        with tempfile.TemporaryDirectory() as work:
            os.mkdir(os.path.join(work, "logs"))
            program = os.path.join(work, "sweep")
            with open(program, "w", encoding="ascii") as file:
                file.write(FAKE)
            os.chmod(program, 0o755)
            shown = []

            def say(line):
                shown.append(line)
                open(program + ".seen", "w", encoding="ascii").close()
            kept, build.say = build.say, say
            try:
                ctx = build.Context("", work, "1.2.3", "c" * 40, 0, 7)
                result = build.sweep(ctx, program, "sweep.log")
            finally:
                build.say = kept
            self.assertEqual(result, "stride 7, 9 patterns checked, no mismatch")
            self.assertEqual(shown, ["    sweep: 5 % of the patterns"])
            with open(os.path.join(work, "logs", "sweep.log"), encoding="ascii") as log:
                self.assertEqual(log.read(), "pattern lines for the log\n" + result + "\n")


if __name__ == "__main__":
    unittest.main()
