#!/usr/bin/env bash
# Checks that every C++ file the repository holds is formatted as
# .clang-format says. The whole tree was formatted once (the commits in
# .git-blame-ignore-revs), so an editor that formats on save rewrites only
# what its user changed, and the check can hold every file.
#
# Prints the files and lines the formatter would change and fails when
# there are any; with --fix formats those files in place instead. Files
# given as arguments are checked instead of the whole tree.
# Without clang-format the check is skipped, and fails under CI.
set -uo pipefail
cd "$(dirname "$0")/.."

CI=${CI:-}
case "${CI,,}" in true | 1 | yes) in_ci=1 ;; *) in_ci=0 ;; esac

formatter=""
for tool in clang-format-14 clang-format; do
  if command -v "$tool" >/dev/null; then formatter=$tool; break; fi
done
if [ -z "$formatter" ]; then
  echo "check-format: clang-format is not installed; the format was not checked" >&2
  [ $in_ci -eq 1 ] && exit 1
  exit 0
fi

fix=0
if [ "${1:-}" = --fix ]; then fix=1; shift; fi
files=()
if [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files and new ones not yet added, as the work tree holds them.
  while IFS= read -r -d '' f; do [ -f "$f" ] && files+=("$f"); done < <(
    git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.c')
else
  echo "check-format: not a git checkout; name the files to check" >&2
  exit 2
fi
[ ${#files[@]} -eq 0 ] && exit 0

if [ $fix -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" -i || {
    echo "check-format: $formatter failed" >&2; exit 2; }
  exit 0
fi
out=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" --dry-run 2>&1)
status=$?
if [ -n "$out" ]; then
  printf '%s\n' "$out" | grep -E '^[^ ].*: (warning|error):' | sort -u
  echo "check-format: the lines above are not formatted as .clang-format says" \
    "(scripts/check-format.sh --fix formats them)" >&2
  exit 1
fi
[ $status -ne 0 ] && { echo "check-format: $formatter failed" >&2; exit 2; }
exit 0
