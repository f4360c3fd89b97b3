# shellcheck shell=bash
# Sourced: the targets table, cmake/targets.txt (its head says what each
# field is), for the release and CI's cross step. Only defines functions.
#
#   source tools/targets.sh
#   targets_load               # the arrays below, read once
#   check_elf_machine PROGRAM ARCH

# targets_load: target_arches in table order and, by arch, each field
# (target_machine, target_elf, target_emulator, target_uses,
# target_packages); release_arches are those with a package and a static
# program in every release. The triple and the stride are the toolchain
# files' and the sweep's.
targets_load() {
  [ -z "${target_arches+set}" ] || return 0
  local table arch machine elf emulator uses packages
  table="$(dirname "${BASH_SOURCE[0]}")/../cmake/targets.txt"
  # shellcheck disable=SC2034 # for the callers
  target_arches=() release_arches=()
  declare -gA target_machine=() target_elf=() target_emulator=() target_uses=() target_packages=()
  while read -r arch _ machine elf emulator _ uses packages; do
    case "$arch" in "" | "#"*) continue ;; esac
    target_arches+=("$arch")
    # shellcheck disable=SC2034 # for the callers
    target_machine[$arch]="$machine"
    target_elf[$arch]="$elf"
    # shellcheck disable=SC2034 # for the callers
    target_emulator[$arch]="${emulator#-}"
    # shellcheck disable=SC2034 # for the callers
    target_uses[$arch]="$uses"
    # shellcheck disable=SC2034 # for the callers
    target_packages[$arch]="${packages//,/ }"
    case ",$uses," in *,release,*) release_arches+=("$arch") ;; esac
  done <"$table"
}

# check_elf_machine PROGRAM ARCH: ARCH's machine code.
check_elf_machine() {
  targets_load
  local machine="${target_elf[$2]:-}"
  [ -n "$machine" ] || { echo "no ELF machine for $2 in cmake/targets.txt" >&2; return 1; }
  readelf -hW "$1" | grep -q "Machine:.* $machine\$" ||
    { echo "$1 is not for $2: $(readelf -hW "$1" | sed -n 's/^ *Machine: *//p')" >&2; return 1; }
}
