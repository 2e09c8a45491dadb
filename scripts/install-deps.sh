#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

packages=(g++ cmake make pkg-config libgtest-dev zlib1g-dev libsqlite3-dev
          qt6-base-dev libqt6sql6-sqlite qt6-image-formats-plugins libgl-dev libjpeg-dev
          libxcb1-dev xvfb xdotool imagemagick python3 openbox icewm fluxbox wmctrl x11-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
