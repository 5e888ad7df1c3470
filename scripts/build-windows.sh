#!/usr/bin/env bash
# Builds the Windows program with mingw-w64: zentrivo-launcher.exe and Logger.dll side by
# side in build-windows-<arch>/ (or $ZENTRIVO_WINDOWS_BUILD_DIR). It installs what is
# missing and builds the static libraries first when they are not in the cache
# (scripts/windows-deps.sh; seconds when they are).
#
#   scripts/build-windows.sh [--arch x86_64|i686] [--tests] [cmake args...]
#
# --tests also builds the Windows test programs (x86_64 only: 32-bit programs cannot run on
# these machines); run them with `cd build-windows-x86_64 && xvfb-run -a ctest`.
# The cmake arguments go to the configure step after the script's own, so they win
# (e.g. -DZENTRIVO_BUILD_DEMO=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=x86_64
tests=OFF
cmake_args=()

usage() {
  echo "usage: $0 [--arch x86_64|i686] [--tests] [cmake args...]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case $1 in
    --arch) [ $# -ge 2 ] || usage; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    --tests) tests=ON; shift ;;
    -h|--help) usage ;;
    *) cmake_args+=("$1"); shift ;;
  esac
done
case $arch in
  x86_64|i686) ;;
  *) usage ;;
esac
if [ "$tests" = ON ] && [ "$arch" != x86_64 ]; then
  echo "the Windows tests are built for x86_64 only: 32-bit programs cannot run here" >&2
  exit 2
fi

# Installs the cross toolchain and Wine when missing, then prints the complete prefix.
prefix=$("$root/scripts/windows-deps.sh" --arch "$arch")
build=${ZENTRIVO_WINDOWS_BUILD_DIR:-$root/build-windows-$arch}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-$arch.cmake" \
  -DZENTRIVO_WINDOWS_DEPS="$prefix" -DBUILD_TESTING=$tests \
  -DZENTRIVO_BUILD_DEMO=OFF -DZENTRIVO_BUILD_BENCH=OFF "${cmake_args[@]}" >/dev/null
if [ "$tests" = ON ]; then
  cmake --build "$build" --parallel "$(nproc)"
else
  cmake --build "$build" --parallel "$(nproc)" --target zentrivo-launcher Logger
fi
file "$build/zentrivo-launcher.exe" "$build/Logger.dll"
