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

make_archive() {  # make_archive VERSION: the installer archive of that version
  local stage=$demo/stage-$1
  mkdir -p "$stage"
  cp "$build/demo/Setup.exe" "$stage/Setup.exe"
  # The installer is the archive's one ".exe"; the tool travels under another name.
  cp "$build/demo/tool-$1/OrvantaZentrivo.exe" "$stage/OrvantaZentrivo.payload"
  echo "$1" > "$stage/version.txt"
  head -c 3M /dev/urandom > "$stage/data.bin"  # some weight, so the progress shows
  (cd "$stage" && zip -q -X "$demo/www/Orvanta_Zentrivo_Installer_$1.zip" Setup.exe OrvantaZentrivo.payload version.txt data.bin)
  rm -rf "$stage"
}
make_archive 1.0.0
make_archive 1.1.0

# Setup.exe notes each installation in the demo folder.
ZENTRIVO_DEMO_DIR=$(windows_path "$demo")
export ZENTRIVO_DEMO_DIR

# --- the servers -----------------------------------------------------------------------
"$python" "$root/tools/http_test_server.py" --root "$demo/www" --port 0 > "$demo/archive-server.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^PORT ' "$demo/archive-server.out" && break; sleep 0.1; done
archive_port=$(sed -n 's/^PORT //p' "$demo/archive-server.out")
[ -n "$archive_port" ] || { echo "the archive server did not start" >&2; exit 1; }

policy_pid=
serve_policy() {  # serve_policy VERSION: the policy server announces that version
  [ -n "$policy_pid" ] && kill "$policy_pid" 2>/dev/null && wait "$policy_pid" 2>/dev/null || true
  local archive=$demo/www/Orvanta_Zentrivo_Installer_$1.zip
  local hash
  hash=$(openssl dgst -sha256 -binary "$archive" | base64 -w0)
  rm -f "$demo/policy-port"
  "$python" "$root/tools/policy_server/policy_server.py" --cert "$demo/certs/localhost.crt" \
    --key "$demo/certs/localhost.key" --port "$port" --port-file "$demo/policy-port" \
    --version "$1" --hash "$hash" --cmake-cache "$build/CMakeCache.txt" \
    --url "http://127.0.0.1:$archive_port/pacedfile/131072/40/$(basename "$archive")" \
    > "$demo/policy-server.out" 2>&1 &
  policy_pid=$!
  pids+=($policy_pid)
  for _ in $(seq 100); do [ -s "$demo/policy-port" ] && break; sleep 0.1; done
  [ -s "$demo/policy-port" ] || { echo "the policy server did not start on port $port:" >&2; cat "$demo/policy-server.out" >&2; exit 1; }
}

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

# --- with a display: the user clicks -----------------------------------------------------
if ! $walkthrough; then
  for version in 1.0.0 1.0.0 1.1.0 1.1.0; do
    serve_policy "$version"
    echo "launcher: installed $(installed_version), the server announces $version (close the window to go on)"
    wine "$demo/app/zentrivo-launcher.exe" >> "$demo/launcher.out" 2>&1 || true
  done
  finish
  exit 0
fi

# --- without a display: the walk-through inside Xvfb -------------------------------------
export ZENTRIVO_DEMO_TOOL_SECONDS=4
shots=()
shot() {
  import -window root "$demo/screenshots/$1.png"
  shots+=("$demo/screenshots/$1.png")
}
# The colour of one screen pixel, as ImageMagick prints it.
pixel() { import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -n1 | awk '{print $3}'; }
wait_window() {  # wait_window TITLE: the id of the visible window with that title
  for _ in $(seq 300); do
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window \"$1\"" >&2
  return 1
}
# The launcher's window; the choice buttons lie at fixed places in it (x 364 for a single
# button, 300 and 428 for Start and Update; y 493).
launch() {
  wine "$demo/app/zentrivo-launcher.exe" >> "$demo/launcher.out" 2>&1 &
  launcher_pid=$!
  pids+=($launcher_pid)
  eval "$(xdotool getwindowgeometry --shell "$(wait_window '^Zentrivo Launcher$')")"
  origin_x=$X origin_y=$Y
  waiting_colour=$(pixel $((origin_x + 364)) $((origin_y + 493)))
}
# Waits until the check has ended: a button appears where PanelWait shows nothing.
wait_choice() {
  for _ in $(seq 300); do
    [ "$(pixel $((origin_x + 364)) $((origin_y + 493)))" != "$waiting_colour" ] && { sleep 0.3; return 0; }
    [ "$(pixel $((origin_x + 300)) $((origin_y + 493)))" != "$waiting_colour" ] && { sleep 0.3; return 0; }
    sleep 0.1
  done
  echo "the launcher offered nothing" >&2
  return 1
}
click() {
  local x=$((origin_x + $1)) y=$((origin_y + 493))
  xdotool mousemove --sync $((x - 2)) "$y" sleep 0.05 mousemove --sync "$x" "$y" sleep 0.05 click 1
}
wait_exit() {
  for _ in $(seq 600); do kill -0 "$launcher_pid" 2>/dev/null || { wait "$launcher_pid" || true; return 0; }; sleep 0.1; done
  echo "the launcher did not end" >&2
  return 1
}

serve_policy 1.0.0
echo "1. not installed: the launcher offers Download"
launch
sleep 1
shot 1-checking
wait_choice
shot 2-download-offered
click 364
sleep 0.8
shot 3-downloading
wait_exit
echo "   installed: $(installed_version)"

echo "2. installed, current: the launcher offers Start"
launch
wait_choice
shot 4-start-offered
click 364
wait_window '^Orvanta Zentrivo 1.0.0 \(demo\)$' >/dev/null
wait_exit  # the launcher's window, already closed, stays blank until the program ends
shot 5-tool-running
sleep "$ZENTRIVO_DEMO_TOOL_SECONDS"

serve_policy 1.1.0
echo "3. the server announces 1.1.0: the launcher offers Start or Update"
launch
wait_choice
shot 6-update-offered
click 428
sleep 0.8
shot 7-updating
wait_exit
echo "   installed: $(installed_version)"

echo "4. the updated tool starts"
launch
wait_choice
click 364
wait_window '^Orvanta Zentrivo 1.1.0 \(demo\)$' >/dev/null
wait_exit  # the launcher's window, already closed, stays blank until the program ends
shot 8-updated-tool-running
sleep "$ZENTRIVO_DEMO_TOOL_SECONDS"

echo
echo "screenshots of each step:"
printf '  %s\n' "${shots[@]}"
finish
