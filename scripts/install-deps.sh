#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the window tests need.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkgconf dpkg-dev patch xz-utils ca-certificates
  libfreetype-dev libfontconfig-dev libx11-dev libxext-dev libxrender-dev
  libxcursor-dev libxinerama-dev libxrandr-dev libasound2-dev
  libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool imagemagick x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "==> installing Debian packages: ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "==> Debian packages already installed"
fi
