#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into a build folder of their own, makes their seeds from the
# test fixtures and runs each target for a while. Fails when any target finds a crash,
# a hang, a leak, an oversized allocation or a sanitizer report.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target: the argument, else $ZENTRIVO_FUZZ_SECONDS, else 20. Build folder:
# $ZENTRIVO_FUZZ_BUILD_DIR, else ./build-fuzz. What a target finds is kept in
# <build>/fuzz-findings/<target>/ (replay: <build>/fuzz/<target> FILE), its log in
# <build>/fuzz-logs/, and the inputs it learned from in <build>/fuzz-corpus/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-${ZENTRIVO_FUZZ_SECONDS:-20}}
[ $# -gt 0 ] && shift
case $seconds in
  '' | *[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
all_targets=(policy_reply_fuzz url_fuzz address_file_fuzz crl_file_name_fuzz file_version_fuzz unzip_fuzz)
targets=("${all_targets[@]}")
[ $# -gt 0 ] && targets=("$@")

# One reading limit per target: a single allocation above it is a finding. The version
# reader never needs more than the file it reads.
malloc_limit_mb() {
  case $1 in
    file_version_fuzz) echo 1 ;;
    *) echo 256 ;;
  esac
}

# The build's own output only when it fails.
mkdir -p "$build"
quiet() {
  "$@" >"$build/fuzz-build.log" 2>&1 || { tail -n 40 "$build/fuzz-build.log" >&2; exit 1; }
}
quiet env CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DZENTRIVO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZENTRIVO_CCACHE_ARGS:-}
quiet cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
/usr/bin/python3 "$root/tests/fuzz/make_seeds.py" --out "$build/fuzz-seeds" \
  --cmake-cache "$build/CMakeCache.txt"

# A report names the first kind of finding in a target's log.
finding_of() {
  grep -m1 -oE 'ERROR: libFuzzer: [a-z-]+|ERROR: (Address|Leak|Memory)Sanitizer: [a-z-]+|runtime error: [^ ]+( [^ ]+)?|out-of-memory \(malloc\([0-9]+\)\)|broken: .*' "$1" || echo "exit status $2"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=0
for target in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$target
  findings=$build/fuzz-findings/$target
  log=$build/fuzz-logs/$target.log
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb="$(malloc_limit_mb "$target")" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$build/fuzz-seeds/$target" >"$log" 2>&1 || status=$?
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  coverage=$(grep -oE '#[0-9]+[[:space:]]+DONE[[:space:]]+cov: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  if [ "$status" -eq 0 ]; then
    printf '%-20s ok      %9s runs  coverage %5s  corpus %s\n' "$target" "$runs" "$coverage" \
      "$(find "$corpus" -type f | wc -l)"
  else
    failed=1
    printf '%-20s FAILED  %s (log %s, input in %s)\n' "$target" "$(finding_of "$log" "$status")" \
      "$log" "$findings"
  fi
done
exit $failed
