#!/bin/sh
# Makes the Wine prefix that the tests share, once (the first start takes about 13 s).
# Usage: make_prefix.sh LOADER, with WINEPREFIX and WINESERVER set.
set -eu
loader=$1
if [ -f "$WINEPREFIX/system.reg" ]; then exit 0; fi
# A GUI program hangs without a display: everything under timeout.
timeout 300 "$loader" wineboot --init
timeout 120 "$WINESERVER" --wait
test -f "$WINEPREFIX/system.reg"
