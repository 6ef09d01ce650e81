#!/usr/bin/env bash
# Whole-process cost on one Xvfb: for each program, the CPU it and the X server use over the same
# seconds, its peak resident memory, and the ratio to the floor. Programs, one after another:
#   shm_floor    our bare MIT-SHM program: the cubes' squares moving, no juggle (the floor);
#                once a run with no squares, only the wake-up and a round trip per frame
#   quarlo /s    the saver, with the given cube count (solids) from a private settings file
#   juggler3d    XScreenSaver's juggling hack, when installed (Debian: xscreensaver-gl-extra)
#
#   bench/cost.sh [--build DIR] [--screen WxH] [--cubes N[,N...]] [--seconds S] [--runs R]
#
# Defaults: build, 1920x1080, 6 cubes, 60 seconds, 1 run. With more runs the programs take turns,
# so that whatever else the machine does falls on each alike; every run is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
screen=1920x1080
cubes=6
seconds=60
runs=1
while (($#)); do
  case $1 in
    --build) build=$2 ;;
    --screen) screen=$2 ;;
    --cubes) cubes=$2 ;;
    --seconds) seconds=$2 ;;
    --runs) runs=$2 ;;
    *) echo "usage: $0 [--build DIR] [--screen WxH] [--cubes N[,N...]] [--seconds S] [--runs R]" >&2
       exit 2 ;;
  esac
  shift 2
done

quarlo=$build/bin/quarlo
render=$build/bin/quarlo-render
floor=$build/bench/shm_floor
juggler=/usr/libexec/xscreensaver/juggler3d
for program in "$quarlo" "$render" "$floor"; do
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

display=
for n in $(seq 70 130); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
export DISPLAY=$display
for _ in $(seq 100); do
  if xdpyinfo >/dev/null 2>&1; then break; fi
  sleep 0.1
done
xdpyinfo >/dev/null

# CPU time of a process's threads, in nanoseconds (finer than /proc/PID/stat's clock ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }

printf 'Xvfb %s, %s s a program; CPU in %% of one core; load average %s at the start\n' \
  "$screen" "$seconds" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-24s %8s %8s %9s %9s %8s\n' program program server together "peak MB" "/ floor"

floor_total=
first_floor=
alone=  # set while measuring a row that neither is nor takes a floor
# measure NAME COMMAND...: runs the command, waits for it to settle, measures, ends it.
measure() {
  local name=$1
  shift
  "$@" >"$work/program.log" 2>&1 &
  local pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    printf '%-24s did not run: %s\n' "$name" "$(head -c 200 "$work/program.log")"
    return
  fi
  local p0 s0 t0 p1 s1 t1 peak
  p0=$(cpu_ns "$pid"); s0=$(cpu_ns "$server"); t0=$(date +%s.%N)
  sleep "$seconds"
  p1=$(cpu_ns "$pid"); s1=$(cpu_ns "$server"); t1=$(date +%s.%N)
  peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local row
  row=$(awk -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v t0="$t0" -v t1="$t1" \
    -v kb="$peak" -v floor="$floor_total" -v name="$name" -v alone="$alone" 'BEGIN {
      wall = t1 - t0; pp = 100 * p / 1e9 / wall; sp = 100 * s / 1e9 / wall; all = pp + sp
      ratio = alone ? "-" : floor > 0 ? sprintf("%.2f", all / floor) : "1.00"
      printf "%-24s %8.2f %8.2f %9.2f %9.1f %8s|%.4f\n", name, pp, sp, all, kb / 1024, ratio, all
    }')
  printf '%s\n' "${row%|*}"
  printf '%s\t%s\n' "$name" "${row#*|}" >>"$work/totals"
  if [[ -z $floor_total && -z $alone ]]; then floor_total=${row#*|}; fi
}

IFS=, read -r -a cube_counts <<<"$cubes"
mkdir -p "$work/config/quarlo" "$work/run"
chmod 700 "$work/run"
for ((run = 1; run <= runs; run++)); do
  ((runs > 1)) && echo "run $run"
  # What no drawing can save: waking every 35 ms and one request and reply per frame.
  alone=1
  measure "shm_floor (no squares)" "$floor" --squares 0 --fence 1
  alone=
  for count in "${cube_counts[@]}"; do
    # The floor moves the squares the saver repaints: one per cube, the erase square's size.
    radius=$("$render" --screen "$screen" --cubes "$count" --scene |
      sed -n 's/.*"CubeRadius": \([0-9.]*\).*/\1/p')
    side=$(awk -v r="$radius" 'BEGIN { printf "%d", 2 * r + 0.5 }')
    floor_total=
    measure "shm_floor ($count squares)" "$floor" --squares "$count" --side "$side"
    first_floor=${first_floor:-$floor_total}
    printf '[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=%s\r\nRendered1=1\r\n' "$count" \
      >"$work/config/quarlo/QuarloSS.INI"
    XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run \
      measure "quarlo /s ($count cubes)" "$quarlo" /s
  done
  if [[ -x $juggler ]]; then
    floor_total=$first_floor  # against the first count's floor
    measure "juggler3d" "$juggler" -root
  else
    echo "juggler3d: not installed (Debian package xscreensaver-gl-extra)"
  fi
done
if ((runs > 1)); then
  echo "median of the runs, program + server:"
  sort -t$'\t' -k1,1 -k2,2g "$work/totals" | awk -F'\t' '
    { n[$1]++; v[$1, n[$1]] = $2; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
    END {
      for (i = 1; i <= k; i++) {
        m = n[order[i]]
        mid = m % 2 ? v[order[i], (m + 1) / 2] : (v[order[i], m / 2] + v[order[i], m / 2 + 1]) / 2
        printf "%-24s %9.2f\n", order[i], mid
      }
    }'
fi
printf 'load average %s at the end\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
