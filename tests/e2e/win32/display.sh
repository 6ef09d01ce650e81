#!/bin/sh
# The X server that the Wine tests draw on, one for the whole run: "start STATE" starts Xvfb on a
# free display and writes its name and process id beside STATE; "stop STATE" ends it; "run STATE
# PROGRAM ARGS..." runs a program with DISPLAY set to it.
set -eu
command=$1
state=$2
shift 2
case "$command" in
start)
  rm -f "$state.display" "$state.pid"
  # Xvfb writes the number of the display it chose once it takes connections.
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state.display" \
    >/dev/null 2>&1 </dev/null &
  echo $! >"$state.pid"
  tries=0
  until [ -s "$state.display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
      echo "Xvfb did not start" >&2
      exit 1
    fi
    sleep 0.05
  done
  ;;
stop)
  if [ -s "$state.pid" ]; then kill "$(cat "$state.pid")" 2>/dev/null || true; fi
  rm -f "$state.display" "$state.pid"
  ;;
run)
  DISPLAY=:$(cat "$state.display")
  export DISPLAY
  exec "$@"
  ;;
esac
