#!/usr/bin/env bash
# Peak memory of the policy exchange against servers that answer normally and servers that
# never stop answering. Runs the whole request cycle (COMM::RequestLauncherInfo, up to five
# attempts) in the probe program build/tests/comm_probe against the reference policy server
# on loopback, and prints for each server: the result, the attempts the server saw, the
# time, and the peak resident set (VmHWM, from /usr/bin/time) side by side with the normal
# exchange. The reply bound keeps the endless case within a few MiB of the normal one.
# Each figure is the largest of $RUNS runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
RUNS=${RUNS:-3}

source "$root/bench/bench_common.sh"
install_gnu_time

bench_build comm_probe Logger

bench_workdir channel-bench
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  server_pid=
}

bash "$root/tools/policy_server/make_test_certs.sh" "$work/certs" >/dev/null
app=$work/app
mkdir -p "$app"
cp "$build/tests/comm_probe" "$build/libLogger.so" "$app/"
cp "$work/certs/ca.crt" "$app/zentrivo-ca.crt"
printf 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\n' > "$app/os-release"
export ZENTRIVO_LOG_FILE=$work/bench.log ZENTRIVO_REGISTRY_ROOT=$work/registry \
  ZENTRIVO_OS_RELEASE=$app/os-release

# start_server <options...>: the reference server on a free port; sets port.
start_server() {
  rm -f "$work/port"
  : >"$work/requests.jsonl"
  /usr/bin/python3 "$root/tools/policy_server/policy_server.py" \
    --cert "$work/certs/localhost.crt" --key "$work/certs/localhost.key" --port 0 \
    --port-file "$work/port" --cmake-cache "$build/CMakeCache.txt" \
    --record "$work/requests.jsonl" "$@" >"$work/server.out" 2>&1 &
  server_pid=$!
  bench_jobs+=("$server_pid")
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  [ -s "$work/port" ] || { cat "$work/server.out" >&2; exit 1; }
  port=$(cat "$work/port")
}

declare -A kib seconds result attempts
# measure <label> <server options...>: one request cycle against a fresh server.
measure() {
  local label=$1
  shift
  start_server "$@"
  /usr/bin/time -f "%e %M" -o "$work/time.txt" \
    "$app/comm_probe" request "https://localhost:$port/channel/policy" >"$work/probe.out" 2>&1
  stop_server
  local elapsed peak
  read -r elapsed peak <"$work/time.txt"
  [ "$peak" -gt "${kib[$label]:-0}" ] && kib[$label]=$peak
  seconds[$label]=$elapsed
  result[$label]=$(sed -n 's/^result=//p' "$work/probe.out")
  attempts[$label]=$(wc -l <"$work/requests.jsonl")
}

labels=(normal largest endless trickle)
declare -A describe=(
  [normal]="normal reply (a few hundred bytes)"
  [largest]="reply of exactly 1 MiB (the bound)"
  [endless]="endless reply"
  [trickle]="reply one byte per 50 ms, limit 2 s"
)
for _ in $(seq "$RUNS"); do
  measure normal
  measure largest --reply-size 1048576
  measure endless --endless
  ZENTRIVO_SOCKET_TIMEOUT_MS=2000 measure trickle --trickle 0.05
done

echo
printf "%-38s %6s %8s %8s %12s %14s\n" "server" "result" "attempts" "time s" "peak KiB" "vs normal KiB"
for label in "${labels[@]}"; do
  printf "%-38s %6s %8s %8s %12s %+14d\n" "${describe[$label]}" "${result[$label]}" \
    "${attempts[$label]}" "${seconds[$label]}" "${kib[$label]}" $((kib[$label] - kib[normal]))
done
echo
echo "peak resident set of the probe (largest of $RUNS runs); the endless and trickling servers"
echo "cost five attempts that each end at the 1 MiB bound or at the time limit."
