#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Only missing packages are installed, so a prepared machine pays nothing.
set -euo pipefail
packages=(
  cmake g++ clang ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libqt6sql6-sqlite libsqlite3-dev libgsf-1-dev libzip-dev libxlsxwriter-dev zlib1g-dev libsodium-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev time
  fonts-wqy-microhei xvfb xauth imagemagick poppler-utils
  python3-xlrd python3-xlwt python3-openpyxl python3-odf
  libclang-rt-14-dev
  qt6-translations-l10n dpkg-dev
  clang-format
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
