#!/usr/bin/env bash
# Quarlo.scr /s under Wine beside quarlo /s, on one Xvfb, over the same seconds each: the CPU of the
# program, of wineserver, of Wine's other processes of the prefix (explorer, services...) and of
# the X server, and peak memory. What Wine adds is the wineserver and helper columns, and the
# program's excess over the Linux saver's.
#
#   bench/wine_cost.sh [--build DIR] [--windows DIR] [--screen WxH] [--cubes N[,N...]] [--seconds S]
#
# Defaults: build, build-win64, 1920x1080, 6 and 1000 cubes, 30 seconds. The Windows build's own
# test prefix (DIR/wineprefix, made by its tests) is used, its settings file put back afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

build=build
windows=build-win64
screen=1920x1080
cubes=6,1000
seconds=30
while (($#)); do
  case $1 in
    --build) build=$2 ;;
    --windows) windows=$2 ;;
    --screen) screen=$2 ;;
    --cubes) cubes=$2 ;;
    --seconds) seconds=$2 ;;
    *) echo "usage: $0 [--build DIR] [--windows DIR] [--screen WxH] [--cubes N[,N...]] [--seconds S]" >&2
       exit 2 ;;
  esac
  shift 2
done

quarlo=$build/bin/quarlo
saver=$(realpath "$windows/bin/Quarlo.scr")
prefix=$(realpath "$windows/wineprefix")
loader=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
for file in "$quarlo" "$saver" "$prefix/system.reg"; do
  if [[ ! -e $file ]]; then
    echo "$file is missing: build both presets and run the Windows tests once" >&2
    exit 1
  fi
done
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
settings=$prefix/drive_c/windows/QuarloSS.INI

work=$(mktemp -d)
server=
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  if [[ -e $work/settings.saved ]]; then mv "$work/settings.saved" "$settings"; else rm -f "$settings"; fi
  if [[ -n $server ]]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -e $settings ]]; then cp "$settings" "$work/settings.saved"; fi

start_xvfb "$work/xvfb.log" "$screen"

peak_mb() {
  local pid
  for pid in "$@"; do awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true; done |
    awk '{ s += $1 } END { printf "%.1f", s / 1024 }'
}
# The processes of this prefix, by their environment: PROGRAM NAME for the saver, the wineserver
# and the rest.
prefix_pids() {
  local pid
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
      echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | head -c 200)"
    fi
  done
}

printf 'Xvfb %s, %s s a program; CPU in %% of one core; load average %s at the start\n' \
  "$screen" "$seconds" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %8s %10s %8s %8s %9s %8s\n' program program wineserver helpers server together \
  "peak MB"

# measure NAME PROGRAM_PIDS / SERVER_PIDS / HELPER_PIDS /: one row.
measure() {
  local name=$1
  local -a program=() wine_server=() helpers=()
  shift
  while [[ $1 != / ]]; do program+=("$1"); shift; done
  shift
  while [[ $1 != / ]]; do wine_server+=("$1"); shift; done
  shift
  while [[ $1 != / ]]; do helpers+=("$1"); shift; done
  local p0 w0 h0 s0 t0 p1 w1 h1 s1 t1
  p0=$(cpu_ns "${program[@]}"); w0=$(cpu_ns "${wine_server[@]}"); h0=$(cpu_ns "${helpers[@]}")
  s0=$(cpu_ns "$server"); t0=$(date +%s.%N)
  sleep "$seconds"
  p1=$(cpu_ns "${program[@]}"); w1=$(cpu_ns "${wine_server[@]}"); h1=$(cpu_ns "${helpers[@]}")
  s1=$(cpu_ns "$server"); t1=$(date +%s.%N)
  awk -v p="$((p1 - p0))" -v w="$((w1 - w0))" -v h="$((h1 - h0))" -v s="$((s1 - s0))" \
    -v t0="$t0" -v t1="$t1" -v mb="$(peak_mb "${program[@]}" "${wine_server[@]}")" \
    -v name="$name" 'BEGIN {
      wall = t1 - t0; f = 100 / 1e9 / wall
      printf "%-28s %8.2f %10.2f %8.2f %8.2f %9.2f %8s\n", name, p * f, w * f, h * f, s * f,
        (p + w + h + s) * f, mb
    }'
}

IFS=, read -r -a cube_counts <<<"$cubes"
mkdir -p "$work/config/quarlo" "$work/run"
chmod 700 "$work/run"
for count in "${cube_counts[@]}"; do
  ini=$(printf '[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=%s\r\nRendered1=1\r\n' "$count")
  printf '%s' "$ini" >"$work/config/quarlo/QuarloSS.INI"
  XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run "$quarlo" /s >"$work/linux.log" 2>&1 &
  linux=$!
  sleep 3
  measure "quarlo /s ($count cubes)" "$linux" / / /
  kill -TERM "$linux" 2>/dev/null || true
  wait "$linux" 2>/dev/null || true

  # Wine's processes started afresh on this display; the first start settles before measuring.
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  printf '%s' "$ini" >"$settings"
  "$loader" "$saver" /s >"$work/wine.log" 2>&1 &
  wine=$!
  sleep 10
  saver_pids=() server_pids=() helper_pids=()
  while read -r pid command; do
    case $command in
      *Quarlo.scr*) saver_pids+=("$pid") ;;
      *wineserver*) server_pids+=("$pid") ;;
      *) helper_pids+=("$pid") ;;
    esac
  done < <(prefix_pids)
  if ((${#saver_pids[@]} == 0)); then
    echo "Quarlo.scr /s did not run: $(head -c 200 "$work/wine.log")"
  else
    measure "Quarlo.scr /s, Wine ($count)" "${saver_pids[@]}" / "${server_pids[@]}" / \
      "${helper_pids[@]}" /
  fi
  kill -TERM "$wine" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  wait "$wine" 2>/dev/null || true
done
printf 'load average %s at the end\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
