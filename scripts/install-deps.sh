#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
# Only what is missing is installed; a machine that has everything is left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache
  libwxgtk3.2-dev libgtk-3-dev libssl-dev libjsoncpp-dev libcurl4-openssl-dev zlib1g-dev
  libsystemd-dev libxdamage-dev
  googletest libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils xdotool imagemagick
  openssl curl zip unzip
  tinyproxy-bin
  lintian
  python3 python3-cryptography python3-pil
  fonts-dejavu-core
  dbus-daemon at-spi2-core python3-pyatspi
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
