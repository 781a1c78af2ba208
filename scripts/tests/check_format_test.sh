#!/usr/bin/env bash
# scripts/check-format.sh in a scratch repository: it holds every C++ file,
# tracked or new, to .clang-format (a badly formatted line fails whether a
# change touched it or not), names the file and line, checks only the files
# given when some are, and --fix formats in place. Exit 77 (skipped)
# without clang-format.
set -uo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd)
command -v clang-format-14 >/dev/null || command -v clang-format >/dev/null || {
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
mkdir -p "$repo/scripts" "$repo/sub" && cd "$repo" && g init -q .
cp "$SRC/scripts/check-format.sh" scripts/ && cp "$SRC/.clang-format" .
printf '%s\n' 'int One() { return 1; }' 'int Two() { return 2; }' >a.cpp
printf '%s\n' '#pragma once' 'int Three();' >sub/b.h
g add -A && g commit -qm one
expect 0 "a formatted tree" ./scripts/check-format.sh

# A line nobody changed in this commit still fails: the whole tree is held.
printf '%s\n' 'int Add(int a,' '        int b) { return a + b; }' >>a.cpp && g commit -qam two
expect 1 "a committed badly formatted line" ./scripts/check-format.sh
grep -q '^a.cpp:3:' "$scratch/out" || { echo "FAIL: the file and line are not named"; cat "$scratch/out"; failures=$((failures + 1)); }
expect 0 "only the files given" ./scripts/check-format.sh sub/b.h
expect 0 "--fix" ./scripts/check-format.sh --fix
grep -qx 'int Add(int a, int b) { return a + b; }' a.cpp || { echo "FAIL: --fix did not format:"; cat a.cpp; failures=$((failures + 1)); }
expect 0 "after --fix" ./scripts/check-format.sh

# A new file not yet added is held too; one in a header's place as well.
printf '%s\n' 'int Five( ) {return 5;}' >sub/c.cpp
expect 1 "an untracked badly formatted file" ./scripts/check-format.sh
rm sub/c.cpp
printf '%s\n' '#pragma once' 'int  Three( );' >sub/b.h
expect 1 "a badly formatted header" ./scripts/check-format.sh

[ $failures -eq 0 ] && echo "check-format: all cases passed"
exit $((failures != 0))
