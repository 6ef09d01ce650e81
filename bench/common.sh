# What the cost and timing scripts share, sourced by them: a private Xvfb and per-process CPU time.

# CPU time of the processes' threads together, in nanoseconds (finer than /proc/PID/stat's ticks).
cpu_ns() {
  local pid
  for pid in "$@"; do cat /proc/"$pid"/task/*/schedstat 2>/dev/null || true; done |
    awk '{ s += $1 } END { printf "%.0f", s }'
}

# start_xvfb LOG SCREEN [Xvfb options...]: an Xvfb on the first free display from :70, logging to
# LOG; sets $server to its process and exports DISPLAY once it answers.
start_xvfb() {
  local log=$1 size=$2
  shift 2
  local display= n
  for n in $(seq 70 130); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=:$n; break; fi
  done
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp "$@" >"$log" 2>&1 &
  server=$!
  export DISPLAY=$display
  for _ in $(seq 100); do
    if xdpyinfo >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  xdpyinfo >/dev/null
}
