#!/usr/bin/env bash
# Time to a window on screen: the launcher (the demo build, tool not installed, its policy
# server on loopback) next to a bare toolkit frame of the same size and style
# (bench/bench_window.cpp). bench/window_watch starts each program and times it from the
# start to its first paint after its window was mapped, then kills it. The two alternate
# for $ROUNDS rounds (default 21, at least 9) in one Xvfb, so a busy moment of the machine
# hits both; printed are each side's median and the ratio launcher / frame, for the time
# to the window and for the processor time used by then (which a busy machine disturbs
# less).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
ROUNDS=${ROUNDS:-21}
[ "$ROUNDS" -ge 9 ] || { echo "ROUNDS must be at least 9" >&2; exit 1; }

# One private Xvfb, whatever display the caller has: nothing else draws on it.
if [ -z "${ZENTRIVO_WINDOW_BENCH_XVFB:-}" ]; then
  export ZENTRIVO_WINDOW_BENCH_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

source "$root/bench/bench_common.sh"
bench_build demo_launcher window_watch bench_window
port=$(sed -n 's/^ZENTRIVO_DEMO_POLICY_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")

bench_workdir window-bench
mkdir -p "$work"/{app,ProgramFilesX86,xdg,config,state,cache,data,Downloads}
mkdir -p "$work/registry/SOFTWARE/Orvanta Zentrivo"
bash "$root/tools/policy_server/make_test_certs.sh" "$work/certs" >/dev/null
cp "$build/demo/zentrivo-launcher" "$build/libLogger.so" "$work/certs/ca.crt" "$work/app/"

start_policy_server "$port" "http://127.0.0.1:9/Installer.zip" "AAAA"
launcher_locations

watch=$build/bench/window_watch
launcher=$work/app/zentrivo-launcher
frame=$build/bench/bench_window

# A first start of each outside the figures: it fills the caches (files, fonts) that every
# later start finds warm.
"$watch" -- "$launcher" >/dev/null
"$watch" -- "$frame" >/dev/null

# measure SIDE PROGRAM: one start; appends its times to the arrays of that side.
elapsed_launcher=() cpu_launcher=() elapsed_frame=() cpu_frame=()
measure() {
  local side=$1 elapsed cpu
  read -r elapsed cpu < <("$watch" -- "$2")
  [ -n "$cpu" ] || { echo "no window from $2" >&2; exit 1; }
  eval "elapsed_$side+=($elapsed) cpu_$side+=($cpu)"
}
for round in $(seq "$ROUNDS"); do
  # Which one goes first changes every round.
  if [ $((round % 2)) -eq 1 ]; then
    measure launcher "$launcher"
    measure frame "$frame"
  else
    measure frame "$frame"
    measure launcher "$launcher"
  fi
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
echo "time to a painted window, ms ($ROUNDS rounds, alternating)"
echo "  launcher: ${elapsed_launcher[*]}"
echo "  frame:    ${elapsed_frame[*]}"
launcher_median=$(median "${elapsed_launcher[@]}")
frame_median=$(median "${elapsed_frame[@]}")
launcher_cpu=$(median "${cpu_launcher[@]}")
frame_cpu=$(median "${cpu_frame[@]}")
echo "median time to the window: launcher $launcher_median ms, bare frame $frame_median ms," \
  "ratio $(ratio "$launcher_median" "$frame_median") x (target 1.2)"
echo "median processor time by then: launcher $launcher_cpu ms, bare frame $frame_cpu ms," \
  "ratio $(ratio "$launcher_cpu" "$frame_cpu") x"
