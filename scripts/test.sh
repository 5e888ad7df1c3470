#!/usr/bin/env bash
# Installs what is missing, then runs the test stages in this order and stops at the
# first one that fails:
#   normal  the project built with warnings as errors, every test    (build/)
#   package the Debian package built and checked: contents, lintian, the unpacked
#           launcher against a local policy server (build-package-check/)
#   asan    AddressSanitizer + UndefinedBehaviorSanitizer + LeakSanitizer build,
#           every test                                               (build-asan/)
#   tsan    ThreadSanitizer build, the tests that run threads        (build-tsan/)
#   fuzz    scripts/fuzz.sh 20, when that script is there
#   windows the Windows program and its tests built with mingw-w64 (scripts/build-windows.sh,
#           build-windows/), the tests run under Wine in Xvfb; ZENTRIVO_SKIP_WINDOWS=1 skips
#           it. The first run on a machine builds the Windows libraries into a cache outside
#           the repository (about half an hour, begun beside the Linux stages), later runs
#           take a few minutes.
# Arguments are passed to CMake's configure step of every build.
# ZENTRIVO_STAGES=normal,asan picks stages; ZENTRIVO_TESTS=<regex> picks tests (ctest -R).
# The checked builds write every finding, also one of a child process that a test starts,
# to <build dir>/sanitizer-reports/; any report there fails the stage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
stages=${ZENTRIVO_STAGES:-normal,package,asan,tsan,fuzz,windows}
tests_regex=${ZENTRIVO_TESTS:-}
suppressions=$root/scripts/sanitizers
cmake_args=("$@")

# Builds into $1 with the remaining CMake options, then the given targets (all when none).
configure_and_build() {
  local dir=$1 options=$2
  shift 2
  # shellcheck disable=SC2086  # options is a list of words
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
    -DZENTRIVO_WERROR=ON $options "${cmake_args[@]}" >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
}

