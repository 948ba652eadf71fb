#!/usr/bin/env bash
# Checks that the C++ lines a change touches are formatted as .clang-format says (clang-format 14):
# the lines changed since the base commit, plus uncommitted changes. Fails with the diff that
# clang-format would apply. Lines nobody touched are left alone.
#
#   scripts/format-check.sh               base: the merge-base with origin/main, or HEAD~1 when
#                                         that is HEAD itself (on main) or there is no origin/main
#   QZ_FORMAT_BASE=<commit> scripts/format-check.sh
#                                         the lines changed since <commit> (HEAD: uncommitted only)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

case "${1:-}" in
  -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
esac

tool="$(command -v clang-format-diff-14 || command -v clang-format-diff || true)"
if [ -z "$tool" ]; then
  echo "format-check: clang-format-diff-14 is missing; run scripts/setup.sh (package clang-format-14)" >&2
  exit 1
fi

base="${QZ_FORMAT_BASE:-}"
if [ -z "$base" ]; then
  if git rev-parse -q --verify origin/main >/dev/null; then
    base="$(git merge-base HEAD origin/main || true)"
  fi
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base="$(git rev-parse -q --verify HEAD~1 || true)"
  fi
fi
if [ -z "$base" ]; then
  echo "format-check: no base commit to compare with (a single commit); nothing to check"
  exit 0
fi

# `git diff <base>` compares the work tree (committed and uncommitted changes) with the base.
changes="$(git diff -U0 --no-color --relative "$base" -- '*.cpp' '*.h' '*.c' '*.hpp' '*.cc')"
if [ -z "$changes" ]; then
  echo "format-check: no C++ line changed since $(git rev-parse --short "$base")"
  exit 0
fi
fixes="$(printf '%s\n' "$changes" | "$tool" -p1 -binary clang-format-14)"
if [ -n "$fixes" ]; then
  printf '%s\n' "$fixes"
  echo "format-check: the changed lines above are not formatted as .clang-format says (since $(git rev-parse --short "$base"))." >&2
  echo "format-check: apply with: git diff -U0 $base | $tool -p1 -i" >&2
  exit 1
fi
echo "format-check: the C++ lines changed since $(git rev-parse --short "$base") are formatted"
