#!/usr/bin/env bash
# Installs the Debian packages the project needs (only the missing ones), then configures and builds.
# Safe to run again: an up-to-date tree builds in seconds.
#
#   scripts/setup.sh                     release tree (build/release: programs and tests, GCC)
#   scripts/setup.sh --asan              also the sanitizer tree (build/asan, clang: unit tests and
#                                        fuzz targets under ASan + UBSan)
#   scripts/setup.sh --tsan              also the ThreadSanitizer tree (build/tsan, clang: the test
#                                        programs that use threads)
#   scripts/setup.sh --no-release ...    skip the release tree
#   scripts/setup.sh --packages          only install the packages
#
# Every tree builds with -Werror; QZ_WERROR=0 turns that off (for a newer compiler's new warnings).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/trees.sh

trees=(release)
only_packages=0
for arg in "$@"; do
  case "$arg" in
    --asan) trees+=(asan) ;;
    --tsan) trees+=(tsan) ;;
    --no-release) trees=("${trees[@]/release}") ;;
    --packages) only_packages=1 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "setup.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

# --- packages -------------------------------------------------------------------------------------
install_packages() {
  local packages missing=() p
  mapfile -t packages < <(grep -vE '^\s*(#|$)' scripts/packages.txt)
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
      $sudo apt-get update
      $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
  fi
}
qz_phase "setup (packages)" install_packages
((only_packages)) && exit 0

# --- configure and build --------------------------------------------------------------------------
build_tree() {  # tree
  local targets=()
  # The ThreadSanitizer tree needs only its test programs, not every library.
  if [ "$1" = tsan ]; then IFS=';' read -ra targets <<<"$qz_tsan_programs"; targets=(--target "${targets[@]}"); fi
  qz_configure "$1" && cmake --build "build/$1" -j "$qz_jobs" "${targets[@]}"
}
for tree in "${trees[@]}"; do
  [ -n "$tree" ] || continue
  qz_phase "build $tree" build_tree "$tree"
done
