#!/usr/bin/env bash
# stress-tests.sh [N] [ctest options...]
# Builds build/ as ./test.sh does, then runs every test N times (20 when not
# given) at full parallelism while as many busy processes as there are
# processors load the machine, and names each test that failed at least
# once. A test that fails under load is a fault: in the code, or in a test
# that assumes timing. A failing test's output is kept in build/stress-tests.log.
# Extra options go to ctest (for instance -R Registry).
set -uo pipefail
cd "$(dirname "$0")/.."
N=${1:-20}
shift $(($# > 0 ? 1 : 0))
case $N in '' | *[!0-9]* | 0) echo "usage: $0 [N] [ctest options...]" >&2; exit 2 ;; esac
JOBS=$(nproc)
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build.configure.log 2>&1 \
  || { cat build.configure.log; echo "stress-tests.sh: configure failed" >&2; exit 1; }
cmake --build build -j "$JOBS" || { echo "stress-tests.sh: build failed" >&2; exit 1; }

hogs=()
stop_hogs() {
  local p
  for p in "${hogs[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${hogs[@]}"; do wait "$p" 2>/dev/null; done
  hogs=()
}
trap stop_hogs EXIT
for ((i = 0; i < JOBS; i++)); do
  (while :; do :; done) &
  hogs+=($!)
done

failed=build/Testing/Temporary/LastTestsFailed.log
rm -f "$failed"
s=$SECONDS
(cd build && ctest -j "$JOBS" --repeat until-fail:"$N" --timeout 300 --output-on-failure -LE fuzz "$@" >stress-tests.log 2>&1)
rc=$?
stop_hogs
summary=$(grep -E '^[0-9]+% tests passed|^Total Test time' build/stress-tests.log)
echo "stress-tests.sh: each test up to $N times, -j $JOBS, beside $JOBS busy processes, $((SECONDS - s)) s"
echo "$summary"
if [ -s "$failed" ]; then
  echo "failed at least once ($(wc -l <"$failed")):"
  cut -d: -f2- "$failed" | sed 's/^/  /'
  echo "(output: build/stress-tests.log)"
  exit 1
fi
if [ $rc -ne 0 ]; then
  echo "ctest failed (exit $rc) without naming a test; see build/stress-tests.log" >&2
  exit 1
fi
echo "no test failed"
