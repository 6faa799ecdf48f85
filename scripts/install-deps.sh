#!/usr/bin/env bash
# Installs every Debian package the project needs. Quick when all is there.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config git
  qt6-base-dev libgl-dev qt6-multimedia-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg-dev libsodium-dev
  fonts-wqy-microhei fonts-dejavu-core
  poppler-utils
  clang libclang-rt-dev
  xvfb openbox libxdo-dev libxtst-dev x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
