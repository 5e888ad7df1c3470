#!/usr/bin/env bash
# The downloader's memory against archive servers whose body never ends, next to curl:
#   endless  Content-Length of 100 TB and a body without end, streamed into a file until the
#            program is stopped after $DURATION seconds (ours through its stop check, curl
#            by --max-time)
#   overrun  Content-Length 1 and a body without end (ours fails the attempt at once with
#            status 20; curl stops after the announced byte)
# The bodies come from tools/http_test_server.py on loopback, as fast as they are taken.
# Printed: about once a second during the endless run, the peak resident set so far
# (VmHWM of /proc/PID/status) and the MiB written, for bench_fetch (one FetchToFile
# attempt) and for curl -o side by side; then the peak of each whole run (/usr/bin/time)
# and what each left in its file.
# The endless run writes a few GiB into $BENCH_DIR (default /tmp), removed after each run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
DURATION=${DURATION:-8}

source "$root/bench/bench_common.sh"
install_gnu_time
bench_build bench_fetch
fetch=$build/bench/bench_fetch

bench_workdir memory-bench
export ZENTRIVO_LOG_FILE=$work/bench.log

/usr/bin/python3 "$root/tools/http_test_server.py" --port 0 --hold 3600 --lifetime 3600 \
  > "$work/server.txt" &
bench_jobs+=($!)
for _ in $(seq 50); do grep -q '^PORT ' "$work/server.txt" 2>/dev/null && break; sleep 0.1; done
port=$(awk '/^PORT /{print $2}' "$work/server.txt")
[ -n "$port" ] || { echo "the test server did not start" >&2; exit 1; }
url=http://127.0.0.1:$port

# run <label> <output file> <command...>: runs the command under /usr/bin/time; about
# every second, appends "<elapsed s> <VmHWM KiB> <MiB written>" to $work/<label>.samples.
# The whole run's peak (KiB) goes to peak[<label>], the bytes left in the file to
# left[<label>], the command's output to said[<label>].
declare -A peak left said
run() {
  local label=$1 file=$2
  shift 2
  rm -f "$file" "$work/$label.samples"
  local start
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/time.txt" "$@" > "$work/said.txt" 2>&1 &
  local timer=$! child= hwm
  while kill -0 "$timer" 2>/dev/null; do
    [ -n "$child" ] || child=$(pgrep -P "$timer" || true)
    sleep 1
    hwm=$(awk '/^VmHWM:/{print $2}' "/proc/$child/status" 2>/dev/null || true)
    [ -n "$hwm" ] || break
    echo "$(awk "BEGIN{printf \"%.1f\", $(date +%s.%N) - $start}") $hwm" \
      "$(($(stat -c %s "$file" 2>/dev/null || echo 0) / 1048576))" >> "$work/$label.samples"
  done
  wait "$timer" || true
  peak[$label]=$(tail -n 1 "$work/time.txt")
  left[$label]=$(stat -c %s "$file" 2>/dev/null || echo none)
  said[$label]=$(head -c 200 "$work/said.txt" | tr '\n' ' ')
  rm -f "$file"
}

echo "endless body, $DURATION s each ..."
# 15 digits: the most the downloader's Content-Length buffer holds.
endless=$url/overrun/100000000000000/1048576/0/endless.zip
run ours_endless "$work/endless.zip" "$fetch" "$endless" "$work/endless.zip" "$DURATION"
run curl_endless "$work/endless.zip" curl -sS --max-time "$DURATION" -o "$work/endless.zip" "$endless"
echo "overrunning body ..."
run ours_overrun "$work/overrun.zip" "$fetch" "$url/overrun/1/1048576/0/overrun.zip" "$work/overrun.zip" 30
run curl_overrun "$work/overrun.zip" curl -sS --max-time 30 -o "$work/overrun.zip" \
  "$url/overrun/1/1048576/0/overrun.zip"

echo
echo "endless body: peak resident set so far (KiB) and MiB written"
printf "%-20s %12s %12s | %-20s %12s %12s\n" "bench_fetch at (s)" "VmHWM" "written" \
  "curl -o at (s)" "VmHWM" "written"
paste -d ' ' <(cat "$work/ours_endless.samples") <(cat "$work/curl_endless.samples") |
  awk '{printf "%-20s %12s %12s | %-20s %12s %12s\n", $1, $2, $3, $4, $5, $6}'
echo
echo "whole run: peak resident set (KiB, /usr/bin/time) and bytes left in the file"
printf "%-10s | %12s %12s | %12s %12s\n" body "bench_fetch" left "curl -o" left
for body in endless overrun; do
  printf "%-10s | %12s %12s | %12s %12s\n" "$body" "${peak[ours_$body]}" "${left[ours_$body]}" \
    "${peak[curl_$body]}" "${left[curl_$body]}"
done
echo
echo "bench_fetch, endless: ${said[ours_endless]}"
echo "bench_fetch, overrun: ${said[ours_overrun]}"
echo "curl, endless: ${said[curl_endless]:-(no message)}"
echo "curl, overrun: ${said[curl_overrun]:-(no message)}"
