#!/usr/bin/env bash
# scripts/monkey.sh PROGRAM [SECONDS] [SEED]
# A seeded random walk over the active window of one of the suite's
# programs (qiv, arvok, vantroc, vantro-shellhost, glimra-host): its menus,
# buttons, lists and keys, for SECONDS (default 300), driven through the
# journey layer (testsupport/journey/monkey.py) on an X server and buses of
# its own. The program is built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-monkey/ (configured here).
# It fails on a crash, a silent end, a sanitizer report, a hang or an active
# window that is disabled, and prints the seed that replays the walk
# (SEED defaults to the time). Not part of ./test.sh.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
tool=${1:?usage: scripts/monkey.sh PROGRAM [SECONDS] [SEED]}
seconds=${2:-300}
seed=${3:-$(date +%s)}
case "$tool" in
  qiv|arvok|vantroc|vantro-shellhost|glimra-host) ;;
  *) echo "monkey.sh: unknown program '$tool' (qiv, arvok, vantroc, vantro-shellhost, glimra-host)" >&2; exit 2 ;;
esac
JOBS=${JOBS:-4}
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

B=build-monkey
cmake -S . -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON -DSUITE_BENCH=OFF >"$B.configure.log" 2>&1 \
  || { cat "$B.configure.log"; echo "monkey.sh: configure failed" >&2; exit 2; }
targets=("$tool" suite_isolate)
[ "$tool" = qiv ] && targets+=(qivdump qivback)
# what the demo scripts start besides the program
[ "$tool" = vantroc ] && targets+=(vantroc-demo-store)
[ "$tool" = vantro-shellhost ] && targets+=(vantro vantrodemo)
cmake --build "$B" -j "$JOBS" --target "${targets[@]}" >"$B.build.log" 2>&1 \
  || { tail -40 "$B.build.log"; echo "monkey.sh: build failed" >&2; exit 2; }

logs=$(mktemp -d "${TMPDIR:-/tmp}/monkey-$tool.XXXXXX")
trap 'rm -rf "$logs"' EXIT
demo=""
# A demo script that ends by exec-ing the program prepares its files.
if [ -x "scripts/demo-$tool.sh" ] && tail -n 3 "scripts/demo-$tool.sh" | grep -q '^exec "\$exe"'; then
  demo="$ROOT/scripts/demo-$tool.sh"
fi
export MONKEY_PROGRAM="$ROOT/$B/bin/$tool" MONKEY_SEED="$seed" MONKEY_SECONDS="$seconds" MONKEY_DEMO="$demo"
export MONKEY_LOGS="$logs" JOURNEY_OUTPUT="$ROOT/$B/monkey-$tool"
# The extension's host ends after each command; it is started again.
[ "$tool" = vantro-shellhost ] && export MONKEY_RESTART=1
# Reports go to files the walk looks at after every step; Qt's own
# allocations at exit are no finding of ours.
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1"
set +e
"$B/bin/suite_isolate" /usr/bin/python3 testsupport/journey/run_journey.py testsupport/journey/monkey.py
rc=$?
set -e
if [ $rc -ne 0 ]; then
  echo "monkey.sh: FAILED ($tool, seed $seed); replay: scripts/monkey.sh $tool $seconds $seed" >&2
  echo "monkey.sh: evidence in $JOURNEY_OUTPUT" >&2
fi
exit $rc
