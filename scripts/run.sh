#!/usr/bin/env bash
# Installs what is missing, builds the launcher, and runs the demo: the launcher against
# the project's own policy and archive servers on loopback, with every location in a demo
# folder (tools/demo/run_demo.sh). With a display the launcher appears there; without one
# the demo walks through the steps itself inside Xvfb and saves a screenshot of each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zentrivo-launcher demo_launcher
export ZENTRIVO_BUILD_DIR=$build
if [ -n "${DISPLAY:-}" ]; then
  exec "$root/tools/demo/run_demo.sh"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$root/tools/demo/run_demo.sh" --walkthrough
fi
