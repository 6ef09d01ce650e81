#!/usr/bin/env bash
# Builds what is needed, then runs the saver full screen on the current display (arguments are
# passed on: /c for the setup dialog, /p ID for a preview). Without a display it says so and
# renders a picture instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh default
if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
  if (($# == 0)); then set -- /s; fi
  exec build/bin/quarlo "$@"
fi
echo "No X display here (DISPLAY is not set or refuses connections); rendering a picture instead."
build/bin/quarlo-render --screen 1024x768 --frames 200 --png quarlo.png
echo "Wrote $(pwd)/quarlo.png"
