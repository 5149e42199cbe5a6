#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Quiet and quick when everything is present: apt-get update runs only when
# something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ccache ninja-build pkg-config
  qtbase5-dev libqt5webkit5-dev
  libwxgtk3.2-dev
  libboost-regex-dev libboost-filesystem-dev libboost-system-dev
  libjsoncpp-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev libssl-dev libssh2-1-dev
  zlib1g-dev libminizip-dev libjpeg-dev libpng-dev librsvg2-dev
  libgtest-dev libbenchmark-dev libxdamage-dev
  xvfb xauth openssl python3 ca-certificates xdg-utils
  libjs-jquery fonts-dejavu-core
)
if [ "${1:-}" = "--tests" ]; then
  PACKAGES+=(
    proftpd-core proftpd-mod-crypto python3-pyftpdlib
    openssh-server openssh-client lighttpd
    chromium eslint
    zip unzip libarchive-tools
    qt5-image-formats-plugins
    desktop-file-utils shared-mime-info
    locales
    openbox x11-utils xdotool
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm is needed for the pinned editor framework files; a machine may carry
# its own Node.js, whose npm conflicts with Debian's, so test the command.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != "0" ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
