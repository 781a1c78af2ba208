#!/usr/bin/env bash
# scripts/check-format.sh in a scratch repository: it checks only the lines
# a change touches (a badly formatted line nobody touched never fails it),
# measures the change from the merge base with main, from the last commit's
# parent on main, or from HEAD in a single commit or a shallow clone, and
# --fix formats just those lines. Exit 77 (skipped) without clang-format.
set -uo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd)
command -v clang-format >/dev/null && command -v clang-format-diff >/dev/null || {
  echo "clang-format is not installed"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-format.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
expect() {  # want-status what command...
  local want=$1 what=$2; shift 2
  "$@" >"$scratch/out" 2>&1
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $what: status $got, wanted $want"; cat "$scratch/out"; failures=$((failures + 1))
  fi
}
g() { git -c user.name=t -c user.email=t@t -c init.defaultBranch=main "$@"; }

repo=$scratch/repo
mkdir -p "$repo/scripts" && cd "$repo" && g init -q .
cp "$SRC/scripts/check-format.sh" scripts/ && cp "$SRC/.clang-format" .
# An untouched line the formatter would join, beside lines a change edits.
printf '%s\n' 'int Add(int a,' '        int b) { return a + b; }' 'int One() { return 1; }' 'int Two() { return 2; }' >a.cpp
g add -A && g commit -qm one
expect 0 "a single commit" ./scripts/check-format.sh

sed -i 's/return 2;/return 3;/' a.cpp
expect 0 "a formatted change beside an unformatted line" ./scripts/check-format.sh
sed -i 's/return 3;/return   3 ;/' a.cpp
expect 1 "a badly formatted change" ./scripts/check-format.sh
grep -q 'return 3;' "$scratch/out" || { echo "FAIL: the output does not show the line as wanted"; failures=$((failures + 1)); }
expect 0 "--fix" ./scripts/check-format.sh --fix
grep -qx 'int Two() { return 3; }' a.cpp && grep -qx '        int b) { return a + b; }' a.cpp ||
  { echo "FAIL: --fix did not format just the changed line:"; cat a.cpp; failures=$((failures + 1)); }
g commit -qam two
expect 0 "the last commit on main, formatted" ./scripts/check-format.sh
printf '%s\n' 'int Five( ) {return 5;}' >b.cpp && g add b.cpp && g commit -qm bad
expect 1 "the last commit on main, badly formatted" ./scripts/check-format.sh
g reset -q --hard HEAD~1

g checkout -qb topic
printf '%s\n' 'int Four( ) {return 4;}' >>a.cpp && g commit -qam three && g commit -q --allow-empty -m four
expect 1 "a branch's earlier commit, badly formatted (from the merge base)" ./scripts/check-format.sh
expect 0 "a given base after the bad commit" ./scripts/check-format.sh HEAD~1
expect 2 "a base that is no commit" ./scripts/check-format.sh no-such-commit

g clone -q --depth 1 "file://$repo" "$scratch/shallow" 2>/dev/null
cd "$scratch/shallow" && expect 0 "a shallow clone of the bad branch" ./scripts/check-format.sh

[ $failures -eq 0 ] && echo "check-format: all cases passed"
exit $((failures != 0))
