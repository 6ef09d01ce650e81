#!/usr/bin/env bash
# Makes, once, the Debian 13 tree whose sway (1.10) has the session-lock protocol that the Wayland
# lock tests need; Debian 12's sway has none. The tree lives in a fixed cache place and is reused;
# the tests run its sway through its own loader, so no chroot or mount is needed to use it.
# Usage: setup-sway-trixie.sh [DIR] (default /var/cache/quarlo-sway-trixie). Needs root, debootstrap.
set -euo pipefail

tree=${1:-/var/cache/quarlo-sway-trixie}
mirror=http://deb.debian.org/debian

if [[ -x $tree/usr/bin/sway && -f $tree/.quarlo-complete ]]; then
  exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "setup-sway-trixie.sh: making $tree needs root" >&2
  exit 1
fi
rm -rf "$tree.partial"
mkdir -p "$(dirname "$tree")"
echo "Making the Debian 13 sway tree in $tree (a few minutes, once)"
debootstrap --variant=minbase --include=sway --components=main trixie "$tree.partial" "$mirror" \
  >"$tree.log" 2>&1 || {
  tail -20 "$tree.log" >&2
  exit 1
}
rm -rf "$tree.partial/var/cache/apt/archives/"*.deb
touch "$tree.partial/.quarlo-complete"
rm -rf "$tree"
mv "$tree.partial" "$tree"
