#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests inside one Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
ZENTRIVO_BUILD_DIR=$build "$root/scripts/build.sh" -DZENTRIVO_WERROR=ON "$@"
cd "$build"
rm -rf test-sandbox
# GUI tests take a resource lock on the one X pointer; the others run in parallel.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --parallel "$(nproc)" --timeout 600
