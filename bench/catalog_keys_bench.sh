#!/usr/bin/env bash
# A full walk of a key index printed, beside SQLite on the same rows, in
# paired rounds (bench/paired.sh): `qivdump keys` of a keyed line against
# the sqlite3 shell's SELECT of that column with its row number, ORDER BY
# ... COLLATE NOCASE through an index on it.
#   bench/catalog_keys_bench.sh [N]      (default 1000000; BUILD_DIR overrides build/; REPS rounds, 11)
set -euo pipefail
N=${1:-1000000}
REPS=${REPS:-11}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
QIVDUMP=$BUILD/bin/qivdump
[ -x "$QIVDUMP" ] || { echo "catalog_keys_bench: build qivdump first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "catalog_keys_bench: needs the sqlite3 shell" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "catalog_keys_bench: needs /usr/bin/time" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/catalog_keys_bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/paired.sh"

# Words of mixed case and numbers, some with accented letters (Windows-1252).
awk -v n="$N" 'BEGIN {
  split("alpha Bravo CRAB delta Echo foxtrot Golf hotel India juliet KILO lima Mike november Oscar papa", w, " ")
  srand(42)
  for (i = 0; i < n; i++)
    printf "%s %s%s %d|%d\n", w[1 + int(rand() * 16)], w[1 + int(rand() * 16)], (i % 7 ? "" : "\351"), int(rand() * 100000), i
}' >"$WORK/rows.txt"
"$QIVDUMP" new "$WORK" CAT 30,8 >/dev/null
"$QIVDUMP" type "$WORK" CAT 0 3 >/dev/null
"$QIVDUMP" append "$WORK" CAT <"$WORK/rows.txt" >/dev/null
sqlite3 "$WORK/peer.db" "CREATE TABLE e(l0 TEXT, l1 TEXT)" ".separator |" ".import $WORK/rows.txt e" \
  "CREATE INDEX i0 ON e(l0 COLLATE NOCASE)" >/dev/null
ours=$("$QIVDUMP" keys "$WORK" CAT 0 | wc -l)
peer=$(sqlite3 "$WORK/peer.db" "SELECT l0, rowid FROM e ORDER BY l0 COLLATE NOCASE" | wc -l)
[ "$ours" = "$N" ] && [ "$peer" = "$N" ] || { echo "catalog_keys_bench: $ours keys, $peer rows, not $N" >&2; exit 1; }

paired_header
paired "keys of $N entries" "$WORK" "" "'$QIVDUMP' keys '$WORK' CAT 0" \
  "$WORK" "" "sqlite3 '$WORK/peer.db' 'SELECT l0, rowid FROM e ORDER BY l0 COLLATE NOCASE'"
