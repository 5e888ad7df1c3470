# The demo's servers and its four runs, shared by run_demo.sh (the Linux program) and
# run_demo_windows.sh (the Windows program under Wine). Sourced; before calling its functions
# the script sets root, build, demo, python, port, pids (the processes to stop at the end) and
# walkthrough, and defines:
#   launcher           the words that start the launcher (an array)
#   installed_version  prints the installed tool's version, or "none"
#   finish             prints where the demo's results lie
# and sets launcher_window_lingers=true where the launcher's closed window stays on screen
# until the program has ended (Wine), so the tool's screenshot waits for that end.

make_archives() {  # make_archives SETUP: the installer archives of 1.0.0 and 1.1.0, SETUP as the installer
  local version stage
  for version in 1.0.0 1.1.0; do
    stage=$demo/stage-$version
    mkdir -p "$stage"
    cp "$1" "$stage/Setup.exe"
    # The installer is the archive's one ".exe"; the tool travels under another name.
    cp "$build/demo/tool-$version/OrvantaZentrivo.exe" "$stage/OrvantaZentrivo.payload"
    echo "$version" > "$stage/version.txt"
    head -c 3M /dev/urandom > "$stage/data.bin"  # some weight, so the progress shows
    (cd "$stage" && zip -q -X "$demo/www/Orvanta_Zentrivo_Installer_$version.zip" Setup.exe OrvantaZentrivo.payload version.txt data.bin)
    rm -rf "$stage"
  done
}

start_archive_server() {
  "$python" "$root/tools/http_test_server.py" --root "$demo/www" --port 0 > "$demo/archive-server.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^PORT ' "$demo/archive-server.out" && break; sleep 0.1; done
  archive_port=$(sed -n 's/^PORT //p' "$demo/archive-server.out")
  [ -n "$archive_port" ] || { echo "the archive server did not start" >&2; exit 1; }
}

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

# --- with a display: the user clicks -----------------------------------------------------
run_demo_by_hand() {
  for version in 1.0.0 1.0.0 1.1.0 1.1.0; do
    serve_policy "$version"
    echo "launcher: installed $(installed_version), the server announces $version (close the window to go on)"
    "${launcher[@]}" >> "$demo/launcher.out" 2>&1 || true
  done
}

# --- without a display: the walk-through inside Xvfb -------------------------------------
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
  "${launcher[@]}" >> "$demo/launcher.out" 2>&1 &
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
# After Start: the tool's window of VERSION, shot as NAME once the launcher is out of the way.
shoot_tool() {
  wait_window "^Orvanta Zentrivo ${1//./\\.} \\(demo\\)$" >/dev/null
  if [ "${launcher_window_lingers:-false}" = true ]; then
    wait_exit
    shot "$2"
  else
    sleep 0.5
    shot "$2"
    wait_exit
  fi
  sleep "$ZENTRIVO_DEMO_TOOL_SECONDS"
}

run_walkthrough() {
  export ZENTRIVO_DEMO_TOOL_SECONDS=4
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
  shoot_tool 1.0.0 5-tool-running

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
  shoot_tool 1.1.0 8-updated-tool-running

  echo
  echo "screenshots of each step:"
  printf '  %s\n' "${shots[@]}"
}

run_demo_steps() {
  start_archive_server
  if $walkthrough; then
    run_walkthrough
  else
    run_demo_by_hand
  fi
  finish
}
