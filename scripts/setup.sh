#!/usr/bin/env bash
# Installs what is missing (Debian 12 packages), then configures and builds with the given presets
# (default: "default"). Safe to run again: it installs and rebuilds only what is needed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libxcb1-dev libxcb-shm0-dev libxcb-xkb-dev libxkbcommon-x11-dev libpng-dev
  libpam0g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xdotool x11-apps x11-utils xauth libpam-wrapper
  xscreensaver desktop-file-utils groff-base
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 nsis
  libwayland-dev libxkbcommon-dev wayland-protocols sway wtype grim swaylock debootstrap
)
presets=("$@")
if ((${#presets[@]} == 0)); then presets=(default); fi
# The 32-bit Windows build's tests run under qemu's i386 user mode; Debian 12's own qemu (7.2) is
# far too slow for Wine, its backports have 10.0.
wine32=0
for preset in "${presets[@]}"; do
  if [[ $preset == windows32 ]]; then wine32=1; fi
done

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
qemu_version=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || true)
need_qemu=0
if ((wine32)) && ! dpkg --compare-versions "${qemu_version:-0}" ge 1:8; then need_qemu=1; fi
if ((${#missing[@]} || need_qemu)); then
  if ((need_qemu)) && ! grep -rqs bookworm-backports /etc/apt/sources.list /etc/apt/sources.list.d/; then
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' \
      'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
      "${sudo[@]}" tee /etc/apt/sources.list.d/bookworm-backports.sources >/dev/null
  fi
  "${sudo[@]}" apt-get update -qq
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"
  fi
  if ((need_qemu)); then
    echo "Installing: qemu-user-static from bookworm-backports"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
      -t bookworm-backports qemu-user-static
  fi
fi
if ((wine32)); then scripts/wine32.sh setup; fi

# What only the tests need: made when the 32-bit Windows build is asked for, as scripts/test.sh does.
if ((wine32)); then
  # The Wayland tests run sway as this user, since sway refuses to run as root; the lock tests run
  # the Debian 13 sway from a tree made once in /var/cache.
  if ! id quarlo-test >/dev/null 2>&1; then
    "${sudo[@]}" useradd --system --create-home --shell /usr/sbin/nologin quarlo-test
  fi
  "${sudo[@]}" scripts/setup-sway-trixie.sh
fi

# CI treats warnings as errors; a contributor's newer compiler should not stop a build. Outside CI
# the build keeps the setting it was configured with, so that scripts/run.sh after a CI run of
# scripts/test.sh finds the same build and rebuilds nothing.
werror=()
if [[ -n ${CI:-} ]]; then werror=(-DQUARLO_WERROR=ON); fi

for preset in "${presets[@]}"; do
  cmake --preset "$preset" "${werror[@]}" >/dev/null
  cmake --build --preset "$preset"
done
