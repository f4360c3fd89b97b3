"""dos/check_x87.py's reading of objdump's listing: an escape or WAIT is
x87 after any prefix (a segment, size or lock/rep prefix cannot hide one),
and the same prefixes before another opcode are not.

    python3 tests/dos_x87_listing_test.py
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "dos"))
import check_x87  # noqa: E402

# objdump -D -b binary -m i8086 of 66 d9 e8, 26 9b, 90, 2e 8b 07, db e3, f3 a4.
LISTING = """
00000100 <.data>:
 100:\t66 d9 e8             \tdata32 fld1
 103:\t26 9b                \tes fwait
 105:\t90                   \tnop
 106:\t2e 8b 07             \tmov    %cs:(%bx),%ax
 109:\tdb e3                \tfninit
 10b:\tf3 a4                \trep movsb %ds:(%si),%es:(%di)
"""


class X87Lines(unittest.TestCase):
    def test_each_x87_instruction_and_no_other(self):
        self.assertEqual(check_x87.x87_lines(LISTING),
                         [" 100:\tdata32 fld1", " 103:\tes fwait", " 109:\tfninit"])


if __name__ == "__main__":
    unittest.main()
