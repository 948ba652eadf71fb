#!/usr/bin/env bash
# The whole test suite, as CI runs it (.ci/run):
#   1. installs the packages and builds three trees: build/release (GCC), build/asan (clang, ASan +
#      UBSan, unit tests and fuzz targets), build/tsan (clang, ThreadSanitizer, the threaded test
#      programs); -Werror everywhere (QZ_WERROR=0 turns it off);
#   2. runs every test of the release tree (a failing one once more), then the unit tests under
#      ASan + UBSan (the Java bridge's, label jvm, with the VM's signals left to it), then the
#      threaded test programs under TSan (tests/tsan.supp); the game-window test under xvfb-run (it
#      clicks the demo's button, xdotool);
#   3. runs every fuzz target for a bounded time, two at a time (QZ_FUZZ_SECONDS each, default 20);
#   4. checks the format of the C++ lines the change touches (scripts/format-check.sh; base:
#      QZ_FORMAT_BASE).
# A failing test phase does not stop the later ones; the times of all phases are printed at the end,
# then each failed test with the end of its output, and the exit code is 1 when any phase failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/trees.sh

case "${1:-}" in
  -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
esac

export QZ_PHASE_LOG="$root/build/phases.tsv"
mkdir -p build
: >"$QZ_PHASE_LOG"
total_start=$SECONDS

summary() {
  echo
  echo "== phase times =="
  local name secs rc
  while IFS=$'\t' read -r name secs rc; do
    printf '  %-28s %4d:%02d  %s\n' "$name" $((secs / 60)) $((secs % 60)) "$([ "$rc" = 0 ] && echo ok || echo "FAILED ($rc)")"
  done <"$QZ_PHASE_LOG"
  local total=$((SECONDS - total_start))
  printf '  %-28s %4d:%02d\n' "total" $((total / 60)) $((total % 60))
  # Printed last, so that a log cut to its tail still says which tests failed and why.
  if [ -s "$failures" ]; then
    echo
    echo "== failed tests (the end of each one's output) =="
    cat "$failures"
  fi
}
trap summary EXIT

failures="$root/build/failures.txt"
: >"$failures"
# record_failures <tree> <phase>: after a test phase, appends each failed test of build/<tree> with
# the last lines of its output (taken from the tree's LastTest.log before a later run replaces it).
record_failures() {
  local dir="build/$1/Testing/Temporary" name
  [ -s "$dir/LastTestsFailed.log" ] || return 0
  while IFS= read -r name; do
    name="${name#*:}"
    echo "-- $2: $name"
    awk -v test="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " && substr($0, index($0, "Test: ") + 6) == test { on = 1; next }
      on && /^<end of output>/ { exit }
      on { print }' "$dir/LastTest.log" | tail -n 25
  done <"$dir/LastTestsFailed.log" >>"$failures"
  rm -f "$dir/LastTestsFailed.log"
}
rm -f build/*/Testing/Temporary/LastTestsFailed.log

# The servers of the tests listen on loopback: a proxy set in the environment must not be asked.
export no_proxy="127.0.0.1,localhost,::1${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost,::1${NO_PROXY:+,$NO_PROXY}"

# A tree that does not build stops the run: its tests would not mean anything.
bash scripts/setup.sh --asan --tsan

failed=0

echo "== tests (release) =="
# This pass starts real servers and processes on loopback next to hundreds of other tests: a test
# that fails is run once more before the pass fails (its first output stays in the log above).
qz_phase "tests release" ctest --test-dir build/release --output-on-failure -j "$qz_jobs" \
  --repeat until-pass:2 || failed=1
record_failures release "tests release"

echo "== unit tests (address + undefined behaviour sanitizers) =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
qz_phase "tests asan+ubsan" ctest --test-dir build/asan --output-on-failure -j "$qz_jobs" -L unit || failed=1
record_failures asan "tests asan+ubsan"
ASAN_OPTIONS="$qz_jvm_asan_options" \
  qz_phase "tests asan+ubsan (jvm)" ctest --test-dir build/asan --output-on-failure -j "$qz_jobs" -L jvm || failed=1
record_failures asan "tests asan+ubsan (jvm)"

echo "== threaded test programs (thread sanitizer) =="
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
qz_phase "tests tsan" ctest --test-dir build/tsan --output-on-failure -j "$qz_jobs" -L unit || failed=1
record_failures tsan "tests tsan"

echo "== game window (virtual display) =="
qz_phase "window test (xvfb)" xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/release --output-on-failure -R '^Window\.' || failed=1
record_failures release "window test (xvfb)"

echo "== fuzz targets (bounded run) =="
qz_phase "fuzz" bash scripts/fuzz.sh "${QZ_FUZZ_SECONDS:-20}" || failed=1

echo "== format of the changed lines =="
qz_phase "format check" bash scripts/format-check.sh || failed=1

exit "$failed"
