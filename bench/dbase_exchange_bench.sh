#!/usr/bin/env bash
# The catalog's dBase III exchange against an independent DBF reader, on the
# same table in one run: importing N records as a new catalog (qivdump
# dbf-import) and exporting the catalog again (qivdump dbf-export), each
# against shapelib's dbfdump reading the same table to text. Prints the
# times and the ratios (peer time / our time).
#   bench/dbase_exchange_bench.sh [N]      (default 200000; BUILD_DIR overrides build/)
set -euo pipefail
N=${1:-200000}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
QIVDUMP=$BUILD/bin/qivdump
QIVDBF=$BUILD/bin/qivdbf
[ -x "$QIVDUMP" ] && [ -x "$QIVDBF" ] || { echo "dbase_exchange_bench: build qivdump and qivdbf first" >&2; exit 1; }
command -v dbfdump >/dev/null || { echo "dbase_exchange_bench: needs shapelib's dbfdump" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v n="$N" 'BEGIN { for (i = 0; i < n; i++)
  printf "Title %06d,Author %d,S-%d,%d,%.2f,%04d%02d%02d\n", i, i % 977, i % 50, 1900 + i % 120, (i % 1000) / 7,
         1950 + i % 80, 1 + i % 12, 1 + i % 28 }' >"$work/rows.csv"
"$QIVDBF" create "$work/IN" "TITLE:C:30,AUTHOR:C:24,SHELF:C:8,YEAR:N:4:0,PRICE:N:8:2,BORN:D:8" "$work/rows.csv" >/dev/null

# Seconds taken by a command (best of $REPEAT runs).
best() {
  local b=""
  for _ in $(seq "${REPEAT:-3}"); do
    local s e t
    s=$(date +%s.%N)
    "$@" >/dev/null
    e=$(date +%s.%N)
    t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.4f", e - s }')
    if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
  done
  echo "$b"
}

import() { rm -f "$work/CAT.DAT" "$work/CAT.SET"; "$QIVDUMP" dbf-import "$work/IN.DBF" "$work" CAT; }
export_() { "$QIVDUMP" dbf-export "$work" CAT; }

t_import=$(best import)
t_export=$(best export_)
t_peer_in=$(best dbfdump "$work/IN.DBF")
t_peer_out=$(best dbfdump "$work/CAT.DBF")
count=$("$QIVDUMP" dbf-export "$work" CAT | sed -n 's/^Wrote \([0-9]*\) entries.*/\1/p')
[ "$count" = "$N" ] || { echo "dbase_exchange_bench: exported $count entries, not $N" >&2; exit 1; }

printf '%-40s %10s %10s %8s\n' "$N six-field records" "ours (s)" "peer (s)" "ratio"
printf '%-40s %10.3f %10.3f %7.1fx\n' "import as a catalog (peer: dbfdump)" "$t_import" "$t_peer_in" \
  "$(awk -v p="$t_peer_in" -v o="$t_import" 'BEGIN { print p / o }')"
printf '%-40s %10.3f %10.3f %7.1fx\n' "export the catalog (peer: dbfdump)" "$t_export" "$t_peer_out" \
  "$(awk -v p="$t_peer_out" -v o="$t_export" 'BEGIN { print p / o }')"
