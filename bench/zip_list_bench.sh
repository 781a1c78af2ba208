#!/usr/bin/env bash
# Lists a 65,535-entry archive with our directory reader and with
# "unzip -Z1", side by side, and prints the ratio of the median wall times
# (target: 0.5 or less) and our peak memory.
#   bench/zip_list_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${2:-11}
OURS=$BUILD/bin/bench_zip_list
[ -x "$OURS" ] || cmake --build "$BUILD" --target bench_zip_list >/dev/null
command -v unzip >/dev/null || { echo "unzip missing"; exit 1; }
command -v zip >/dev/null || { echo "zip missing"; exit 1; }

DATA=$BUILD/bench-data
ARCHIVE=$DATA/entries65535.zip
if [ ! -f "$ARCHIVE" ]; then
  mkdir -p "$DATA/tree"
  /usr/bin/python3 - "$DATA/tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(256):
    os.makedirs(os.path.join(root, "d%03d" % d), exist_ok=True)
for i in range(65535 - 256):
    with open(os.path.join(root, "d%03d" % (i % 256), "file%05d.txt" % i), "w") as f:
        f.write("x" * (i % 50))
PY
  (cd "$DATA/tree" && zip -q -r -0 "../entries65535.zip" .)
  rm -rf "$DATA/tree"
fi
count=$(unzip -Z1 "$ARCHIVE" | wc -l)
ours_count=$("$OURS" "$ARCHIVE" 2>/dev/null | wc -l)
[ "$count" = "$ours_count" ] || { echo "listings differ: unzip $count, ours $ours_count"; exit 1; }

now() { date +%s.%N; }
ours=() peer=()
for _ in $(seq "$RUNS"); do
  t0=$(now); "$OURS" "$ARCHIVE" >/dev/null 2>&1; t1=$(now)
  unzip -Z1 "$ARCHIVE" >/dev/null; t2=$(now)
  ours+=("$(awk "BEGIN {print $t1 - $t0}")") peer+=("$(awk "BEGIN {print $t2 - $t1}")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mo=$(median "${ours[@]}") mp=$(median "${peer[@]}")
rss=$("$OURS" "$ARCHIVE" 2>&1 >/dev/null | awk '/peak_rss_kb/ {print $2}')
printf 'entries              %s\n' "$count"
printf 'ours (median of %s)   %.3f s\n' "$RUNS" "$mo"
printf 'unzip -Z1 (median)   %.3f s\n' "$mp"
printf 'ratio ours/unzip     %.2f (target <= 0.50)\n' "$(awk "BEGIN {print $mo / $mp}")"
printf 'our peak memory      %s KiB\n' "$rss"
