#!/usr/bin/env bash
# Regenerates docs/lua-api.md, the Lua API reference, from `qzgame --dump-api` and the /*# */ doc
# blocks of the exports (apps/qzapidoc). Builds qzgame and qzapidoc in build/release first.
#   bash scripts/lua-api.sh          write docs/lua-api.md
#   bash scripts/lua-api.sh --check  only check it is current and every export has a doc block
# A missing doc block is reported as "FILE:LINE: NAME has no /*# */ doc block" (the registration);
# the exit code is then 1 (the file is still written without the member).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
case "${1:-}" in
  -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
esac
tree="${QZ_TREE:-build/release}"
cmake --build "$tree" -j "${QZ_JOBS:-4}" --target qzgame qzapidoc >/dev/null
dump="$(mktemp)"
trap 'rm -f "$dump"' EXIT
"$tree/apps/qzgame" --dump-api >"$dump"
"$tree/apps/qzapidoc" ${1:+"$1"} "$dump" "$root" docs/lua-api.md