# Runs the tests of the build in $1 as two ctest runs side by side, each inside an Xvfb of
# its own: GUI tests hold their display's pointer, so two displays run two GUI tests at
# once (scripts/split-tests.py picks the second run's tests; its output follows the
# first's). Further arguments are a command that runs ctest inside the display (the
# Windows build's Wine session); the second run's Wine prefix is then a fresh copy.
run_ctest() {
  local dir=$1
  shift
  local session=("$@") selection=() runs=() second_env=(ZENTRIVO_TEST_SHARD=second)
  local display="-screen 0 1280x1024x24" second='' status=0
  [ -n "$tests_regex" ] && selection=(-R "$tests_regex")
  rm -rf "$dir/test-sandbox"
  # Listing the tests also runs each program's test discovery, once, before the two runs.
  (cd "$dir" && xvfb-run -a -s "$display" "${session[@]}" ctest --show-only=json-v1) >"$dir/tests.json"
  mapfile -t runs < <("$root/scripts/split-tests.py" "$dir/Testing/Temporary/CTestCostData.txt" <"$dir/tests.json")
  if [ -n "${runs[1]:-}" ]; then
    if [ ${#session[@]} -gt 0 ]; then
      "$root/scripts/wine-run.sh" --copy-prefix "$dir/wineprefix-second"
      second_env+=("ZENTRIVO_WINEPREFIX=$dir/wineprefix-second")
    fi
    (cd "$dir" && env "${second_env[@]}" xvfb-run -n 150 -a -s "$display" "${session[@]}" \
      ctest --output-on-failure --timeout 600 -I "${runs[1]}" "${selection[@]}") \
      >"$dir/second-run.log" 2>&1 &
    second=$!
  fi
  (cd "$dir" && ZENTRIVO_TEST_SHARD=first xvfb-run -a -s "$display" "${session[@]}" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -I "${runs[0]}" "${selection[@]}") ||
    status=$?
  if [ -n "$second" ]; then
    wait "$second" || status=$?
    echo "---- the second run of the tests in $dir ($dir/second-run.log)"
    cat "$dir/second-run.log"
  fi
  return "$status"
}

# Runs the tests of a checked build; fails when a test fails or any process left a report.
run_checked_tests() {
  local dir=$1 reports=$1/sanitizer-reports status=0
  rm -rf "$reports"
  mkdir -p "$reports"
  run_ctest "$dir" || status=$?
  local found=()
  mapfile -t found < <(find "$reports" -type f -size +0 | sort)
  if [ ${#found[@]} -gt 0 ]; then
    echo "${#found[@]} sanitizer report(s) in $reports:"
    for report in "${found[@]}"; do
      echo "---- $report"
      head -n 80 "$report"
    done
    return 1
  fi
  return "$status"
}

stage_normal() {
  ZENTRIVO_BUILD_DIR=$build "$root/scripts/build.sh" -DZENTRIVO_WERROR=ON "${cmake_args[@]}"
  run_ctest "$build"
}

stage_package() {
  ZENTRIVO_PACKAGE_CHECK_BUILD_DIR=$build-package-check \
    "$root/tests/package/check_package.sh" "${cmake_args[@]}"
}

stage_asan() {
  local dir=$build-asan reports=$build-asan/sanitizer-reports
  configure_and_build "$dir" "-DZENTRIVO_SANITIZE=address" zentrivo-launcher test_programs
  local common="halt_on_error=1:print_summary=1"
  export ASAN_OPTIONS="$common:log_path=$reports/asan:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="$common:log_path=$reports/ubsan:print_stacktrace=1"
  run_checked_tests "$dir"
}

stage_tsan() {
  local dir=$build-tsan reports=$build-tsan/sanitizer-reports
  configure_and_build "$dir" "-DZENTRIVO_SANITIZE=thread" test_programs
  export TSAN_OPTIONS="halt_on_error=1:print_summary=1:log_path=$reports/tsan:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:print_suppressions=0"
  run_checked_tests "$dir"
}

stage_fuzz() {
  if [ -f "$root/scripts/fuzz.sh" ]; then
    bash "$root/scripts/fuzz.sh" 20
  else
    echo "no scripts/fuzz.sh; nothing to fuzz"
  fi
}

stage_windows() {
  if ! windows_wanted; then
    echo "skipped: ZENTRIVO_SKIP_WINDOWS=1"
    return 0
  fi
  if [ -n "$windows_early_pid" ]; then
    # The build below takes over whatever the early preparation has not done, or shows why
    # it failed; the test session restarts the prefix's server, so the early one ends first.
    echo "waiting for the Windows build begun beside the Linux stages: $windows_early_log"
    while kill -0 "$windows_early_pid" 2>/dev/null; do sleep 2; done
  fi
  build_windows
  run_ctest "$build-windows" "$root/scripts/wine-session.sh"
}

build_windows() {
  ZENTRIVO_WINDOWS_BUILD_DIR=$build-windows "$root/scripts/build-windows.sh" --tests -DZENTRIVO_WERROR=ON
}

windows_wanted() { [[ ",$stages," == *,windows,* ]] && [ "${ZENTRIVO_SKIP_WINDOWS:-0}" != 1 ]; }

# A machine without the Windows libraries builds them first: about half an hour, most of it
# compiling wxWidgets. That build, then the Wine prefix and the Windows test programs, start
# at once beside the Linux stages at the lowest priority: their tests leave a core idle much
# of the time. The Windows stage takes over whatever is not done by then. Ended with this
# script.
windows_early_pid=''
windows_early_log=$build/windows-early.log
prepare_windows_early() {
  windows_wanted && [ "$stages" != windows ] || return 0
  "$root/scripts/windows-deps.sh" --print-prefix >/dev/null 2>&1 && return 0
  mkdir -p "$build"
  # The stage's own build_windows, given this script's folders.
  export -f build_windows
  # shellcheck disable=SC2016  # expanded by the inner shell
  setsid nice -n 19 bash -c 'root=$1 build=$2
    "$root/scripts/windows-deps.sh" --arch x86_64 >/dev/null &&
    xvfb-run -n 170 -a "$root/scripts/wine-session.sh" true && build_windows' prepare "$root" "$build" \
    >"$windows_early_log" 2>&1 &
  windows_early_pid=$!
  trap 'kill -- -"$windows_early_pid" 2>/dev/null || true' EXIT
}

IFS=, read -r -a selected <<<"$stages"
for stage in "${selected[@]}"; do
  declare -F "stage_$stage" >/dev/null || { echo "test.sh: unknown stage '$stage'" >&2; exit 2; }
done
if windows_wanted; then
  "$root/scripts/install-deps.sh" --windows
else
  "$root/scripts/install-deps.sh"
fi
prepare_windows_early
for stage in "${selected[@]}"; do
  echo "==== stage $stage"
  started=$SECONDS
  # A subshell keeps errexit working inside the stage and its variables to itself.
  set +e
  (set -e; "stage_$stage")
  status=$?
  set -e
  if [ "$status" -ne 0 ]; then
    echo "==== stage $stage FAILED (exit $status) after $((SECONDS - started)) s" >&2
    exit "$status"
  fi
  echo "==== stage $stage passed in $((SECONDS - started)) s"
done
