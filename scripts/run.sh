#!/usr/bin/env bash
# Installs what is missing, builds, and starts the launcher.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
ZENTRIVO_BUILD_DIR=$build "$root/scripts/build.sh"
if [ -n "${DISPLAY:-}" ]; then
  exec "$build/zentrivo-launcher" "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/zentrivo-launcher" "$@"
fi
