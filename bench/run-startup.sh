#!/bin/sh
# The cold-start rows of README.md in one command: StartupBench on a virtual
# screen of 1920x1080 at 24 bits (xvfb-run's own default, 640x480x8, shrinks
# the program's window), 96 DPI, with the load average before and after in
# its counters.
#   bench/run-startup.sh [build folder] [busy loops] [benchmark filter]
# Busy loops (default 0) run beside it and are stopped at the end: 6 gives
# the "load 6" row. The filter defaults to the pair with the editor anchor;
# 'BM_FirstOpen/' gives the first openings of the library dialogs and menus.
set -eu
build=${1:-build}
loops=${2:-0}
filter=${3:-BM_ColdStart/}
pids=""
stop() { for p in $pids; do kill "$p" 2>/dev/null || true; done; }
trap stop EXIT INT TERM
i=0
while [ "$i" -lt "$loops" ]; do
  sh -c 'while :; do :; done' &
  pids="$pids $!"
  i=$((i + 1))
done
uptime
QT_FONT_DPI=96 xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/StartupBench" --benchmark_filter="$filter"
uptime
