#!/usr/bin/env bash
# The archive tools as a person runs them, beside zip and unzip on the same
# data, in paired rounds (bench/paired.sh): the fixed cost of a run on a
# small archive, one-entry rewrites of a large one, and peak memory.
#   bench/zip_cli_bench.sh [BUILD_BIN_DIR]      (default build/bin)
# STEPS picks steps (default "small large"):
#   small  650 files (about 14 MB of text): zipcli test, extract and add
#          (at level 9, its default: zip with -9),
#          ziplist, against unzip -tq, unzip -q, zip -q -r -9 -D and unzip -l
#   large  65,000 small files: extract (peak memory), and one entry deleted
#          from and added to zip's archive of them (zipcli delete and add,
#          against zip -d and zip -u); the results must be the same bytes
#          as zip's for the delete, and pass unzip -t for the add
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build/bin}")
REPS=${REPS:-11}
STEPS=${STEPS:-small large}
for t in zipcli ziplist; do [ -x "$BIN/$t" ] || { echo "build $t first"; exit 1; }; done
for p in zip unzip /usr/bin/python3 /usr/bin/time; do command -v "$p" >/dev/null || { echo "missing $p"; exit 1; }; done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zipclibench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/paired.sh"

echo "building the corpus in $WORK ..."
/usr/bin/python3 - "$WORK" "$STEPS" <<'PY'
import os, random, sys
root, steps = sys.argv[1], sys.argv[2].split()
rnd = random.Random(7)
words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rnd.randint(2, 10))) for _ in range(3000)]
def text(n):
    return (' '.join(rnd.choice(words) for _ in range(n // 5 + 1)))[:n].encode()
if 'small' in steps:
    for i in range(650):
        d = os.path.join(root, 'small', 'd%02d' % (i // 50))
        os.makedirs(d, exist_ok=True)
        open(os.path.join(d, 'f%04d.txt' % i), 'wb').write(text(rnd.randint(200, 40000)))
if 'large' in steps:
    for i in range(65000):
        d = os.path.join(root, 'large', 'd%03d' % (i // 100))
        if i % 100 == 0: os.makedirs(d)
        open(os.path.join(d, 'f%05d.txt' % i), 'wb').write(text(rnd.randint(60, 900)))
PY

paired_header
for step in $STEPS; do
  (cd "$WORK" && zip -q -r -D "$WORK/$step.zip" "$step")
  if [ "$step" = small ]; then
    paired "small test" "$WORK" "" "'$BIN/zipcli' test '$WORK/small.zip'" "$WORK" "" "unzip -tq '$WORK/small.zip'"
    paired "small list" "$WORK" "" "'$BIN/ziplist' '$WORK/small.zip'" "$WORK" "" "unzip -l '$WORK/small.zip'"
    paired "small add -9" "$WORK" "rm -f '$WORK/ours.zip'" "'$BIN/zipcli' add '$WORK/ours.zip' --recurse --dirnames small" \
      "$WORK" "rm -f '$WORK/peer.zip'" "zip -q -r -9 -D '$WORK/peer.zip' small"
  fi
  paired "$step extract" "$WORK" "rm -rf '$WORK/xo'; mkdir -p '$WORK/xo'" "'$BIN/zipcli' extract '$WORK/$step.zip' '$WORK/xo' --dirnames" \
    "$WORK" "rm -rf '$WORK/xp'; mkdir -p '$WORK/xp'" "unzip -q -o '$WORK/$step.zip' -d '$WORK/xp'"
  diff -r "$WORK/xo" "$WORK/xp" >/dev/null || echo "  extracted trees differ!"
  rm -rf "$WORK/xo" "$WORK/xp" "$WORK/ours.zip" "$WORK/peer.zip"
  if [ "$step" = large ]; then
    echo "one more line" >"$WORK/extra.txt"
    paired "large delete one" "$WORK" "cp '$WORK/large.zip' '$WORK/o1.zip'" "'$BIN/zipcli' delete '$WORK/o1.zip' large/d300/f30000.txt" \
      "$WORK" "cp '$WORK/large.zip' '$WORK/p1.zip'" "zip -q -d '$WORK/p1.zip' large/d300/f30000.txt"
    cmp -s "$WORK/o1.zip" "$WORK/p1.zip" || echo "  the archives after delete differ!"
    paired "large add one" "$WORK" "cp '$WORK/large.zip' '$WORK/o1.zip'" "'$BIN/zipcli' add '$WORK/o1.zip' --update extra.txt" \
      "$WORK" "cp '$WORK/large.zip' '$WORK/p1.zip'" "zip -q -u '$WORK/p1.zip' extra.txt"
    unzip -tq "$WORK/o1.zip" >/dev/null || echo "  the rewritten archive fails unzip -t!"
    rm -f "$WORK/o1.zip" "$WORK/p1.zip" "$WORK/extra.txt"
  fi
done
echo "threads: ${ARCHIVE_ENGINE_THREADS:-auto} of $(nproc) cores; load now $(cut -d' ' -f1-3 /proc/loadavg)"
