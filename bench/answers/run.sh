#!/bin/sh
# How the real program answers while a large project opens, on a virtual
# screen: the longest time it took to answer the window manager's ping
# (_NET_WM_PING, every 100 ms) during the open of the many-BMP file, and the
# seconds from a close sent 5 s after the window showed (WM_DELETE_WINDOW,
# as Alt+F4 sends it) until the process had ended.
#   bench/answers/run.sh [build folder] [busy loops] [pictures | web]
# Busy loops (default 0) run beside it and are stopped at the end; the
# pictures (default 150) are zero-filled 2000 x 2000 BMPs. "web": the
# received project of about 160 MB instead (make-web-project.cpp: 12 kept
# 8000 x 6000 JPEGs, 33 pictures of a web server, a 404, a slow server and
# a dead port; the servers are the tests' HTTP stand-in on 127.0.0.1).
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
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
if [ "$count" = web ]; then
  standin="$here/../../tests/servers/http_standin.py"
  port=$(free_port)
  slow=$(free_port)
  dead=$(free_port)
  mkdir -p "$tmp/served"
  python3 "$standin" --port "$port" --root "$tmp/served" --log "$tmp/served.log" >/dev/null 2>&1 &
  pids="$pids $!"
  python3 "$standin" --port "$slow" --root "$tmp/served" --log "$tmp/slow.log" >/dev/null 2>&1 &
  pids="$pids $!"
  c++ -O2 -fPIC -std=c++17 -o "$tmp/make-web-project" "$here/make-web-project.cpp" $(pkg-config --cflags --libs Qt5Gui)
  "$tmp/make-web-project" "$tmp/many.wvxp" "$tmp/served" "http://127.0.0.1:$port" \
    "http://127.0.0.1:$slow/slow?p=1" "http://127.0.0.1:$dead/dead.jpg"
else
  python3 "$here/make-bmp-project.py" "$tmp/many.wvxp" "$count"
fi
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
