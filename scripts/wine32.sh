#!/usr/bin/env bash
# 32-bit Wine for the windows32 tests. These kernels run no 32-bit code, so the i386 programs run
# under qemu's user mode (registered with binfmt_misc) inside an i386 Debian tree that holds wine32.
#   scripts/wine32.sh setup            register qemu-i386 and make the tree once (about 5 minutes)
#   scripts/wine32.sh wine ARGS...     the 32-bit Wine loader inside the tree
#   scripts/wine32.sh wineserver ARGS...
#   scripts/wine32.sh run PROGRAM ...  any program of the tree
# Programs in the tree see /tmp (the X socket), this checkout (its builds) and the current folder
# at their own paths. QUARLO_WINE32_TREE overrides the tree's place.
set -euo pipefail

tree=${QUARLO_WINE32_TREE:-/var/cache/quarlo-wine32}
checkout=$(cd "$(dirname "$0")/.." && pwd -P)
qemu=/usr/bin/qemu-i386-static
binfmt=/proc/sys/fs/binfmt_misc
# ELF class 32, little endian, type executable or shared object, machine i386.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo --preserve-env "$@"; fi
}

register_qemu() {
  if [[ ! -e $binfmt/register ]]; then
    as_root mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  # F: the kernel opens qemu now, so it also runs inside the tree, where no qemu is installed.
  if [[ ! -e $binfmt/qemu-i386 ]]; then
    printf ':qemu-i386:M::%s:%s:%s:F' "$magic" "$mask" "$qemu" | as_root tee "$binfmt/register" >/dev/null
  fi
  if ! grep -qx enabled "$binfmt/qemu-i386"; then
    echo 1 | as_root tee "$binfmt/qemu-i386" >/dev/null
  fi
}

make_tree() {
  if [[ -e $tree/.quarlo-complete ]]; then return; fi
  echo "Making the 32-bit Wine tree in $tree (once; about 5 minutes)"
  as_root rm -rf "$tree"
  as_root debootstrap --foreign --arch=i386 --variant=minbase \
    --include=wine32,wine bookworm "$tree" http://deb.debian.org/debian
  # A private mount namespace, so that a failed run leaves no mounts behind.
  as_root unshare --mount --propagation private sh -c \
    "mount -t proc proc '$tree/proc' && chroot '$tree' /debootstrap/debootstrap --second-stage"
  as_root touch "$tree/.quarlo-complete"
}

run_in_tree() {
  local here
  here=$(pwd -P)
  local binds=(/dev /sys /tmp "$checkout")
  case $here/ in
    /tmp/* | "$checkout"/*) ;;
    *) binds+=("$here") ;;
  esac
  # The tree's own Wine, whatever the caller's environment names.
  export WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
  # Mounts and chroot need root; the program then runs as the caller, with setpriv.
  local ids=(--reuid "$(id -u)" --regid "$(id -g)" --clear-groups)
  as_root unshare --mount --propagation private -- sh -c '
    tree=$1 count=$2; shift 2
    mount -t proc proc "$tree/proc"
    while [ "$count" -gt 0 ]; do
      mkdir -p "$tree$1" && mount --rbind "$1" "$tree$1"
      shift; count=$((count - 1))
    done
    exec chroot "$tree" setpriv "$@"' \
    sh "$tree" "${#binds[@]}" "${binds[@]}" "${ids[@]}" env -C "$here" "$@"
}

command=${1:-}
shift || true
case $command in
  setup)
    register_qemu
    make_tree
    ;;
  run)
    register_qemu
    run_in_tree "$@"
    ;;
  wine)
    register_qemu
    run_in_tree /usr/lib/wine/wine "$@"
    ;;
  wineserver)
    register_qemu
    run_in_tree /usr/lib/wine/wineserver32 "$@"
    ;;
  *)
    echo "usage: $0 setup | wine ARGS... | wineserver ARGS... | run PROGRAM ARGS..." >&2
    exit 2
    ;;
esac
