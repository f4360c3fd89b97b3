#!/usr/bin/env bash
# Runs a DOS program in DOSBox as if it were a local one, for the tests:
#
#   dos/run.sh LAUNCH.COM PROGRAM.COM < input > output 2> errors
#
# Standard input goes to the program as a file, its standard output and error
# come back on this script's, and its exit status is this script's. DOSBox's
# shell cannot redirect standard error nor give the program's exit status, so
# the launcher (dos/launch.cpp) does both. Standard output on a full device
# (/dev/full) is given to the program as a file on a full floppy disk, and a
# closed standard input or output as a closed handle.
#
# QUARTERWAVE_DOS_PARAGRAPHS leaves the program no more than that many
# 16-byte paragraphs of memory (bench/dos.sh).
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 LAUNCH.COM PROGRAM.COM" >&2
  exit 125
fi
launcher=$1
program=$2
dosbox=${DOSBOX:-dosbox}
if ! command -v "$dosbox" >/dev/null; then
  echo "$0: dosbox was not found: install Debian's dosbox" >&2
  exit 125
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quarterwave-dos.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$launcher" "$work/c/LAUNCH.COM"
cp "$program" "$work/c/PROGRAM.COM"
input='IN.TXT'
if [ -e "/proc/$$/fd/0" ]; then
  cat >"$work/c/IN.TXT"
else
  input='-'
fi

# A 360 KiB floppy whose every cluster is in use: one boot sector, two FATs
# of two sectors (media byte FDh, the rest all ones), an empty root folder.
full_floppy()
{
  local image=$1
  {
    printf '\xeb\x3c\x90QWFULL  '
    # 512 bytes a sector, 2 a cluster, 1 reserved, 2 FATs, 112 root entries,
    # 720 sectors, media FDh, 2 sectors a FAT, 9 a track, 2 heads.
    printf '\x00\x02\x02\x01\x00\x02\x70\x00\xd0\x02\xfd\x02\x00\x09\x00\x02\x00'
    head -c 482 /dev/zero
    printf '\x55\xaa'
    for _ in 1 2; do
      printf '\xfd'
      head -c 1023 /dev/zero | tr '\0' '\377'
    done
  } >"$image"
  truncate -s 368640 "$image"
}

output='OUT.TXT'
mount_output=()
if [ ! -e "/proc/$$/fd/1" ]; then
  output='-'
elif [ "/proc/$$/fd/1" -ef /dev/full ]; then
  full_floppy "$work/full.img"
  mount_output=(-c "imgmount a \"$work/full.img\" -t floppy")
  output='A:\OUT.TXT'
fi

cat >"$work/dosbox.conf" <<'CONF'
[sdl]
output=surface
[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
[sblaster]
sbtype=none
[gus]
gus=false
[dos]
xms=false
ems=false
umb=false
CONF

# DOSBox keeps its own settings under HOME; a private one leaves the user's
# alone. Its log goes to a file, shown when the launcher recorded nothing.
if ! HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 120 "$dosbox" -conf "$work/dosbox.conf" \
  -c "mount c \"$work/c\"" "${mount_output[@]}" -c "c:" \
  -c "LAUNCH PROGRAM.COM $input $output ${QUARTERWAVE_DOS_PARAGRAPHS:-}" -c exit \
  >"$work/dosbox.log" 2>&1; then
  echo "$0: dosbox failed" >&2
  cat "$work/dosbox.log" >&2
  exit 125
fi
status="$(cat "$work/c/RC.TXT" 2>/dev/null || true)"
if ! [[ "$status" =~ ^[0-9]+$ ]]; then
  echo "$0: the launcher recorded no exit status: ${status:-(nothing)}" >&2
  tail -n 20 "$work/dosbox.log" >&2
  exit 125
fi
if [ "$output" = 'OUT.TXT' ]; then
  cat "$work/c/OUT.TXT"
fi
cat "$work/c/ERR.TXT" >&2
exit "$status"
