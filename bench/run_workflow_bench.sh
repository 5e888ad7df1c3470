#!/usr/bin/env bash
# The CPU cost of the installer workflow's download poll: the real launcher (the demo
# build, which talks to the policy server on loopback) downloads a 1 GiB archive from
# nginx on loopback after a real click on Download, next to curl -o fetching the same file.
# Printed side by side: elapsed time and CPU time (user + system) of the launcher process
# from the click until the archive was refused (the policy server announces a digest that
# is not Base64, so the hash check fails at once without reading the file) and of curl.
# Each figure is the best of $RUNS runs. Runs inside Xvfb when there is no display.
# Needs about 2 GiB of free disk in $BENCH_DIR (default: a folder under /tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
RUNS=${RUNS:-3}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

source "$root/bench/bench_common.sh"
install_bench_tools
bench_build demo_launcher
port=$(sed -n 's/^ZENTRIVO_DEMO_POLICY_PORT:[A-Z]*=//p' "$build/CMakeCache.txt")

bench_workdir workflow-bench
chmod 755 "$work"  # nginx's workers run as another user

mkdir -p "$work"/{www,app,Downloads,ProgramFilesX86,xdg,config,state,cache,out}
mkdir -p "$work/registry/SOFTWARE/Orvanta Zentrivo"
echo "preparing files in $work ..."
head -c 1G /dev/urandom > "$work/www/big.zip"
bash "$root/tools/policy_server/make_test_certs.sh" "$work/certs" >/dev/null
cp "$build/demo/zentrivo-launcher" "$build/libLogger.so" "$work/certs/ca.crt" "$work/app/"

start_nginx "$work"
url=http://127.0.0.1:$nginx_port/big.zip
for _ in $(seq 50); do curl -sf -r 0-0 -o /dev/null "$url" && break; sleep 0.1; done

start_policy_server "$port" "$url" "!"
launcher_locations
ticks=$(getconf CLK_TCK)

cpu_seconds() {  # user + system time of a running process
  awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%.3f", ($12 + $13) / t }' "/proc/$1/stat"
}
pixel() { import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -n1 | awk '{print $3}'; }
now() { date +%s.%N; }

# One download through the launcher: start it, wait for PanelDownload, click Download,
# wait for the refused archive. Prints "elapsed cpu".
launcher_run() {
  : > "$ZENTRIVO_LOG_FILE"
  "$work/app/zentrivo-launcher" > "$work/launcher.out" 2>&1 &
  local pid=$! id=
  for _ in $(seq 100); do id=$(xdotool search --onlyvisible --name '^Zentrivo Launcher$' 2>/dev/null | head -n1) && [ -n "$id" ] && break; sleep 0.1; done
  eval "$(xdotool getwindowgeometry --shell "$id")"
  local x=$((X + 364)) y=$((Y + 493)) empty
  empty=$(pixel "$x" "$y")
  for _ in $(seq 200); do [ "$(pixel "$x" "$y")" != "$empty" ] && break; sleep 0.1; done
  sleep 0.5
  local cpu_before start
  cpu_before=$(cpu_seconds "$pid")
  xdotool mousemove --sync $((x - 2)) "$y" sleep 0.05 mousemove --sync "$x" "$y" sleep 0.05 click 1
  start=$(now)
  for _ in $(seq 6000); do grep -q "Hash is invalid" "$ZENTRIVO_LOG_FILE" && break; sleep 0.02; done
  local end cpu_after
  end=$(now)
  cpu_after=$(cpu_seconds "$pid")
  kill "$pid" && wait "$pid" 2>/dev/null || true
  grep -q "Hash is invalid" "$ZENTRIVO_LOG_FILE" || { echo "the launcher did not finish the download" >&2; exit 1; }
  awk -v s="$start" -v e="$end" -v a="$cpu_before" -v b="$cpu_after" 'BEGIN{printf "%.3f %.3f\n", e - s, b - a}'
}

curl_run() {
  rm -f "$work/out/big.zip"
  sync
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" curl -sS -o "$work/out/big.zip" "$url"
  awk '{printf "%.3f %.3f\n", $1, $2 + $3}' "$work/time.txt"
}

best() {  # best <current> <new>: the smaller number
  if [ -z "$1" ] || awk "BEGIN{exit !($2 < $1)}"; then echo "$2"; else echo "$1"; fi
}

l_time= l_cpu= c_time= c_cpu=
for _ in $(seq "$RUNS"); do
  read -r t c < <(launcher_run)
  l_time=$(best "$l_time" "$t") l_cpu=$(best "$l_cpu" "$c")
  read -r t c < <(curl_run)
  c_time=$(best "$c_time" "$t") c_cpu=$(best "$c_cpu" "$c")
done

echo
echo "download of 1 GiB from nginx on loopback to disk, best of $RUNS:"
printf "%-44s %8s s elapsed %8s s CPU\n" "launcher (click to refused archive)" "$l_time" "$l_cpu"
printf "%-44s %8s s elapsed %8s s CPU\n" "curl -o" "$c_time" "$c_cpu"
awk -v lt="$l_time" -v lc="$l_cpu" -v ct="$c_time" -v cc="$c_cpu" \
  'BEGIN{printf "ratio launcher/curl: elapsed %.2f x, CPU %.2f x (target: CPU at most 1.5 x)\n", lt / ct, lc / cc}'
