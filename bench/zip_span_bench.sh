#!/usr/bin/env bash
# Spanned sets: WriteSpan of a stored archive of SIZE_MB (default 1024) into
# 100 MB and 1.44 MB part files against "split -b" (the floor) and
# "zip -s"; ReadSpan of the same sets against "cat" and "zip -s 0".
# Prints wall times, the ratios to split and cat (target 1.5 or less) and
# our peak memory.
#   bench/zip_span_bench.sh [BUILD_DIR] [SIZE_MB]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SIZE_MB=${2:-1024}
OURS=$BUILD/bin/bench_zip_span
[ -x "$OURS" ] || cmake --build "$BUILD" --target bench_zip_span >/dev/null
command -v zip >/dev/null || { echo "zip missing"; exit 1; }

DATA=$BUILD/bench-data/span
mkdir -p "$DATA"
ARCHIVE=$DATA/big$SIZE_MB.zip
if [ ! -f "$ARCHIVE" ]; then
  rm -rf "$DATA/tree" && mkdir -p "$DATA/tree"
  for i in $(seq 1 $((SIZE_MB / 64))); do head -c $((64 * 1024 * 1024)) /dev/urandom > "$DATA/tree/f$i.bin"; done
  (cd "$DATA" && zip -q -0 -r "big$SIZE_MB.zip" tree)
  rm -rf "$DATA/tree"
fi

# The best wall time of three runs of a command, with OUT emptied before
# each run (page-cache writeback of the previous tool otherwise decides).
best() {
  local out=$1; shift
  local b=
  for _ in 1 2 3; do
    rm -rf "$out" && mkdir -p "$out" && sync
    local t0 t1
    t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N)
    local d; d=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$d < $b" | bc -l)" = 1 ]; then b=$d; fi
  done
  printf '%.2f' "$b"
}

for label in 100m:104857600 1440k:1474560; do
  name=${label%%:*}; bytes=${label##*:}
  W=$DATA/w && rm -rf "$W" && mkdir -p "$W"
  s=$(best "$W/split" split -b "$bytes" "$ARCHIVE" "$W/split/part")
  o=$(best "$W/ours" "$OURS" write "$ARCHIVE" "$W/ours/set.zip" "$bytes")
  z=$(best "$W/zip" zip -q "$ARCHIVE" --out "$W/zip/set.zip" -s "$name")
  last=$(ls "$W/ours" | sort | tail -1)
  c=$(best "$W/cat" sh -c "cat '$W'/split/part* > '$W/cat/out'")
  r=$(best "$W/joined" "$OURS" read "$W/ours/$last" "$W/joined/j.zip")
  zr=$(best "$W/zipjoined" zip -q -s 0 "$W/zip/set.zip" --out "$W/zipjoined/j.zip")
  cmp -s "$W/joined/j.zip" "$ARCHIVE" || { echo "joined archive differs"; exit 1; }
  /usr/bin/time -f "%M" -o "$W/mem" "$OURS" read "$W/ours/$last" "$W/joined/k.zip"
  echo "$name parts of ${SIZE_MB} MiB: write ours ${o}s, split ${s}s, zip -s ${z}s; ratio to split $(echo "$o / $s" | bc -l | xargs printf '%.2f')"
  echo "$name join: ours ${r}s, cat ${c}s, zip -s 0 ${zr}s; ratio to cat $(echo "$r / $c" | bc -l | xargs printf '%.2f'); join peak memory $(cat "$W/mem") KiB"
  rm -rf "$W"
done
