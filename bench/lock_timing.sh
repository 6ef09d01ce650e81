#!/usr/bin/env bash
# Timings of a locked run on one Xvfb (black root window), through build/bench/lock_timing: from
# `quarlo /s` with a password in force to the keyboard and the pointer held and to the juggle
# shown, and from SIGSEGV of the juggling child to the juggle shown again. With --old, the same
# start timings for another build's `quarlo /s` (a lock without a guard: no crashes are tried).
#
#   bench/lock_timing.sh [--build DIR] [--old DIR] [--screen WxH] [--cubes N] [--runs R]
#                        [--crashes C]
#
# Defaults: build, no older build, 1920x1080, 6 cubes, 7 runs, 5 crashes (each after 11 s).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

build=build
old=
screen=1920x1080
cubes=6
runs=7
crashes=5
while (($#)); do
  case $1 in
    --build) build=$2 ;;
    --old) old=$2 ;;
    --screen) screen=$2 ;;
    --cubes) cubes=$2 ;;
    --runs) runs=$2 ;;
    --crashes) crashes=$2 ;;
    *) echo "usage: $0 [--build DIR] [--old DIR] [--screen WxH] [--cubes N] [--runs R]" \
         "[--crashes C]" >&2
       exit 2 ;;
  esac
  shift 2
done

timing=$build/bench/lock_timing
for program in "$build/bin/quarlo" "$timing" ${old:+"$old/bin/quarlo"}; do
  if [[ ! -x $program ]]; then
    echo "$program is missing: build first (cmake --build --preset default)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
server=
cleanup() {
  if [[ -n $server ]]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A black root window, so that a lit pixel is the juggle's.
start_xvfb "$work/xvfb.log" "$screen" -br

mkdir -p "$work/config/quarlo" "$work/run"
chmod 700 "$work/run"
printf 'REGEDIT4\r\n\r\n[Control Panel\\Desktop]\r\n"ScreenSaveUsePassword"=dword:00000001\r\n' \
  >"$work/config/quarlo/user.reg"
printf '[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=%s\r\nRendered1=1\r\n' "$cubes" \
  >"$work/config/quarlo/QuarloSS.INI"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run

printf 'Xvfb %s, %s cubes, %s runs; load average %s at the start\n' \
  "$screen" "$cubes" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "== $build/bin/quarlo /s (guard and child)"
"$timing" --runs "$runs" --crashes "$crashes" -- "$build/bin/quarlo" /s
if [[ -n $old ]]; then
  echo "== $old/bin/quarlo /s (one process)"
  "$timing" --runs "$runs" -- "$old/bin/quarlo" /s
fi
printf 'load average %s at the end\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
