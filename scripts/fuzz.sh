#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz (clang, with the address and undefined-behaviour
# sanitizers) and runs each one for a bounded time. Fails when a target finds a crash, a sanitizer
# report, a leak or a hang; the input that did it is kept in build/fuzz/artifacts/<target>/.
#
#   scripts/fuzz.sh [seconds]    seconds per target, default 30
#
# Instrumentation: fuzz/CMakeLists.txt gives the targets -fsanitize=fuzzer,address,undefined; the
# libraries they link get -fsanitize=fuzzer-no-link,address,undefined here, through this tree's
# CMAKE_C_FLAGS / CMAKE_CXX_FLAGS (coverage for the fuzzer and the same sanitizers inside them).
# The seed corpora in fuzz/corpus/ are only read; what the fuzzer learns goes to build/fuzz/corpus/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "fuzz.sh: seconds must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi

dir=build/fuzz
jobs="$(nproc 2>/dev/null || echo 2)"
# The compiler cache lives outside the clone, so a fresh clone on this machine starts warm; clones at
# other paths share its hits through the base directory.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/qz/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# -fno-sanitize=function: clang 14 cannot emit that check's prologue data for coroutine functions
# instrumented for coverage ("Cannot represent a difference across sections").
lib_flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

# CC/CXX only count when the tree is first configured; the rest is re-applied every run.
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja \
  -DQZ_BUILD_FUZZ=ON -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_APPS=OFF -DQZ_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$lib_flags" -DCMAKE_CXX_FLAGS="$lib_flags" >/dev/null
cmake --build "$dir" --target qz_fuzz -j "$jobs"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
while IFS=$'\t' read -r name program corpus dict; do
  [ -n "$name" ] || continue
  work="$dir/corpus/$name"
  artifacts="$dir/artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts")
  if [ -n "$dict" ]; then args+=(-dict="$dict"); fi
  echo "== $name: ${seconds}s =="
  # The fuzzer reports every new input; keep that in a log and show its summary, or the tail on a finding.
  log="$dir/logs/$name.log"
  mkdir -p "$dir/logs"
  if "$program" "${args[@]}" "$work" "$corpus" </dev/null >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
  else
    tail -n 60 "$log"
    failed+=("$name")
  fi
done <"$dir/fuzz/fuzz_targets.tsv"

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]} (inputs in $dir/artifacts/)" >&2
  exit 1
fi
echo "fuzz: all targets ran ${seconds}s without a finding"
