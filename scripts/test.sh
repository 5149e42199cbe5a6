#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
bash scripts/build.sh
cd "${LOOMSTEAD_BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96
ctest --output-on-failure -j"$(nproc)" --timeout 600 </dev/null
