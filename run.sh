#!/usr/bin/env bash
# ./run.sh [qiv|arvok|vantroc|vantro-shellhost|glimra-host] [args...]
# Installs what is missing, builds, and starts one of the suite's tools.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

tool=${1:-qiv}
[ $# -gt 0 ] && shift

case "$tool" in
  qiv|arvok|vantroc|vantro|vantro-shellhost|glimra|glimra-host) ;;
  -h|--help|help)
    echo "usage: ./run.sh [qiv|arvok|vantroc|vantro-shellhost|glimra-host] [args...]"
    exit 0 ;;
  *) echo "run.sh: unknown tool '$tool' (qiv, arvok, vantroc, vantro-shellhost, glimra-host)" >&2; exit 2 ;;
esac
[ "$tool" = vantro ] && tool=vantro-shellhost
[ "$tool" = glimra ] && tool=glimra-host

./scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

exe="$ROOT/build/bin/$tool"
if [ ! -x "$exe" ]; then
  echo "run.sh: $tool is not built yet."
  echo "Built tools:"
  for t in qiv arvok vantroc vantro-shellhost glimra-host; do
    [ -x "$ROOT/build/bin/$t" ] && echo "  $t"
  done
  exit 2
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "  Run it on a desktop session, or without a screen:"
  echo "    QT_QPA_PLATFORM=offscreen ./run.sh $tool"
  echo "  or under a virtual X server:"
  echo "    xvfb-run -a ./run.sh $tool"
  exit 2
fi

# A tool may need a prepared demo (a scratch program folder and so on).
if [ -x "scripts/demo-$tool.sh" ]; then
  exec "scripts/demo-$tool.sh" "$exe" "$@"
fi
exec "$exe" "$@"
