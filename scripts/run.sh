#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BIN="${LOOMSTEAD_BUILD_DIR:-build}/bin/loomstead"
if [ ! -x "$BIN" ]; then
  echo "Built. The program itself is not part of this build yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$BIN" "$@"
fi
exec "$BIN" "$@"
