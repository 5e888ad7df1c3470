#!/usr/bin/env bash
# Installs what is missing, builds the launcher, and runs the demo: the launcher against
# the project's own policy and archive servers on loopback, with every location in a demo
# folder (tools/demo/run_demo.sh). With a display the launcher appears there; without one
# the demo walks through the steps itself inside Xvfb and saves a screenshot of each.
#
#   scripts/run.sh            the Linux build
#   scripts/run.sh --windows  the Windows program under Wine (tools/demo/run_demo_windows.sh),
#                             built by scripts/build-windows.sh into build-windows-x86_64/
#                             (or $ZENTRIVO_WINDOWS_BUILD_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--windows" ]; then
  export ZENTRIVO_WINDOWS_BUILD_DIR=${ZENTRIVO_WINDOWS_BUILD_DIR:-$root/build-windows-x86_64}
  "$root/scripts/build-windows.sh" -DZENTRIVO_BUILD_DEMO=ON >/dev/null
  cmake --build "$ZENTRIVO_WINDOWS_BUILD_DIR" --parallel "$(nproc)" --target demo_launcher >/dev/null
  demo=$root/tools/demo/run_demo_windows.sh
else
  build=${ZENTRIVO_BUILD_DIR:-$root/build}
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target zentrivo-launcher demo_launcher
  export ZENTRIVO_BUILD_DIR=$build
  demo=$root/tools/demo/run_demo.sh
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$demo"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$demo" --walkthrough
fi
