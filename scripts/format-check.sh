#!/usr/bin/env bash
# Checks that the C++ lines a change touches are formatted as .clang-format says: the lines changed
# since the base commit, plus uncommitted changes. Fails with the diff that clang-format would apply.
# Lines nobody touched are left alone. clang-format 19 (Debian's clang-format-19), not 14: 14 mangles
# requires-clauses.
#
#   scripts/format-check.sh               base: the merge-base with origin/main (else main), or
#                                         HEAD~1 when that is HEAD itself (on main) or neither exists
#   QZ_FORMAT_BASE=<commit> scripts/format-check.sh
#                                         the lines changed since <commit> (HEAD: uncommitted only)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

case "${1:-}" in
  -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
esac

tool=/usr/bin/clang-format-diff-19
if [ ! -x "$tool" ]; then
  echo "format-check: $tool is missing; run scripts/setup.sh (package clang-format-19)" >&2
  exit 1
fi

base="${QZ_FORMAT_BASE:-}"
if [ -z "$base" ]; then
  for upstream in origin/main main; do
    if git rev-parse -q --verify "$upstream" >/dev/null; then
      base="$(git merge-base HEAD "$upstream" || true)"
      break
    fi
  done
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
# clang-format-diff exits 1 when it has a diff to show; a failure without one is the tool's own.
status=0
fixes="$(printf '%s\n' "$changes" | "$tool" -p1 -binary /usr/bin/clang-format-19)" || status=$?
if ((status)) && [ -z "$fixes" ]; then
  echo "format-check: $tool failed ($status)" >&2
  exit 1
fi
if [ -n "$fixes" ]; then
  printf '%s\n' "$fixes"
  echo "format-check: the changed lines above are not formatted as .clang-format says (since $(git rev-parse --short "$base"))." >&2
  echo "format-check: apply with: git diff -U0 $base | $tool -p1 -binary /usr/bin/clang-format-19 -i" >&2
  exit 1
fi
echo "format-check: the C++ lines changed since $(git rev-parse --short "$base") are formatted"
