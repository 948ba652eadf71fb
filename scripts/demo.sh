#!/usr/bin/env bash
# The main job: sets up, builds, and runs the game headless for a few seconds, printing its log.
# Extra arguments go to qzgame (see build/release/apps/qzgame --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
exec build/release/apps/qzgame --seconds 3 --save build/demo-save "$@"
