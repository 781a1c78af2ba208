#!/usr/bin/env bash
# Times whole host runs over a 20 x 20 folder list in a scratch store: the
# host started, the extension loaded and the menu built and printed
# (--list). The popup itself is timed in process by bench_vantro_menu.
# Usage: bench/vantro_rightclick.sh [RUNS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN="$ROOT/build/bin"
runs=${1:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SUITE_REGISTRY="$work/registry.db" XDG_CONFIG_HOME="$work/config"
"$BIN/vantrodemo" "$work/folders" 20 20
"$BIN/vantro-shellhost" --register "$BIN/libvantro.so"
echo a > "$work/a.txt"

start=$(date +%s%N)
for _ in $(seq "$runs"); do "$BIN/vantro-shellhost" --list "$work/a.txt" >/dev/null; done
end=$(date +%s%N)
echo "host --list, 20 x 20 list: $(( (end - start) / runs / 1000 )) us per run ($runs runs)"
