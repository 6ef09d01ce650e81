#!/usr/bin/env bash
# Whole-process cost on one Xvfb: for each program, the CPU it and the X server use over the same
# seconds, its peak resident memory, and the ratio to the floor. Programs, one after another:
#   shm_floor    our bare MIT-SHM program: the cubes' squares moving, no juggle (the floor);
#                once a run with no squares, only the wake-up and a round trip per frame
#   quarlo /s    the saver, with the given cube count (solids) from a private settings file
#   juggler3d    XScreenSaver's juggling hack, when installed (Debian: xscreensaver-gl-extra)
# With --locked, a password in force instead of the juggling hack: after the unlocked saver,
#   quarlo /s    locked, the build given by --old (a single process that holds the grabs itself)
#   quarlo /s    locked, this build: the guard and its juggling child together, then each alone
#
#   bench/cost.sh [--build DIR] [--screen WxH] [--cubes N[,N...]] [--seconds S] [--runs R]
#                 [--locked] [--old DIR]
#
# Defaults: build, 1920x1080, 6 cubes, 60 seconds, 1 run. With more runs the programs take turns,
# so that whatever else the machine does falls on each alike; every run is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

build=build
screen=1920x1080
cubes=6
seconds=60
runs=1
locked=
old=
while (($#)); do
  case $1 in
    --locked) locked=1; shift; continue ;;
    --old) old=$2 ;;
    --build) build=$2 ;;
    --screen) screen=$2 ;;
    --cubes) cubes=$2 ;;
    --seconds) seconds=$2 ;;
    --runs) runs=$2 ;;
    *) echo "usage: $0 [--build DIR] [--screen WxH] [--cubes N[,N...]] [--seconds S] [--runs R]" \
         "[--locked] [--old DIR]" >&2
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
if [[ -n $old && ! -x $old/bin/quarlo ]]; then
  echo "$old/bin/quarlo is missing: build the older commit there first" >&2
  exit 1
fi

