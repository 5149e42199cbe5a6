#!/bin/sh
# How the real program answers while a large project opens, on a virtual
# screen: the longest time it took to answer the window manager's ping
# (_NET_WM_PING, every 100 ms) during the open of the many-BMP file, and the
# seconds from a close sent 5 s after the window showed (WM_DELETE_WINDOW,
# as Alt+F4 sends it) until the process had ended.
#   bench/answers/run.sh [build folder] [busy loops] [pictures]
# Busy loops (default 0) run beside it and are stopped at the end; the
# pictures (default 150) are zero-filled 2000 x 2000 BMPs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
loops=${2:-0}
count=${3:-150}
tmp=$(mktemp -d)
pids=""
stop() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap stop EXIT INT TERM
python3 "$here/make-bmp-project.py" "$tmp/many.wvxp" "$count"
cc -O2 -o "$tmp/pinger" "$here/pinger.c" -lX11
i=0
while [ "$i" -lt "$loops" ]; do
  sh -c 'while :; do :; done' &
  pids="$pids $!"
  i=$((i + 1))
done
echo "file: $(stat -c %s "$tmp/many.wvxp") bytes, $count pictures; $(uptime)"
export tmp build
# One run that pings until the open has long ended, one that closes.
for close in 0 5000; do
  rm -rf "$tmp/home" && mkdir -p "$tmp/home/run" && chmod 700 "$tmp/home/run"
  QT_FONT_DPI=96 HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_CACHE_HOME="$tmp/home/cache" \
    XDG_DATA_HOME="$tmp/home/data" XDG_RUNTIME_DIR="$tmp/home/run" CLOSE="$close" \
    xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
      "$build/bin/loomstead" "$tmp/many.wvxp" >"$tmp/program.log" 2>&1 &
      pid=$!
      wid=$(xdotool search --sync --onlyvisible --pid "$pid" --name "Loomstead" | head -1)
      if [ "$CLOSE" = 0 ]; then echo "pings during the open (90 s):"; else echo "close 5 s after the window showed:"; fi
      "$tmp/pinger" "$wid" "$pid" "$CLOSE" 90000
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true'
done
uptime
