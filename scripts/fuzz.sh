#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer tree (build/asan: clang, ASan + UBSan, the same
# objects as the unit tests there) and runs each one for a bounded time, two at a time. Fails when a
# target finds a crash, a sanitizer report, a leak or a hang; the input that did it is kept in
# build/asan/fuzz-artifacts/<target>/.
#
#   scripts/fuzz.sh [seconds]    seconds per target, default 30
#   QZ_FUZZ_PARALLEL=<n>         targets at a time (default 2)
#
# The seed corpora in fuzz/corpus/ are only read; what the fuzzer learns goes to build/asan/fuzz-corpus/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/trees.sh

case "${1:-}" in
  -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
esac
seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "fuzz.sh: seconds must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi
parallel="${QZ_FUZZ_PARALLEL:-2}"

dir=build/asan
qz_configure asan
cmake --build "$dir" --target qz_fuzz -j "$qz_jobs"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$dir/fuzz-logs"

run_target() {  # name program corpus dict
  local name="$1" program="$2" corpus="$3" dict="$4"
  local work="$dir/fuzz-corpus/$name" artifacts="$dir/fuzz-artifacts/$name/" log="$dir/fuzz-logs/$name.log"
  mkdir -p "$work" "$artifacts"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$artifacts")
  if [ -n "$dict" ]; then args+=(-dict="$dict"); fi
  # The fuzzer reports every new input: that goes to the log; the summary (or the tail on a finding)
  # is printed in one piece once the target is done, so two targets' lines do not interleave.
  if "$program" "${args[@]}" "$work" "$corpus" </dev/null >"$log" 2>&1; then
    { echo "== $name: ${seconds}s =="; grep -E '^(Done|stat::number_of_executed_units)' "$log" || true; } >"$log.summary"
    return 0
  fi
  { echo "== $name: FAILED =="; tail -n 60 "$log"; } >"$log.summary"
  return 1
}

names=() pids=()
failed=()
collect() {  # waits for the oldest running target
  local name="${names[0]}" pid="${pids[0]}"
  names=("${names[@]:1}") pids=("${pids[@]:1}")
  wait "$pid" || failed+=("$name")
  cat "$dir/fuzz-logs/$name.log.summary"
}
while IFS=$'\t' read -r name program corpus dict; do
  [ -n "$name" ] || continue
  while ((${#pids[@]} >= parallel)); do collect; done
  run_target "$name" "$program" "$corpus" "$dict" &
  names+=("$name") pids+=("$!")
done <"$dir/fuzz/fuzz_targets.tsv"
while ((${#pids[@]})); do collect; done

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]} (inputs in $dir/fuzz-artifacts/)" >&2
  exit 1
fi
echo "fuzz: all targets ran ${seconds}s without a finding"
