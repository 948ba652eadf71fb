#!/usr/bin/env bash
# Installs the Debian packages the project needs (only the missing ones), then configures and builds.
# Safe to run again: an up-to-date tree builds in seconds.
#
#   scripts/setup.sh            release tree (build/release)
#   scripts/setup.sh --asan     also the sanitizer tree (build/asan: unit tests under ASan + UBSan)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

want_asan=0
for arg in "$@"; do
  case "$arg" in
    --asan) want_asan=1 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "setup.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

# --- packages -------------------------------------------------------------------------------------
mapfile -t packages < <(grep -vE '^\s*(#|$)' scripts/packages.txt)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

# --- configure and build --------------------------------------------------------------------------
jobs="$(nproc 2>/dev/null || echo 2)"
# The compiler cache lives outside the clone, so a fresh clone on this machine starts warm; clones at
# other paths share its hits through the base directory.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/qz/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

configure() {  # dir, extra cmake args...
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  fi
}

configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$jobs"

if ((want_asan)); then
  configure build/asan -DCMAKE_BUILD_TYPE=Asan -DQZ_BUILD_APPS=OFF -DQZ_BUILD_BENCH=OFF
  cmake --build build/asan -j "$jobs"
fi
