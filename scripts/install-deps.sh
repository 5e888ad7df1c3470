#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
# Only what is missing is installed; a machine that has everything is left alone.
#   scripts/install-deps.sh            the Linux build, tests and demo
#   scripts/install-deps.sh --windows  the same plus the mingw-w64 cross toolchain, Wine and
#                                      a deb-src entry for `apt-get source` (about 1.2 GB more)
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

# The -posix compilers carry std::thread; libz-mingw-w64-dev is the static zlib of both
# triplets; the other libraries are built from Debian's sources by scripts/windows-deps.sh.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools libz-mingw-w64-dev
  googletest dpkg-dev patch make
  wine64 xvfb xauth xdotool
)

# The sources list that `apt-get source` reads: the machine's own archives, as deb-src.
DEB_SRC_LIST=/etc/apt/sources.list.d/zentrivo-deb-src.sources

windows=0
for arg in "$@"; do
  case $arg in
    --windows) windows=1 ;;
    *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
  esac
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# Writes the deb-src twin of debian.sources (same archives, same keys) when none is there.
# Prints "added" when it wrote one, so the caller knows to update the lists.
ensure_deb_src() {
  local own=/etc/apt/sources.list.d/debian.sources
  if grep -qsE '^\s*(Types:.*\bdeb-src\b|deb-src\s)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
    return 0
  fi
  if [ ! -f "$own" ]; then
    echo "no $own to copy a deb-src entry from; add one by hand" >&2
    return 1
  fi
  sed -E 's/^Types:.*/Types: deb-src/' "$own" | $SUDO tee "$DEB_SRC_LIST" >/dev/null
  echo added
}

wanted=("${PACKAGES[@]}")
[ "$windows" -eq 1 ] && wanted+=("${WINDOWS_PACKAGES[@]}")

# One dpkg-query for all: a second run of the Windows scripts should take seconds.
declare -A installed=()
while read -r p; do
  installed[$p]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null |
  awk '$1 == "ii" { print $2 }')
missing=()
for p in "${wanted[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

sources_added=""
[ "$windows" -eq 1 ] && sources_added=$(ensure_deb_src)
[ ${#missing[@]} -eq 0 ] && [ -z "$sources_added" ] && exit 0

$SUDO apt-get update -qq
[ ${#missing[@]} -eq 0 ] && exit 0
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
