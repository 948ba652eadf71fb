# Sourced by the other scripts: the compiler cache and the build trees, configured one way everywhere.
#
#   build/release  GCC, RelWithDebInfo: the programs and every test (no benchmarks)
#   build/asan     clang, ASan + UBSan: the unit tests and the fuzz targets, built with the same flags
#                  (the libraries also carry the fuzzer's coverage instrumentation)
#   build/tsan     clang, ThreadSanitizer: only the test programs that use threads
#   build/bench    GCC, Release: the benchmarks (scripts/bench)
#
# QZ_WERROR=0 builds without -Werror (a newer compiler may warn about more than ours does).

# The compiler cache lives outside the clone, so a fresh clone on this machine starts warm; clones at
# other paths share its hits through the base directory.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/qz/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

qz_jobs="$(nproc 2>/dev/null || echo 2)"

# The test programs that start threads (engine core, assets and net; QZUtility's log; QZFramework's
# core and update; the Lua binding's watchdog) live in these four.
qz_tsan_programs="test_engine;test_QZUtility;test_QZFramework;test_lua_binding"
# The Java bridge's tests (test_jvm, ctest label jvm) start a Java VM, which raises SIGSEGV on purpose
# (its own handler must see it) and never frees its arenas: under ASan they run with these options,
# and they are never built for ThreadSanitizer (not listed above), which cannot follow the VM.
qz_jvm_asan_options="handle_segv=0:detect_leaks=0:abort_on_error=1"

# qz_configure <tree> [dir]: configures build/<tree> or <dir> (again each time, so that options edited
# here reach an existing tree).
qz_configure() {
  local tree="$1" dir="${2:-build/$1}" compiler=gcc
  local args=(-DQZ_WERROR="$([ "${QZ_WERROR:-1}" = 0 ] && echo OFF || echo ON)")
  case "$tree" in
    release) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_BUILD_BENCH=OFF) ;;
    asan) compiler=clang
          args+=(-DCMAKE_BUILD_TYPE=Asan -DQZ_BUILD_FUZZ=ON -DQZ_BUILD_APPS=OFF -DQZ_BUILD_BENCH=OFF) ;;
    tsan) compiler=clang
          args+=(-DCMAKE_BUILD_TYPE=Tsan -DQZ_BUILD_APPS=OFF -DQZ_BUILD_BENCH=OFF
                 "-DQZ_TEST_PROGRAMS=$qz_tsan_programs") ;;
    bench) args+=(-DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_BENCH=ON -DQZ_BUILD_TESTS=OFF) ;;
    *) echo "unknown build tree '$tree'" >&2; return 2 ;;
  esac
  # The compiler is chosen when a tree is first configured: a tree made with the other one starts over.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*$([ $compiler = clang ] && echo clang || echo 'g++')" "$dir/CMakeCache.txt"; then
    echo "$dir: was configured with another compiler; configuring it afresh"
    rm -rf "$dir"
  fi
  if [ "$compiler" = clang ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
  else
    CC=gcc CXX=g++ cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
  fi
}

# qz_phase <name> <command...>: runs the command and, when QZ_PHASE_LOG names a file, appends
# "<name>\t<seconds>\t<exit code>" to it. Returns the command's exit code.
qz_phase() {
  local name="$1"; shift
  local start=$SECONDS rc=0
  "$@" || rc=$?
  if [ -n "${QZ_PHASE_LOG:-}" ]; then
    printf '%s\t%s\t%s\n' "$name" "$((SECONDS - start))" "$rc" >>"$QZ_PHASE_LOG"
  fi
  return "$rc"
}
