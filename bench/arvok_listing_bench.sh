#!/usr/bin/env bash
# The archive manager's list on the 65,535-entry archive of
# bench/zip_list_bench.sh, offscreen: LoadArchive to the first painted rows
# (classic style; explorer style at the root) and each sort code, against
# "unzip -Z1 ARCHIVE | sort -f" in the same run, and Find Now "*.txt" over
# the whole archive against "unzip -Z1 ARCHIVE | grep -i '\.txt$'". Prints
# the medians and the ratios (targets: open and show <= 1.0, each sort and
# the find <= 0.5).
#   bench/arvok_listing_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${2:-7}
OURS=$BUILD/bin/bench_arvok_listing
[ -x "$OURS" ] || cmake --build "$BUILD" --target bench_arvok_listing >/dev/null
command -v unzip >/dev/null || { echo "unzip missing"; exit 1; }
ARCHIVE=$BUILD/bench-data/entries65535.zip
# The archive is made by the directory reader's benchmark.
[ -f "$ARCHIVE" ] || bench/zip_list_bench.sh "$BUILD" 1 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
export QT_QPA_PLATFORM=offscreen HOME="$work" XDG_RUNTIME_DIR="$work/run" SUITE_REGISTRY="$work/registry.db" TMPDIR="$work"

now() { date +%s.%N; }
: >"$work/ours.txt"
peer=()
grep_peer=()
for _ in $(seq "$RUNS"); do
  "$OURS" "$ARCHIVE" 2>/dev/null >>"$work/ours.txt"
  t0=$(now); unzip -Z1 "$ARCHIVE" | LC_ALL=C sort -f >/dev/null; t1=$(now)
  peer+=("$(awk "BEGIN {print $t1 - $t0}")")
  t0=$(now); unzip -Z1 "$ARCHIVE" | grep -i '\.txt$' >/dev/null; t1=$(now)
  grep_peer+=("$(awk "BEGIN {print $t1 - $t0}")")
done
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mp=$(printf '%s\n' "${peer[@]}" | median)
printf 'entries                       %s\n' "$(unzip -Z1 "$ARCHIVE" | wc -l)"
printf 'unzip -Z1 | sort -f (median)  %.3f s\n' "$mp"
for key in open_classic open_explorer sort1 sort2 sort3 sort4 sort5 sort6 sort7; do
  m=$(awk -v k="$key" '$1 == k {print $2}' "$work/ours.txt" | median)
  target=0.50
  case $key in open_*) target=1.00 ;; esac
  printf '%-14s %.3f s   ratio %.2f (target <= %s)\n' "$key" "$m" "$(awk "BEGIN {print $m / $mp}")" "$target"
done
mg=$(printf '%s\n' "${grep_peer[@]}" | median)
m=$(awk '$1 == "find_txt" {print $2}' "$work/ours.txt" | median)
printf 'unzip -Z1 | grep -i (median) %.3f s\n' "$mg"
printf '%-14s %.3f s   ratio %.2f (target <= 0.50)\n' find_txt "$m" "$(awk "BEGIN {print $m / $mg}")"
