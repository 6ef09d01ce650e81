#!/usr/bin/env bash
# Whole-process cost of quarlo /s on Wayland beside X11, in one run: for each row the CPU the
# program and its display server (compositor or X server) use over the same seconds.
#   quarlo /s X11            under Xvfb
#   quarlo /s show           headless sway 1.7 (layer-shell overlays)
#   quarlo /s lock           headless sway 1.10 (ext-session-lock-v1, a password in force)
#   swaylock                 headless sway 1.10: the peer locker, which draws nothing moving
#
#   bench/wayland-cost.sh [--build DIR] [--cubes N[,N...]] [--seconds S]
#
# Defaults: build, 6,1000 cubes, 20 seconds. Outputs are 1024x768 at scale 1 (the same pixels as
# the Xvfb screen). Needs scripts/setup.sh's packages, its quarlo-test user and Debian 13 tree.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

build=build
cubes=6,1000
seconds=20
while (($#)); do
  case $1 in
    --build) build=$2 ;;
    --cubes) cubes=$2 ;;
    --seconds) seconds=$2 ;;
    *) echo "usage: $0 [--build DIR] [--cubes N[,N...]] [--seconds S]" >&2; exit 2 ;;
  esac
  shift 2
done

quarlo=$(realpath "$build/bin/quarlo")
tree=/var/cache/quarlo-sway-trixie
libs=$tree/usr/lib/x86_64-linux-gnu
work=$(mktemp -d)
chmod 755 "$work"
server=
cleanup() {
  if [[ -n $server ]]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# measure NAME COMMAND...: runs the command beside $server, waits for it to settle, measures.
measure() {
  local name=$1
  shift
  "$@" >"$work/program.log" 2>&1 &
  local pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    printf '%-28s did not run: %s\n' "$name" "$(head -c 200 "$work/program.log")"
    return
  fi
  local p0 s0 t0 p1 s1 t1
  p0=$(cpu_ns "$pid"); s0=$(cpu_ns "$server"); t0=$(date +%s.%N)
  sleep "$seconds"
  p1=$(cpu_ns "$pid"); s1=$(cpu_ns "$server"); t1=$(date +%s.%N)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v t0="$t0" -v t1="$t1" -v name="$name" 'BEGIN {
    wall = t1 - t0; pp = 100 * p / 1e9 / wall; sp = 100 * s / 1e9 / wall
    printf "%-28s %8.2f %8.2f %9.2f\n", name, pp, sp, pp + sp }'
}

stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
}

# start_sway 1.7|1.10: a headless sway with one 1024x768 output, run as the test user.
start_sway() {
  rm -rf "$work/runtime"
  mkdir -p "$work/runtime"
  chmod 700 "$work/runtime"
  chown quarlo-test "$work/runtime"
  echo "output HEADLESS-1 mode 1024x768 position 0 0" >"$work/sway.conf"
  local sway=(sway)
  if [[ $1 == 1.10 ]]; then sway=("$libs/ld-linux-x86-64.so.2" --library-path "$libs" "$tree/usr/bin/sway"); fi
  setpriv --reuid=quarlo-test --regid="$(id -g quarlo-test)" --init-groups \
    env -i XDG_RUNTIME_DIR="$work/runtime" HOME="$work" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 "${sway[@]}" -c "$work/sway.conf" \
    >"$work/sway.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do
    if [[ -S $work/runtime/wayland-1 ]]; then break; fi
    sleep 0.1
  done
  sleep 0.5
}

settings() {  # settings COUNT PASSWORD(0|1)
  mkdir -p "$work/config/quarlo"
  printf '[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=%s\r\nRendered1=1\r\n' "$1" \
    >"$work/config/quarlo/QuarloSS.INI"
  printf 'REGEDIT4\r\n\r\n[Control Panel\\Desktop]\r\n"ScreenSaveUsePassword"=dword:%08d\r\n' "$2" \
    >"$work/config/quarlo/user.reg"
}

printf 'CPU in %% of one core over %s s; 1024x768; load average %s at the start\n' "$seconds" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %8s %8s %9s\n' program program server together
IFS=, read -r -a counts <<<"$cubes"

display=
for n in $(seq 70 130); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
sleep 1
mkdir -p "$work/xrun"
chmod 700 "$work/xrun"
for count in "${counts[@]}"; do
  settings "$count" 0
  DISPLAY=$display XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/xrun \
    measure "quarlo /s X11 ($count)" env -u WAYLAND_DISPLAY "$quarlo" /s
done
stop_server

for count in "${counts[@]}"; do
  start_sway 1.7
  settings "$count" 0
  XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=wayland-1 \
    measure "quarlo /s show ($count)" "$quarlo" /s
  stop_server
done
for count in "${counts[@]}"; do
  start_sway 1.10
  settings "$count" 1
  XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=wayland-1 \
    measure "quarlo /s lock ($count)" "$quarlo" /s
  stop_server
done
start_sway 1.10
XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=wayland-1 HOME=$work measure "swaylock" swaylock
stop_server
printf 'load average %s at the end\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
