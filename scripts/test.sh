#!/usr/bin/env bash
# Every test: installs what is missing, builds, runs all tests (unit and whole-program under a
# private Xvfb or headless sway), then the unit tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows builds' tests under Wine (the 32-bit one under the
# 32-bit Wine of an i386 tree run through qemu, scripts/wine32.sh, which the setup makes once).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh default asan windows64 windows32
# The Windows programs as Windows would load them.
for bits in 32 64; do
  format=pei-x86-64
  if ((bits == 32)); then format=pei-i386; fi
  scripts/check_pe.sh "build-win$bits/bin/Quarlo.scr" "$format" gui
  scripts/check_pe.sh "build-win$bits/bin/quarlo-render.exe" "$format" console
done
# Tests start their own X servers; a desktop's display must not leak into them.
unset DISPLAY WAYLAND_DISPLAY
ctest --preset default
ctest --preset asan
ctest --preset windows64
ctest --preset windows32
