#!/usr/bin/env bash
# Runs a program on a private X screen of the given size and density (Xvfb,
# no window manager, so the available area is the whole screen):
#   on-screen.sh 1600x1000 192 program [arguments...]
# Xvfb picks a free display itself (-displayfd), so parallel runs never meet.
set -euo pipefail
size=$1
dpi=$2
shift 2
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi "$dpi" -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 600); do  # up to a minute on a busy machine
  [ -s "$ready" ] && break
  kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$ready" ] || { echo "Xvfb gave no display" >&2; exit 1; }
DISPLAY=":$(head -n1 "$ready")" QT_QPA_PLATFORM=xcb QT_FONT_DPI="$dpi" "$@"
