#!/usr/bin/env bash
# The launcher against the project's own servers on loopback, with every location in one
# demo folder ($ZENTRIVO_DEMO_DIR, default build/demo-run; nothing outside it is written,
# no root needed):
#   - the reference policy server (TLS 1.2, sealed JSON) with a demo CA whose certificate
#     lies beside the copy of the launcher, on the port the demo launcher is built with;
#   - the HTTP test server with two demo installer archives (1.0.0 and 1.1.0), each a
#     shell-script installer ("Setup.exe") that installs the demo tool, a small window
#     that says which version runs, into the demo's Program Files folder.
# Run 1 offers Download (not installed); run 2 Start; then the server announces 1.1.0 and
# run 3 offers Update; run 4 starts the updated tool.
#
# With a display the launcher appears there and you click. Without one, scripts/run.sh
# calls this script with --walkthrough inside Xvfb: it clicks the buttons itself
# (xdotool), saves a screenshot of each step and prints where they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
demo=${ZENTRIVO_DEMO_DIR:-$build/demo-run}
walkthrough=false
[ "${1:-}" = "--walkthrough" ] && walkthrough=true
python=/usr/bin/python3
# shellcheck source=tools/demo/demo_steps.sh
source "$root/tools/demo/demo_steps.sh"

port=$(sed -n 's/^ZENTRIVO_DEMO_POLICY_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -x "$build/demo/zentrivo-launcher" ] || { echo "build the project first (scripts/build.sh)" >&2; exit 1; }

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# --- the demo folder -------------------------------------------------------------------
rm -rf "$demo"
mkdir -p "$demo"/{app,www,Downloads,ProgramFilesX86,xdg,config,state,cache,data,screenshots}
mkdir -p "$demo/registry/SOFTWARE/Orvanta Zentrivo"
bash "$root/tools/policy_server/make_test_certs.sh" "$demo/certs" >/dev/null
cp "$build/demo/zentrivo-launcher" "$build/libLogger.so" "$demo/certs/ca.crt" "$demo/app/"

make_archives "$root/tools/demo/Setup.sh"

export ZENTRIVO_DEMO_DIR=$demo
export ZENTRIVO_LOG_FILE=$demo/launcher.log
export ZENTRIVO_PROGRAM_FILES_X86=$demo/ProgramFilesX86
export ZENTRIVO_REGISTRY_ROOT=$demo/registry
export XDG_DOWNLOAD_DIR=$demo/Downloads
export XDG_CONFIG_DIRS=$demo/xdg XDG_CONFIG_HOME=$demo/config XDG_STATE_HOME=$demo/state
export XDG_CACHE_HOME=$demo/cache XDG_DATA_HOME=$demo/data
# The one-launcher lock of its own: a launcher elsewhere of the same user does not count.
mkdir -m 700 -p "$demo/runtime"
export XDG_RUNTIME_DIR=$demo/runtime

launcher=("$demo/app/zentrivo-launcher")
installed_version() {
  if [ -f "$ZENTRIVO_PROGRAM_FILES_X86/Orvanta/Orvanta Zentrivo/OrvantaZentrivo.exe" ]; then
    tail -n1 "$demo/installer.log" | sed 's/.* installed \([^ ]*\) .*/\1/'
  else
    echo "none"
  fi
}
finish() { echo "demo folder: $demo (log: $demo/launcher.log)"; }

run_demo_steps
