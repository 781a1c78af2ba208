#!/usr/bin/env bash
# Checks that the C++ lines a change touches are formatted as .clang-format
# says. Only the changed lines are checked (clang-format-diff), so a line
# nobody touched never fails the check, whatever the formatter would make
# of it.
#
# The change is what the working tree holds beyond a base commit:
#   - FORMAT_BASE, or the first argument, when given (a commit or ref);
#   - else the merge base with main (origin/main first) when HEAD is on a
#     branch off it: the whole branch, committed or not;
#   - else HEAD's first parent: the last commit (on main, everything the
#     last merge brought in), and what is not committed yet;
#   - else (a single commit, or a shallow clone without the parent) HEAD:
#     only what is not committed yet.
# Prints the lines as the formatter wants them and fails when there are
# any; with --fix (before the base) formats those lines in place instead.
# Without clang-format the check is skipped, and fails under CI.
set -uo pipefail
cd "$(dirname "$0")/.."

CI=${CI:-}
case "${CI,,}" in true | 1 | yes) in_ci=1 ;; *) in_ci=0 ;; esac

format_diff=""
for tool in clang-format-diff-14 clang-format-diff; do
  if command -v "$tool" >/dev/null; then format_diff=$tool; break; fi
done
if [ -z "$format_diff" ] || ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed; the format of changed lines was not checked" >&2
  [ $in_ci -eq 1 ] && exit 1
  exit 0
fi
if ! git rev-parse --verify -q HEAD >/dev/null; then
  echo "check-format: not a git checkout with a commit; nothing to compare" >&2
  exit 0
fi

# The commit the change is measured from (see above).
choose_base() {
  if [ -n "${1:-${FORMAT_BASE:-}}" ]; then
    git rev-parse --verify -q "${1:-${FORMAT_BASE:-}}^{commit}" || return 1
    return 0
  fi
  local head ref mb
  head=$(git rev-parse HEAD)
  for ref in origin/main main; do
    mb=$(git merge-base HEAD "$ref" 2>/dev/null) || continue
    if [ "$mb" != "$head" ]; then echo "$mb"; return 0; fi
    break
  done
  git rev-parse --verify -q 'HEAD^1^{commit}' 2>/dev/null || echo "$head"
}

fix=()
if [ "${1:-}" = --fix ]; then fix=(-i); shift; fi
base=$(choose_base "${1:-}") || { echo "check-format: no such commit: ${1:-${FORMAT_BASE:-}}" >&2; exit 2; }
patterns=('*.cpp' '*.h' '*.hpp' '*.cc' '*.c')
out=$(git diff -U0 --no-color --no-ext-diff --diff-filter=ACMR "$base" -- "${patterns[@]}" |
  "$format_diff" -p1 -binary clang-format "${fix[@]}") || { echo "check-format: $format_diff failed" >&2; exit 2; }
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "check-format: the changed lines above are not formatted as .clang-format says" \
    "(since $(git rev-parse --short "$base"); scripts/check-format.sh --fix formats them)" >&2
  exit 1
fi
exit 0