work=$(mktemp -d)
server=
cleanup() {
  if [[ -n $server ]]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work/xvfb.log" "$screen"


printf 'Xvfb %s, %s s a program; CPU in %% of one core; load average %s at the start\n' \
  "$screen" "$seconds" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-26s %8s %8s %9s %9s %8s\n' program program server together "peak MB" "/ floor"

floor_total=
first_floor=
alone=  # set while measuring a row that neither is nor takes a floor
family= # set while measuring a locked run of this build: the guard and its juggling child
# The first child of a process, if any.
child_of() { awk '{ print $1 }' "/proc/$1/task/$1/children" 2>/dev/null; }
peak_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
# measure NAME COMMAND...: runs the command, waits for it to settle, measures, ends it.
measure() {
  local name=$1
  shift
  "$@" >"$work/program.log" 2>&1 &
  local pid=$!
  sleep 3
  local child=
  if [[ -n $family ]]; then child=$(child_of "$pid"); fi
  if ! kill -0 "$pid" 2>/dev/null || [[ -n $family && -z $child ]]; then
    printf '%-26s did not run: %s\n' "$name" "$(head -c 200 "$work/program.log")"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return
  fi
  local p0 c0=0 s0 t0 p1 c1=0 s1 t1 peak child_peak=0
  p0=$(cpu_ns "$pid"); s0=$(cpu_ns "$server"); t0=$(date +%s.%N)
  if [[ -n $child ]]; then c0=$(cpu_ns "$child"); fi
  sleep "$seconds"
  p1=$(cpu_ns "$pid"); s1=$(cpu_ns "$server"); t1=$(date +%s.%N)
  if [[ -n $child ]]; then
    c1=$(cpu_ns "$child")
    child_peak=$(peak_kb "$child")
    if [[ $(child_of "$pid") != "$child" ]]; then
      printf '%-26s the child ended while measured: %s\n' "$name" "$(tail -c 200 "$work/program.log")"
    fi
  fi
  peak=$(peak_kb "$pid")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local row
  row=$(awk -v p="$((p1 - p0))" -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v t0="$t0" -v t1="$t1" \
    -v kb="$peak" -v ckb="$child_peak" -v floor="$floor_total" -v name="$name" -v alone="$alone" \
    -v family="$family" 'BEGIN {
      wall = t1 - t0; gp = 100 * p / 1e9 / wall; cp = 100 * c / 1e9 / wall
      pp = gp + cp; sp = 100 * s / 1e9 / wall; all = pp + sp
      ratio = alone ? "-" : floor > 0 ? sprintf("%.2f", all / floor) : "1.00"
      printf "%-26s %8.2f %8.2f %9.2f %9.1f %8s", name, pp, sp, all, (kb + ckb) / 1024, ratio
      if (family) {
        printf "\n%-26s %8.2f %8s %9s %9.1f", "  guard alone", gp, "-", "-", kb / 1024
        printf "\n%-26s %8.2f %8s %9s %9.1f", "  child alone", cp, "-", "-", ckb / 1024
      }
      printf "|%.4f|%.4f\n", all, gp
    }')
  local figures=${row#*|}
  printf '%s\n' "${row%%|*}"
  printf '%s\t%s\n' "$name" "${figures%|*}" >>"$work/totals"
  if [[ -n $family ]]; then
    printf '%s\t%s\n' "${name/guard+child/  guard alone}" "${figures#*|}" >>"$work/totals"
  fi
  if [[ -z $floor_total && -z $alone ]]; then floor_total=${figures%|*}; fi
}

IFS=, read -r -a cube_counts <<<"$cubes"
mkdir -p "$work/config/quarlo" "$work/locked/quarlo" "$work/run"
chmod 700 "$work/run"
# The password flag: 0 for the unlocked runs, 1 for the locked ones (no password is typed).
password_flag() {
  printf 'REGEDIT4\r\n\r\n[Control Panel\\Desktop]\r\n"ScreenSaveUsePassword"=dword:%08d\r\n' "$1"
}
password_flag 0 >"$work/config/quarlo/user.reg"
password_flag 1 >"$work/locked/quarlo/user.reg"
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
    cp "$work/config/quarlo/QuarloSS.INI" "$work/locked/quarlo/QuarloSS.INI"
    XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run \
      measure "quarlo /s ($count cubes)" "$quarlo" /s
    if [[ -n $locked ]]; then
      if [[ -n $old ]]; then
        XDG_CONFIG_HOME=$work/locked XDG_RUNTIME_DIR=$work/run \
          measure "old lock ($count cubes)" "$old/bin/quarlo" /s
      fi
      family=1
      XDG_CONFIG_HOME=$work/locked XDG_RUNTIME_DIR=$work/run \
        measure "guard+child ($count cubes)" "$quarlo" /s
      family=
    fi
  done
  if [[ -n $locked ]]; then
    :  # the juggling hack has no lock to compare with
  elif [[ -x $juggler ]]; then
    floor_total=$first_floor  # against the first count's floor
    measure "juggler3d" "$juggler" -root
  else
    echo "juggler3d: not installed (Debian package xscreensaver-gl-extra)"
  fi
done
# The median of each row's program + server over the runs (for the guard alone: its own CPU).
sort -t$'\t' -k1,1 -k2,2g "$work/totals" | awk -F'\t' '
  { n[$1]++; v[$1, n[$1]] = $2; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
  END {
    for (i = 1; i <= k; i++) {
      m = n[order[i]]
      mid = m % 2 ? v[order[i], (m + 1) / 2] : (v[order[i], m / 2] + v[order[i], m / 2 + 1]) / 2
      printf "%s\t%.4f\n", order[i], mid
    }
  }' >"$work/medians"
median() { awk -F'\t' -v name="$1" '$1 == name { print $2 }' "$work/medians"; }
if ((runs > 1)); then
  echo "median of the runs, program + server${locked:+ (guard alone: its own CPU)}:"
  awk -F'\t' '{ printf "%-26s %9.2f\n", $1, $2 }' "$work/medians"
fi
if [[ -n $locked ]]; then
  for count in "${cube_counts[@]}"; do
    awk -v count="$count" -v new="$(median "guard+child ($count cubes)")" \
      -v open="$(median "quarlo /s ($count cubes)")" -v old="$(median "old lock ($count cubes)")" \
      -v guard="$(median "  guard alone ($count cubes)")" 'BEGIN {
        if (new == "") exit
        printf "%s cubes: guard+child / unlocked %.2f", count, (open > 0 ? new / open : 0)
        if (old > 0) printf ", / old lock %.2f (%s)", new / old, new <= 1.1 * old ? "within 1.1" : "OVER 1.1"
        printf "; guard alone %.2f%% of a core, %.0f%% of the whole\n", guard, 100 * guard / new
      }'
  done
fi
printf 'load average %s at the end\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
