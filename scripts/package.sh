#!/usr/bin/env bash
# Builds the Debian package: a build of the product alone in ./build-package (or
# $ZENTRIVO_PACKAGE_BUILD_DIR) with Debian's hardening flags, then cpack -G DEB and
# lintian. Prints the path of the .deb on the last line.
# Arguments go to CMake's configure step, e.g. the CA files the launcher is to trust:
#   scripts/package.sh -DZENTRIVO_CA_FILES="/path/a.crt;/path/b.crt"
# Fails when the build, cpack or lintian fails, or lintian reports an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_PACKAGE_BUILD_DIR:-$root/build-package}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DBUILD_TESTING=OFF -DZENTRIVO_BUILD_DEMO=OFF -DZENTRIVO_BUILD_BENCH=OFF \
  -DZENTRIVO_PACKAGE=ON -DZENTRIVO_INSTALL_DIR=opt/zentrivo-launcher "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zentrivo-launcher Logger

rm -f "$build"/zentrivo-launcher_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zentrivo-launcher_*.deb)

# lintian exits non-zero on errors (its default --fail-on level).
lintian --info "$deb"
echo "$deb"
