#!/usr/bin/env bash
# Fails if a DOS program's code holds an x87 instruction, which would stop a
# 386SX or 486SX without a coprocessor:
#
#   dos/check-x87.sh PROGRAM.COM LINK.MAP
#
# Only the code is read: the .text section, where the link map puts it. The
# data after it, disassembled as code, shows x87 opcodes that are not there.
# An x87 instruction is one whose opcode, after any prefixes, is an escape
# (D8h to DFh) or WAIT (9Bh). Each one found is listed; exit status 1 when
# there is one, 2 when the files cannot be read.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM.COM LINK.MAP" >&2
  exit 2
fi
program=$1
map=$2
objdump=${OBJDUMP:-objdump}

# ".text  0x00000100  0x24cc": its address and size.
read -r start size < <(sed -n 's/^\.text  *\(0x[0-9a-f]*\)  *\(0x[0-9a-f]*\)$/\1 \2/p' "$map") ||
  true
if [ -z "${start:-}" ] || [ -z "${size:-}" ]; then
  echo "$0: $map gives no address and size of .text" >&2
  exit 2
fi
stop=$((start + size))

# A .COM is loaded at offset 100h: its byte 0 is there.
listing="$("$objdump" -D -b binary -m i8086 --adjust-vma=0x100 \
  --start-address="$start" --stop-address="$stop" "$program")" || exit 2
found="$(awk -F'\t' '
  NF >= 3 {
    n = split($2, bytes, " ")
    i = 1
    while (i <= n && bytes[i] ~ /^(26|2e|36|3e|64|65|66|67|f0|f2|f3)$/) i++
    if (i <= n && bytes[i] ~ /^(d[89a-f]|9b)$/) print $1 "\t" $3
  }' <<<"$listing")"
count=0
[ -z "$found" ] || count="$(wc -l <<<"$found")"
printf '%s: x87 instructions in .text (%#x to %#x): %d\n' "$(basename "$program")" "$start" \
  "$stop" "$count"
if [ "$count" -ne 0 ]; then
  echo "$found"
  exit 1
fi
