#!/usr/bin/env bash
# Installs what is missing, checks the module order, builds everything, runs
# every test; then builds the Qt-free libraries again with AddressSanitizer
# and UndefinedBehaviorSanitizer (and, with clang, the fuzz targets) and runs
# those tests too.
set -uo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=$(nproc)
export CI=${CI:-}
# Under CI a skipped test fails the run (unless no package can supply what
# it missed): a machine without the test tools would otherwise pass unrun.
case "${CI,,}" in true | 1 | yes) in_ci=1 ;; *) in_ci=0 ;; esac
export DEBIAN_FRONTEND=noninteractive
# Let ccache reuse objects across checkouts in other folders (CI clones anew).
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

T0=$SECONDS
stage() { # name, start second
  printf '== %-28s %4ds\n' "$1" $((SECONDS - $2))
}
fail() {
  echo "test.sh: $*" >&2
  df -h . >&2 # shows at once whether the disk ran full
  exit 1
}

# The tests run in scratch folders of their own: the user's Trash, registry
# store and XDG folders must come out of the run as they went in.
before=$(mktemp)
trap 'rm -f "$before"' EXIT
./scripts/user-folders.sh snapshot "$before"

echo "test.sh: $(df -h --output=avail . | tail -1 | tr -d ' ') free on this disk; both builds take about 8G"

s=$SECONDS
./scripts/setup-deps.sh || fail "installing dependencies failed"
stage "dependencies" $s

s=$SECONDS
# A module links only to modules above it (docs/ARCHITECTURE.md's list).
./scripts/check-module-order.py || fail "a module links to a module below it"
# Work files beside a target are named by the one function that makes them fit.
./scripts/check-names-beside.py || fail "a work file's name is made by hand"
# Reads, writes and "is it there" go through the file helper, but in the files docs/conventions.md lists.
./scripts/check-raw-io.py || fail "a file calls the system directly"
# Test hooks stay in testing headers, out of what ships.
./scripts/check-test-hooks.py || fail "a test hook reaches a program"
stage "module order, names" $s

s=$SECONDS
# Every C++ file is formatted as .clang-format says.
./scripts/check-format.sh || fail "C++ files are not formatted (scripts/check-format.sh --fix)"
stage "format of the tree" $s

s=$SECONDS
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build.configure.log 2>&1 \
  || { cat build.configure.log; fail "configure failed"; }
cmake --build build -j "$JOBS" || fail "build failed"
stage "build" $s

s=$SECONDS
rm -f build/ctest-junit.xml
(cd build && ctest -j "$JOBS" --output-on-failure --timeout 300 -LE fuzz --output-junit "$ROOT/build/ctest-junit.xml")
rc_main=$?
stage "tests" $s

# Second build: only the modules without Qt, instrumented.
CC_SAN=gcc; CXX_SAN=g++; FUZZ=OFF
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  CC_SAN=clang; CXX_SAN=clang++; FUZZ=ON
fi
s=$SECONDS
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=$CC_SAN -DCMAKE_CXX_COMPILER=$CXX_SAN \
  -DSUITE_WITH_QT=OFF -DSUITE_SANITIZE=ON -DSUITE_FUZZ=$FUZZ -DSUITE_BENCH=OFF >build-san.configure.log 2>&1 \
  || { cat build-san.configure.log; fail "configure (sanitizers) failed"; }
cmake --build build-san -j "$JOBS" || fail "build (sanitizers) failed"
stage "build (sanitizers)" $s

s=$SECONDS
rm -f build-san/ctest-junit.xml
(cd build-san && ctest -j "$JOBS" --output-on-failure --timeout 300 --output-junit "$ROOT/build-san/ctest-junit.xml")
rc_san=$?
stage "tests (sanitizers, fuzz)" $s

./scripts/user-folders.sh compare "$before"
rc_folders=$?

# Every skipped test, with its reason, in every run.
rc_skipped=0
for run in build build-san; do
  ./scripts/skipped-tests.py "$run" "$run/ctest-junit.xml"
  case $? in
    0) ;;
    1) if [ $in_ci -eq 1 ]; then
         rc_skipped=1
         echo "test.sh: $run skipped tests, and under CI a skipped test is a failure"
       fi ;;
    *) rc_skipped=1; echo "test.sh: $run left no record of which tests ran" ;;
  esac
done

stage "total" $T0
if [ $rc_main -ne 0 ] || [ $rc_san -ne 0 ] || [ $rc_folders -ne 0 ] || [ $rc_skipped -ne 0 ]; then
  echo "test.sh: FAILED (main $rc_main, sanitizers $rc_san, user folders $rc_folders, skipped $rc_skipped)"
  exit 1
fi
echo "test.sh: all tests passed"
