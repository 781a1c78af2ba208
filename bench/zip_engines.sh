#!/usr/bin/env bash
# Times our engines against zip and unzip on the same data, side by side in
# one run, and prints the ratios (ours / peer; below 1 is faster or smaller).
#   bench/zip_engines.sh [BUILD_BIN_DIR]      (default build/bin)
# REPS=n takes the best of n runs of each command (default 3). zip runs with
# -D (no folder entries), as ours does, which also keeps the 65,000-file
# archive within the classic format's entry limit.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build/bin}")
RUN="$BIN/engine_run"
REPS=${REPS:-3}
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

# best of REPS: prints "seconds peakKiB"
best() {
  local dir=$1; shift
  local bt="" bm=""
  for _ in $(seq "$REPS"); do
    [ -n "${PREP:-}" ] && eval "$PREP"
    (cd "$dir" && /usr/bin/time -f "%e %M" -o "$WORK/t" "$@" >/dev/null 2>"$WORK/err") || { cat "$WORK/err" >&2; echo "0 0"; return; }
    read -r t m <"$WORK/t"
    if [ -z "$bt" ] || awk "BEGIN{exit !($t < $bt)}"; then bt=$t; fi
    if [ -z "$bm" ] || [ "$m" -gt "$bm" ]; then bm=$m; fi
  done
  echo "$bt $bm"
}
ratio() { awk "BEGIN{ if ($2 == 0) print \"-\"; else printf \"%.2f\", $1 / $2 }"; }

printf '\n%-22s %10s %10s %7s %12s %12s\n' "step" "ours s" "peer s" "ratio" "ours KiB" "peer KiB"
for corpus in mixed small; do
  C="$WORK/$corpus"
  PREP="rm -f '$WORK/ours.zip'"
  read -r ot om < <(best "$WORK" "$RUN" add "$WORK/ours.zip" 9 "$corpus/*.*")
  PREP="rm -f '$WORK/peer.zip'"
  read -r pt pm < <(best "$WORK" zip -q -r -9 -D "$WORK/peer.zip" "$corpus")
  printf '%-22s %10s %10s %7s %12s %12s\n' "$corpus add -9" "$ot" "$pt" "$(ratio "$ot" "$pt")" "$om" "$pm"
  os=$(stat -c %s "$WORK/ours.zip"); ps=$(stat -c %s "$WORK/peer.zip")
  printf '%-22s %10s %10s %7s\n' "$corpus archive bytes" "$os" "$ps" "$(ratio "$os" "$ps")"
  mkdir -p "$WORK/xo" "$WORK/xp"
  PREP="rm -rf '$WORK/xo'; mkdir -p '$WORK/xo'"
  read -r ot om < <(best "$WORK/xo" "$RUN" extract "$WORK/peer.zip")
  PREP="rm -rf '$WORK/xp'; mkdir -p '$WORK/xp'"
  read -r pt pm < <(best "$WORK/xp" unzip -q -o "$WORK/peer.zip")
  printf '%-22s %10s %10s %7s %12s %12s\n' "$corpus extract" "$ot" "$pt" "$(ratio "$ot" "$pt")" "$om" "$pm"
  diff -r "$WORK/xo" "$WORK/xp" >/dev/null || echo "  extracted trees differ!"
  PREP=""
  read -r ot om < <(best "$WORK" "$RUN" test "$WORK/peer.zip")
  read -r pt pm < <(best "$WORK" unzip -tq "$WORK/peer.zip")
  printf '%-22s %10s %10s %7s %12s %12s\n' "$corpus test" "$ot" "$pt" "$(ratio "$ot" "$pt")" "$om" "$pm"
  read -r ot om < <(best "$WORK" "$RUN" test "$WORK/ours.zip")
  printf '%-22s %10s %10s %7s %12s\n' "$corpus test (ours.zip)" "$ot" "" "" "$om"
  if [ "$corpus" = small ]; then
    # One change to a large archive: every other entry is copied as it is.
    # Both programs start from the same archive (zip's) each time.
    echo "one more line" > "$WORK/extra.txt"
    PREP="cp '$WORK/peer.zip' '$WORK/o1.zip'"
    read -r ot om < <(best "$WORK" "$RUN" delete "$WORK/o1.zip" "small/d300/f30000.txt")
    PREP="cp '$WORK/peer.zip' '$WORK/p1.zip'"
    read -r pt pm < <(best "$WORK" zip -q -d "$WORK/p1.zip" "small/d300/f30000.txt")
    printf '%-22s %10s %10s %7s %12s %12s\n' "$corpus delete one" "$ot" "$pt" "$(ratio "$ot" "$pt")" "$om" "$pm"
    PREP="cp '$WORK/peer.zip' '$WORK/o1.zip'"
    read -r ot om < <(best "$WORK" "$RUN" update "$WORK/o1.zip" 6 "extra.txt")
    PREP="cp '$WORK/peer.zip' '$WORK/p1.zip'"
    read -r pt pm < <(best "$WORK" zip -q -u "$WORK/p1.zip" "extra.txt")
    printf '%-22s %10s %10s %7s %12s %12s\n' "$corpus add one" "$ot" "$pt" "$(ratio "$ot" "$pt")" "$om" "$pm"
    unzip -tq "$WORK/o1.zip" >/dev/null || echo "  the rewritten archive fails unzip -t!"
    rm -f "$WORK/o1.zip" "$WORK/p1.zip" "$WORK/extra.txt"
  fi
  rm -rf "$WORK/xo" "$WORK/xp" "$WORK/ours.zip" "$WORK/peer.zip"
done
echo "threads: ${ARCHIVE_ENGINE_THREADS:-auto} of $(nproc) cores"
