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

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# The Wayland tests run sway as this user, since sway refuses to run as root; the lock tests run the
# Debian 13 sway from a tree made once in /var/cache.
if ! id quarlo-test >/dev/null 2>&1; then
  "${sudo[@]}" useradd --system --create-home --shell /usr/sbin/nologin quarlo-test
fi
"${sudo[@]}" scripts/setup-sway-trixie.sh

# CI treats warnings as errors; a contributor's newer compiler should not stop a build. Outside CI
# the build keeps the setting it was configured with, so that scripts/run.sh after a CI run of
# scripts/test.sh finds the same build and rebuilds nothing.
werror=()
if [[ -n ${CI:-} ]]; then werror=(-DQUARLO_WERROR=ON); fi

presets=("$@")
if ((${#presets[@]} == 0)); then presets=(default); fi
for preset in "${presets[@]}"; do
  cmake --preset "$preset" "${werror[@]}" >/dev/null
  cmake --build --preset "$preset"
done
