#!/usr/bin/env bash
# Starts the catalog manager on a demo catalog in a scratch program folder
# (made on first run with the catalog writers through tools/qivdump).
# Usage: scripts/demo-qiv.sh QIV_EXE [args...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
exe=$1; shift
BIN=$(dirname "$exe")
DEMO=${QIV_PROGRAM_DIR:-$ROOT/build/demo/qiv}

if [ ! -f "$DEMO/QIV.INI" ]; then
  mkdir -p "$DEMO/catalogs"
  dump="$BIN/qivdump"
  [ -x "$dump" ] || dump="$ROOT/build/bin/qivdump"
  if [ -x "$dump" ]; then
    # Title, author, shelf, year and price of a small book list.
    "$dump" new "$DEMO/catalogs" BOOKS 30,24,8,4,8,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 >/dev/null
    n=1
    while IFS='|' read -r a b c d e; do
      "$dump" put "$DEMO/catalogs" BOOKS "$n" "$a|$b|$c|$d|$e" >/dev/null
      n=$((n + 1))
    done <<'ROWS'
The Long Winter|Wilder, L.|A-12|1940|7.50
A Sand County Almanac|Leopold, A.|B-03|1949|9.95
The Sea Around Us|Carson, R.|B-07|1951|8.25
Arctic Dreams|Lopez, B.|C-01|1986|12.00
Pilgrim at Tinker Creek|Dillard, A.|C-04|1974|10.50
ROWS
    printf '[Database]\r\nCurrentDB=%s\r\n' "$DEMO/catalogs/BOOKS" > "$DEMO/QIV.INI"
  else
    printf '[Database]\r\n' > "$DEMO/QIV.INI"
  fi
  echo "demo: made a demo catalog in $DEMO"
fi

export QIV_PROGRAM_DIR="$DEMO"
exec "$exe" "$@"
