#!/usr/bin/env bash
# The Windows program of the demo under Wine: the same four runs as run_demo.sh, against the
# same servers on loopback, with the launcher at its real Windows locations inside a Wine
# prefix of the demo's own ($ZENTRIVO_DEMO_DIR/wineprefix, a copy of the cached one, so that
# one stays clean):
#   - Program Files (x86), Downloads, HKLM and the log (%LOCALAPPDATA%) are the prefix's;
#   - the launcher, Logger.dll and the demo CA lie in $ZENTRIVO_DEMO_DIR/app (drive Z:);
#   - the installer in each archive is a Windows program (Setup.exe) that copies the demo
#     tool, which carries its version in a version resource, into Program Files (x86).
# Run 1 offers Download (not installed); run 2 Start; then the server announces 1.1.0 and
# run 3 offers Update; run 4 starts the updated tool.
#
# With a display the launcher appears there and you click. Without one, scripts/run.sh
# --windows calls this script with --walkthrough inside Xvfb: it clicks the buttons itself
# (xdotool), saves a screenshot of each step and prints where they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZENTRIVO_WINDOWS_BUILD_DIR:-$root/build-windows-x86_64}
demo=${ZENTRIVO_DEMO_DIR:-$build/demo-run}
walkthrough=false
[ "${1:-}" = "--walkthrough" ] && walkthrough=true
python=/usr/bin/python3
# shellcheck source=tools/demo/demo_steps.sh
source "$root/tools/demo/demo_steps.sh"
cache=${ZENTRIVO_WINDOWS_DEPS_CACHE:-$HOME/.cache/zentrivo-windows-deps}

port=$(sed -n 's/^ZENTRIVO_DEMO_POLICY_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -f "$build/demo/zentrivo-launcher.exe" ] || { echo "build the demo first (scripts/run.sh --windows)" >&2; exit 1; }

# A path of this machine as the Windows programs see it: Wine shows / as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

export ZENTRIVO_WINEPREFIX=$demo/wineprefix
wine() { "$root/scripts/wine-run.sh" "$@"; }

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # The demo prefix's own Wine server (it would linger a few seconds).
  WINEPREFIX=$ZENTRIVO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# --- the demo folder and its Wine prefix -------------------------------------------------
rm -rf "$demo"
mkdir -p "$demo"/{app,www,screenshots}
if [ -f "$cache/wineprefix/system.reg" ]; then
  cp -a "$cache/wineprefix" "$ZENTRIVO_WINEPREFIX"
  rm -f "$ZENTRIVO_WINEPREFIX/wineserver"
else
  echo "creating the demo's Wine prefix (about two minutes)"
  wine wineboot -i >/dev/null 2>&1
fi
# Wine links the user's Downloads, Desktop, Documents... to the Linux home folder; the demo
# keeps them inside its prefix, so the download lands there too.
for link in "$ZENTRIVO_WINEPREFIX"/drive_c/users/*/*; do
  [ -L "$link" ] && rm "$link" && mkdir "$link"
done
# The product's key under HKLM, as its installer leaves it (32-bit view, as the launcher
# opens it): the launcher remembers the policy there.
wine reg add 'HKLM\SOFTWARE\Orvanta Zentrivo' /reg:32 /f >/dev/null 2>&1
program_files=$ZENTRIVO_WINEPREFIX/drive_c/Program\ Files\ \(x86\)
log_file=$(echo "$ZENTRIVO_WINEPREFIX"/drive_c/users/*/AppData/Local)/Orvanta/Orvanta\ Zentrivo/launcher.log

bash "$root/tools/policy_server/make_test_certs.sh" "$demo/certs" >/dev/null
cp "$build/demo/zentrivo-launcher.exe" "$build/Logger.dll" "$demo/certs/ca.crt" "$demo/app/"

make_archives "$build/demo/Setup.exe"

# Setup.exe notes each installation in the demo folder.
ZENTRIVO_DEMO_DIR=$(windows_path "$demo")
export ZENTRIVO_DEMO_DIR

launcher=(wine "$demo/app/zentrivo-launcher.exe")
# Wine leaves the launcher's closed window on screen, blank, until the program has ended.
launcher_window_lingers=true
installed_version() {
  if [ -f "$program_files/Orvanta/Orvanta Zentrivo/OrvantaZentrivo.exe" ]; then
    tail -n1 "$demo/installer.log" | sed 's/.* installed \([^ ]*\) .*/\1/'
  else
    echo "none"
  fi
}

finish() {
  echo "demo folder: $demo"
  echo "launcher log: $log_file"
  echo "installed tool: $program_files/Orvanta/Orvanta Zentrivo/OrvantaZentrivo.exe"
}

run_demo_steps
