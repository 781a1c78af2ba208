#!/usr/bin/env bash
# Times our engines against zip and unzip on the same data, side by side in
# one run, and prints the ratios (ours / peer; below 1 is faster, smaller or
# cheaper).
#   bench/zip_engines.sh [BUILD_BIN_DIR]      (default build/bin)
# Each step runs ours and the peer's alternately REPS times (default 5) and
# prints the medians of wall time and of CPU (user+sys), the ratios of the
# medians with the spread of the paired ratios (lowest-highest), the peak
# memory, and the load average when the step started. STEPS picks steps
# (default "mixed small large"); "large" is one 1 GiB entry, extracted and
# tested. zip runs with -D (no folder entries), as ours does, which also
# keeps the 65,000-file archive within the classic format's entry limit.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build/bin}")
RUN="$BIN/engine_run"
REPS=${REPS:-5}
STEPS=${STEPS:-mixed small large}
[ -x "$RUN" ] || { echo "build engine_run first (cmake --build build --target engine_run)"; exit 1; }
for p in zip unzip /usr/bin/python3 /usr/bin/time; do command -v "$p" >/dev/null || { echo "missing $p"; exit 1; }; done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zipbench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
echo "building the corpus in $WORK ..."
/usr/bin/python3 - "$WORK" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(42)
words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rnd.randint(2, 10))) for _ in range(5000)]
def text(n):
    out, size = [], 0
    while size < n:
        line = ' '.join(rnd.choice(words) for _ in range(rnd.randint(4, 16))) + '\n'
        out.append(line); size += len(line)
    return ''.join(out)[:n].encode()
def log(n):
    out, size, t = [], 0, 1700000000
    levels = ['INFO', 'DEBUG', 'WARN', 'ERROR']
    while size < n:
        t += rnd.randint(0, 3)
        line = '%d [%s] worker-%d request %s took %d ms status=%d\n' % (
            t, rnd.choice(levels), rnd.randint(1, 16), rnd.choice(words), rnd.randint(1, 2000), rnd.choice([200, 200, 200, 404, 500]))
        out.append(line); size += len(line)
    return ''.join(out)[:n].encode()
def csv(n):
    out, size, i = ['id,name,amount,date,city\n'], 0, 0
    while size < n:
        i += 1
        line = '%d,%s,%.2f,2024-%02d-%02d,%s\n' % (i, rnd.choice(words), rnd.random() * 10000, rnd.randint(1, 12), rnd.randint(1, 28), rnd.choice(words))
        out.append(line); size += len(line)
    return ''.join(out)[:n].encode()
mixed = os.path.join(root, 'mixed')
MB = 1 << 20
plan = [('text', text, [8, 6, 4, 3, 2, 1, 1, 0.5, 0.5, 0.25] * 1), ('logs', log, [10, 8, 5, 3, 2, 1, 1]),
        ('csv', csv, [10, 6, 3, 1]), ('random', lambda n: os.urandom(n), [6, 5, 4, 3, 2])]
for kind, make, sizes in plan:
    d = os.path.join(mixed, kind, 'sub%d' % 1)
    os.makedirs(d, exist_ok=True)
    for i, s in enumerate(sizes):
        with open(os.path.join(mixed if i % 2 else d, '%s%02d.%s' % (kind, i, 'bin' if kind == 'random' else 'txt')), 'wb') as f:
            f.write(make(int(s * MB)))
small = os.path.join(root, 'small')
for i in range(65000):
    d = os.path.join(small, 'd%03d' % (i // 100))
    if i % 100 == 0: os.makedirs(d)
    with open(os.path.join(d, 'f%05d.txt' % i), 'wb') as f:
        f.write(text(rnd.randint(60, 900)))
PY
du -sh "$WORK/mixed" "$WORK/small" | sed 's/^/  /'

. "$(dirname "$0")/paired.sh"

ratio() { awk "BEGIN{ if ($2 == 0) print \"-\"; else printf \"%.3f\", $1 / $2 }"; }

paired_header
for corpus in $STEPS; do
  if [ "$corpus" = large ]; then
    # One 1 GiB entry of mixed data (the mixed corpus over and over).
    mkdir -p "$WORK/large"
    while cat "$WORK"/mixed/*.* "$WORK"/mixed/*/*/*; do :; done 2>/dev/null | head -c $((1 << 30)) >"$WORK/large/big.dat" || true
    (cd "$WORK" && zip -q -6 "$WORK/peer.zip" large/big.dat)
  else
    paired "$corpus add -9" "$WORK" "rm -f '$WORK/ours.zip'" "'$RUN' add '$WORK/ours.zip' 9 '$corpus/*.*'" \
      "$WORK" "rm -f '$WORK/peer.zip'" "zip -q -r -9 -D '$WORK/peer.zip' '$corpus'"
    os=$(stat -c %s "$WORK/ours.zip"); ps=$(stat -c %s "$WORK/peer.zip")
    printf '%-22s %7s %7s %5s\n' "$corpus archive MiB" "$((os >> 20))" "$((ps >> 20))" "$(ratio "$os" "$ps")"
  fi
  mkdir -p "$WORK/xo" "$WORK/xp"
  paired "$corpus extract" "$WORK/xo" "rm -rf '$WORK/xo'; mkdir -p '$WORK/xo'" "'$RUN' extract '$WORK/peer.zip'" \
    "$WORK/xp" "rm -rf '$WORK/xp'; mkdir -p '$WORK/xp'" "unzip -q -o '$WORK/peer.zip'"
  diff -r "$WORK/xo" "$WORK/xp" >/dev/null || echo "  extracted trees differ!"
  rm -rf "$WORK/xo" "$WORK/xp"
  paired "$corpus test" "$WORK" "" "'$RUN' test '$WORK/peer.zip'" "$WORK" "" "unzip -tq '$WORK/peer.zip'"
  if [ "$corpus" = small ]; then
    # One change to a large archive: every other entry is copied as it is.
    # Both programs start from the same archive (zip's) each time, and the
    # results must be the same bytes.
    echo "one more line" >"$WORK/extra.txt"
    paired "$corpus delete one" "$WORK" "cp '$WORK/peer.zip' '$WORK/o1.zip'" "'$RUN' delete '$WORK/o1.zip' small/d300/f30000.txt" \
      "$WORK" "cp '$WORK/peer.zip' '$WORK/p1.zip'" "zip -q -d '$WORK/p1.zip' small/d300/f30000.txt"
    cmp -s "$WORK/o1.zip" "$WORK/p1.zip" || echo "  the archives after delete differ!"
    paired "$corpus add one" "$WORK" "cp '$WORK/peer.zip' '$WORK/o1.zip'" "'$RUN' update '$WORK/o1.zip' 6 extra.txt" \
      "$WORK" "cp '$WORK/peer.zip' '$WORK/p1.zip'" "zip -q -u '$WORK/p1.zip' extra.txt"
    unzip -tq "$WORK/o1.zip" >/dev/null || echo "  the rewritten archive fails unzip -t!"
    rm -f "$WORK/o1.zip" "$WORK/p1.zip" "$WORK/extra.txt"
  fi
  rm -rf "$WORK/ours.zip" "$WORK/peer.zip" "$WORK/large"
done
echo "threads: ${ARCHIVE_ENGINE_THREADS:-auto} of $(nproc) cores; load now $(cut -d' ' -f1-3 /proc/loadavg)"
