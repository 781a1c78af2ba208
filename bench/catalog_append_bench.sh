#!/usr/bin/env bash
# A bulk load side by side with SQLite on the same rows, in paired rounds
# (alternating which goes first): `qivdump append` of N entries into a new
# catalog with two keyed lines, against the sqlite3 shell's .import of the
# same lines into a new table plus two NOCASE indexes. Both flush to the
# disk before they end. Prints each side's median, the median ratio (ours /
# peer) with its spread, the load (1-minute average) around each round and
# each side's peak resident memory.
#   bench/catalog_append_bench.sh [N] [ROUNDS]   (default 1000000, 7; BUILD_DIR overrides build/)
set -euo pipefail
N=${1:-1000000}
ROUNDS=${2:-7}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
QIVDUMP=$BUILD/bin/qivdump
[ -x "$QIVDUMP" ] || { echo "catalog_append_bench: build qivdump first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "catalog_append_bench: needs the sqlite3 shell" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "catalog_append_bench: needs /usr/bin/time" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/catalog_append_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Four texts a line (widths 30, 20, 10, 8): words of mixed case and numbers.
awk -v n="$N" 'BEGIN {
  split("alpha Bravo CRAB delta Echo foxtrot Golf hotel India juliet KILO lima Mike november Oscar papa", w, " ")
  srand(42)
  for (i = 0; i < n; i++)
    printf "%s %s %d|%s %d|%s%d|%d\n", w[1 + int(rand() * 16)], w[1 + int(rand() * 16)], int(rand() * 100000),
           w[1 + int(rand() * 16)], int(rand() * 1000), substr(w[1 + int(rand() * 16)], 1, 4), i % 1000, i
}' >"$work/rows.txt"

ours() {
  rm -f "$work"/CAT.* "$work"/*.WDX
  "$QIVDUMP" new "$work" CAT 30,20,10,8 >/dev/null
  "$QIVDUMP" type "$work" CAT 0 3 >/dev/null
  "$QIVDUMP" type "$work" CAT 1 3 >/dev/null
  /usr/bin/time -f "%e %M" -o "$work/t" "$QIVDUMP" append "$work" CAT <"$work/rows.txt" >/dev/null
  cat "$work/t"
}
peer() {
  rm -f "$work/peer.db"
  /usr/bin/time -f "%e %M" -o "$work/t" sqlite3 "$work/peer.db" \
    "CREATE TABLE e(l0 TEXT, l1 TEXT, l2 TEXT, l3 TEXT)" \
    ".separator |" ".import $work/rows.txt e" \
    "CREATE INDEX i0 ON e(l0 COLLATE NOCASE)" "CREATE INDEX i1 ON e(l1 COLLATE NOCASE)" >/dev/null
  cat "$work/t"
}
load() { cut -d' ' -f1 /proc/loadavg; }

: >"$work/rounds"
for r in $(seq "$ROUNDS"); do
  l0=$(load)
  if [ $((r % 2)) -eq 1 ]; then o=$(ours); p=$(peer); else p=$(peer); o=$(ours); fi
  echo "$o $p $l0 $(load)" >>"$work/rounds"
done
count=$("$QIVDUMP" show "$work" CAT | sed -n 's/^EntryCount\t//p')
[ "$count" = "$N" ] || { echo "catalog_append_bench: the catalog holds $count entries, not $N" >&2; exit 1; }
rowsPeer=$(sqlite3 "$work/peer.db" "SELECT count(*) FROM e")
[ "$rowsPeer" = "$N" ] || { echo "catalog_append_bench: the table holds $rowsPeer rows, not $N" >&2; exit 1; }

# Columns of a round: ours s, ours KiB, peer s, peer KiB, load before, after.
awk -v n="$N" '
  function median(a, k,   i, j, t) {
    for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  { k++; o[k] = $1; p[k] = $3; r[k] = $1 / $3; mo[k] = $2; mp[k] = $4
    if (k == 1 || $5 < lo) lo = $5; if ($6 < lo) lo = $6; if ($5 > hi) hi = $5; if ($6 > hi) hi = $6
    if (k == 1 || r[k] < rlo) rlo = r[k]; if (r[k] > rhi) rhi = r[k] }
  END {
    printf "%-36s ours %7.2f s  %-24s %7.2f s  ratio %.2f (%.2f-%.2f, %d rounds)  load %.1f-%.1f\n",
           "append " n " entries, 2 keyed lines", median(o, k), "sqlite3 .import + 2 idx", median(p, k),
           median(r, k), rlo, rhi, k, lo, hi
    printf "  peak memory: ours %.1f MiB, sqlite3 %.1f MiB\n", median(mo, k) / 1024, median(mp, k) / 1024
  }' "$work/rounds"
