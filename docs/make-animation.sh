#!/usr/bin/env bash
# Remakes docs/quarlo.webp, the README's moving picture: four seconds of juggling at the saver's
# 35 ms a frame, six solid cubes beside nine wire-frame cubes, each the middle of a 1024x768
# screen as quarlo-render draws it. Needs a build (cmake --build --preset default) and Debian's
# imagemagick and webp packages (convert, img2webp).
#
#   docs/make-animation.sh [QUARLO_RENDER]
set -euo pipefail
cd "$(dirname "$0")/.."

render=${1:-build/bin/quarlo-render}
first=300       # frames into the juggle, where every cube is in play
frames=115      # about four seconds
for tool in "$render" convert img2webp; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (build first; apt-get install imagemagick webp)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=()
for ((k = first; k < first + frames; ++k)); do
  "$render" --screen 1024x768 --seed 7 --frames "$k" --png "$work/solid.png"
  "$render" --screen 1024x768 --seed 7 --frames "$k" --wireframe --cubes 9 --png "$work/wire.png"
  # The middle 420 columns of each, in a thin grey frame, side by side.
  convert \( "$work/solid.png" -crop 420x768+302+0 +repage \) \
    \( "$work/wire.png" -crop 420x768+302+0 +repage \) \
    -bordercolor '#333333' -border 2 +append "$work/frame-$k.png"
  list+=("$work/frame-$k.png")
done
img2webp -loop 0 -min_size -lossless -d 35 "${list[@]}" -o docs/quarlo.webp >/dev/null
echo "Wrote docs/quarlo.webp ($(stat -c %s docs/quarlo.webp) bytes)"
