#!/usr/bin/env bash
# The whole test suite: sets up and builds both trees, runs every test of the release tree, then
# the unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer, then every fuzz target
# for a bounded time (QZ_FUZZ_SECONDS per target, default 20).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh --asan
jobs="$(nproc 2>/dev/null || echo 2)"

echo "== tests (release) =="
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== unit tests (address + undefined behaviour sanitizers) =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build/asan --output-on-failure -j "$jobs" -L unit

echo "== fuzz targets (bounded run) =="
bash scripts/fuzz.sh "${QZ_FUZZ_SECONDS:-20}"
