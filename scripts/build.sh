#!/usr/bin/env bash
# Configures and builds the project into ./build (or $ZENTRIVO_BUILD_DIR).
# Extra arguments are passed to CMake's configure step (e.g. -DZENTRIVO_POLICY_URL=...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
