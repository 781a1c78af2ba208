#!/usr/bin/env bash
# The favourite search over a tree of 100,000 files in 10,000 folders with
# 500 archives, offscreen, against
# "find TREE -iname '*.zip' -printf '%h\n' | sort | uniq -c" in the same
# run. Prints the medians and the ratio (target <= 1.5).
#   bench/arvok_favsearch.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${2:-7}
OURS=$BUILD/bin/bench_arvok_favsearch
[ -x "$OURS" ] || cmake --build "$BUILD" --target bench_arvok_favsearch >/dev/null
TREE=$BUILD/bench-data/favsearch-tree
if [ ! -f "$TREE/.complete" ]; then
  rm -rf "$TREE"
  mkdir -p "$TREE"
  # 100 top folders of 100 folders each; 10 files per folder; every 20th
  # folder holds one archive among its files.
  /usr/bin/python3 - "$TREE" <<'PY'
import os, sys
root = sys.argv[1]
n = 0
for a in range(100):
    for b in range(100):
        d = os.path.join(root, "dir%03d" % a, "sub%03d" % b)
        os.makedirs(d)
        for f in range(10):
            name = "file%02d.txt" % f
            if f == 0 and n % 20 == 0:
                name = "Archive%05d.ZIP" % n
            open(os.path.join(d, name), "wb").close()
        n += 1
PY
  touch "$TREE/.complete"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
export QT_QPA_PLATFORM=offscreen HOME="$work" XDG_RUNTIME_DIR="$work/run" SUITE_REGISTRY="$work/registry.db" TMPDIR="$work"

now() { date +%s.%N; }
ours=() peer=()
for _ in $(seq "$RUNS"); do
  line=$("$OURS" "$TREE" 2>/dev/null)
  ours+=("$(echo "$line" | awk '{print $2}')")
  rows=$(echo "$line" | sed 's/.*rows=//')
  t0=$(now); find "$TREE" -iname '*.zip' -printf '%h\n' | sort | uniq -c >/dev/null; t1=$(now)
  peer+=("$(awk "BEGIN {print $t1 - $t0}")")
done
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mo=$(printf '%s\n' "${ours[@]}" | median)
mp=$(printf '%s\n' "${peer[@]}" | median)
printf 'folders with archives          %s\n' "$rows"
printf 'find | sort | uniq -c (median) %.3f s\n' "$mp"
printf 'SearchFolder (median)          %.3f s   ratio %.2f (target <= 1.5)\n' "$mo" "$(awk "BEGIN {print $mo / $mp}")"
