#!/usr/bin/python3
"""Fails if a DOS program's code holds an x87 instruction, which would stop a
386SX or 486SX without a coprocessor:

    dos/check_x87.py PROGRAM.COM LINK.MAP

Only the code is read: the .text section, where the link map puts it. The
data after it, disassembled as code, shows x87 opcodes that are not there.
An x87 instruction is one whose opcode, after any prefixes, is an escape
(D8h to DFh) or WAIT (9Bh). Each one found is listed; exit status 1 when
there is one, 2 when the files cannot be read. OBJDUMP names the objdump.
"""
import os
import re
import subprocess
import sys

PREFIXES = {"26", "2e", "36", "3e", "64", "65", "66", "67", "f0", "f2", "f3"}
X87 = re.compile(r"d[89a-f]|9b")


def x87_lines(listing):
    """The "address<TAB>instruction" of each x87 instruction in objdump's
    listing, whose lines are "address<TAB>bytes<TAB>instruction"."""
    found = []
    for line in listing.splitlines():
        fields = line.split("\t")
        if len(fields) < 3:
            continue
        opcodes = fields[1].split()
        while opcodes and opcodes[0] in PREFIXES:
            opcodes.pop(0)
        if opcodes and X87.fullmatch(opcodes[0]):
            found.append(f"{fields[0]}\t{fields[2]}")
    return found


def main(argv):
    if len(argv) != 2:
        print("usage: dos/check_x87.py PROGRAM.COM LINK.MAP", file=sys.stderr)
        return 2
    program, link_map = argv
    # ".text  0x00000100  0x24cc": its address and size.
    try:
        with open(link_map, encoding="utf-8", errors="replace") as text:
            text_line = re.search(r"^\.text +(0x[0-9a-f]+) +(0x[0-9a-f]+)$", text.read(), re.M)
    except OSError as error:
        print(f"check_x87: {error}", file=sys.stderr)
        return 2
    if not text_line:
        print(f"check_x87: {link_map} gives no address and size of .text", file=sys.stderr)
        return 2
    start = int(text_line.group(1), 16)
    stop = start + int(text_line.group(2), 16)
    # A .COM is loaded at offset 100h: its byte 0 is there.
    listed = subprocess.run([os.environ.get("OBJDUMP", "objdump"), "-D", "-b", "binary", "-m", "i8086",
                             "--adjust-vma=0x100", f"--start-address={start}", f"--stop-address={stop}",
                             program], stdout=subprocess.PIPE, text=True, check=False)
    if listed.returncode != 0:
        return 2
    found = x87_lines(listed.stdout)
    print(f"{os.path.basename(program)}: x87 instructions in .text ({start:#x} to {stop:#x}): {len(found)}")
    if found:
        print("\n".join(found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
