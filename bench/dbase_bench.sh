#!/usr/bin/env bash
# The dBase III engine against independent DBF programs, on the same data in
# one run: appending N five-field records (ours: qivdbf create; peer:
# python3-dbf) and reading them all back (ours: qivdbf dump; peer: shapelib's
# dbfdump). Prints the times and the ratios (peer time / our time).
#   bench/dbase_bench.sh [N]      (default 100000; BUILD_DIR overrides build/)
set -euo pipefail
N=${1:-100000}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
QIVDBF=$BUILD/bin/qivdbf
PY=/usr/bin/python3
[ -x "$QIVDBF" ] || { echo "dbase_bench: build qivdbf first ($QIVDBF)" >&2; exit 1; }
[ -x "$PY" ] && "$PY" -c 'import dbf' 2>/dev/null || { echo "dbase_bench: needs python3-dbf" >&2; exit 1; }
command -v dbfdump >/dev/null || { echo "dbase_bench: needs shapelib's dbfdump" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
FIELDS=NAME:C:20,CITY:C:15,AMOUNT:N:10:2,WHEN:D:8,OK:L:1

"$PY" - "$N" "$work/rows.csv" <<'PYEOF'
import sys, random
n, path = int(sys.argv[1]), sys.argv[2]
r = random.Random(7)
cities = ['Oslo', 'Lima', 'Perth', 'Quito', 'Turin', 'Hanoi']
with open(path, 'w') as f:
    for i in range(n):
        f.write('Customer %06d,%s,%.2f,%04d%02d%02d,%s\n' % (
            i, r.choice(cities), r.uniform(-5000, 5000), r.randint(1950, 2030),
            r.randint(1, 12), r.randint(1, 28), 'T' if i % 3 else 'F'))
PYEOF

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

py_append() {
  rm -f "$work/PY.DBF"
  "$PY" - "$work/rows.csv" "$work/PY.DBF" <<'PYEOF'
import sys, dbf, datetime
t = dbf.Table(sys.argv[2], 'NAME C(20); CITY C(15); AMOUNT N(10,2); WHEN D; OK L', codepage='cp1252')
t.open(dbf.READ_WRITE)
for line in open(sys.argv[1]):
    name, city, amount, when, ok = line.rstrip('\n').split(',')
    t.append((name, city, float(amount),
              datetime.date(int(when[:4]), int(when[4:6]), int(when[6:])), ok == 'T'))
t.close()
PYEOF
}

ours_append() { "$QIVDBF" create "$work/OURS" "$FIELDS" "$work/rows.csv"; }

t_ours_append=$(best ours_append)
t_py_append=$(REPEAT=1 best py_append)
t_ours_read=$(best "$QIVDBF" dump "$work/OURS.DBF")
t_peer_read=$(best dbfdump "$work/OURS.DBF")
records=$("$QIVDBF" info "$work/OURS.DBF" | sed -n 's/^records //p')
[ "$records" = "$N" ] || { echo "dbase_bench: wrote $records records, not $N" >&2; exit 1; }

printf '%-36s %10s %10s %8s\n' "$N five-field records" "ours (s)" "peer (s)" "ratio"
printf '%-36s %10.3f %10.3f %7.1fx\n' "append (peer: python3-dbf)" "$t_ours_append" "$t_py_append" \
  "$(awk -v p="$t_py_append" -v o="$t_ours_append" 'BEGIN { print p / o }')"
printf '%-36s %10.3f %10.3f %7.1fx\n' "read all (peer: dbfdump)" "$t_ours_read" "$t_peer_read" \
  "$(awk -v p="$t_peer_read" -v o="$t_ours_read" 'BEGIN { print p / o }')"
