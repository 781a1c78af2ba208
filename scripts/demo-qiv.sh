#!/usr/bin/env bash
# Starts the catalog manager on a demo catalog in a scratch program folder
# (made on first run with the catalog writers through tools/qivdump).
# Usage: scripts/demo-qiv.sh QIV_EXE [args...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
exe=$1; shift
BIN=$(dirname "$exe")
DEMO=${QIV_PROGRAM_DIR:-$ROOT/build/demo/qiv}
# Bumped when the demo catalog changes, so an older demo is made afresh.
DEMO_VERSION=5

if [ "$(cat "$DEMO/.demo-version" 2>/dev/null)" != "$DEMO_VERSION" ]; then
  mkdir -p "$DEMO/catalogs"
  dump="$BIN/qivdump"
  [ -x "$dump" ] || dump="$ROOT/build/bin/qivdump"
  if [ -x "$dump" ]; then
    cats="$DEMO/catalogs"
    rm -f "$cats"/BOOKS.* "$cats"/BOOKSX* "$cats"/BOOKS*.WDX "$cats"/chime.wav "$cats"/landscape.png
    # Title and author keyed, price totaled, value = price * copies, and a
    # wide attachment line (line 21) for the sound and picture names.
    "$dump" new "$cats" BOOKS 30,24,8,4,8,3,10,0,0,0,0,0,0,0,0,0,0,0,0,0,64 >/dev/null
    i=0
    for n in Title Author Shelf Year Price Copies Value; do
      "$dump" name "$cats" BOOKS $i "$n"
      i=$((i + 1))
    done
    "$dump" type "$cats" BOOKS 0 3 >/dev/null
    "$dump" type "$cats" BOOKS 1 3 >/dev/null
    "$dump" type "$cats" BOOKS 4 4 >/dev/null
    "$dump" formula "$cats" BOOKS 6 4 '*' 5
    cp "$ROOT/scripts/demo/cover.png" "$cats/cover.png"
    # A short chime and a picture larger than the picture window, written
    # here so the demo carries no binary sound.
    /usr/bin/python3 - "$cats" <<'PY'
import math, struct, sys, wave, zlib
cats = sys.argv[1]
with wave.open(cats + "/chime.wav", "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    frames = bytearray()
    for i in range(int(22050 * 2.5)):
        t = i / 22050.0
        v = sum(math.sin(2 * math.pi * f * t) for f in (523.25, 659.25, 783.99)) / 3
        frames += struct.pack("<h", int(9000 * v * math.exp(-1.6 * t)))
    w.writeframes(bytes(frames))
W, H = 900, 640
rows = bytearray()
for y in range(H):
    rows.append(0)
    for x in range(W):
        sky = y < 380 - 60 * math.sin(x / 140.0)
        if sky:
            rows += bytes((120 + y // 6, 170 + y // 8, 235))
        else:
            rows += bytes((40 + x // 20, 110 + (y - 380) // 5, 50))
def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
open(cats + "/landscape.png", "wb").write(png)
PY
    n=1
    while IFS='|' read -r a b c d e f; do
      files=""
      [ "$n" = 1 ] && files='chime.wav\x01'
      [ "$n" = 3 ] && files='\x01cover.png'
      [ "$n" = 5 ] && files='chime.wav\x01landscape.png'
      "$dump" put "$cats" BOOKS "$n" "$a|$b|$c|$d|$e|$f|||||||||||||||$files" >/dev/null
      n=$((n + 1))
    done <<'ROWS'
The Long Winter|Wilder, L.|A-12|1940|7.50|2
A Sand County Almanac|Leopold, A.|B-03|1949|9.95|1
The Sea Around Us|Carson, R.|B-07|1951|8.25|3
Arctic Dreams|Lopez, B.|C-01|1986|12.00|1
Pilgrim at Tinker Creek|Dillard, A.|C-04|1974|10.50|2
Walden|Thoreau, H. D.|A-01|1854|6.95|4
Silent Spring|Carson, R.|B-08|1962|11.25|2
Desert Solitaire|Abbey, E.|C-11|1968|9.50|1
The Outermost House|Beston, H.|A-05|1928|8.00|1
My First Summer in the Sierra|Muir, J.|A-09|1911|7.25|2
The Snow Leopard|Matthiessen, P.|C-09|1978|13.50|1
Refuge|Williams, T. T.|D-02|1991|12.95|1
The Peregrine|Baker, J. A.|B-12|1967|10.00|1
Gift from the Sea|Lindbergh, A. M.|A-07|1955|5.95|3
The Living Mountain|Shepherd, N.|B-15|1977|9.00|1
Encounters with the Archdruid|McPhee, J.|C-14|1971|11.00|1
The Control of Nature|McPhee, J.|C-15|1989|12.50|1
Basin and Range|McPhee, J.|C-16|1981|10.75|2
Tinkers|Harding, P.|D-05|2009|8.95|1
The Edge of the Sea|Carson, R.|B-09|1955|8.75|2
Under the Sea Wind|Carson, R.|B-10|1941|7.95|1
The Immense Journey|Eiseley, L.|C-20|1957|9.25|1
Coming into the Country|McPhee, J.|C-17|1977|13.00|1
The Star Thrower|Eiseley, L.|C-21|1978|10.25|1
Wind, Sand and Stars|Saint-Exupery, A.|A-15|1939|6.50|2
Travels with Charley|Steinbeck, J.|A-18|1962|7.75|2
Cannery Row|Steinbeck, J.|A-19|1945|6.25|3
The Log from the Sea of Cortez|Steinbeck, J.|A-20|1951|9.75|1
The Unsettling of America|Berry, W.|D-08|1977|11.50|1
Pilgrim's Progress|Bunyan, J.|E-01|1678|4.95|1
ROWS
    "$dump" memo "$cats" BOOKS 3 "First edition, signed. Bought at the harbour book fair."
    "$dump" memo "$cats" BOOKS 7 "Lent to the library for the spring exhibition; due back in June."
    "$dump" delete "$cats" BOOKS 30
    "$dump" macro "$cats" BOOKS Alt+1 "Carson, R."
    "$dump" macro "$cats" BOOKS Alt+2 "B-<Tab>"
    # A second small catalog (line 8 named for the export of related
    # entries) and a dBase III table to import.
    rm -f "$cats"/RECORDS.* "$cats"/ALBUMS.DBF
    "$dump" new "$cats" RECORDS 24,20,4,0,0,0,0,8,0,0,0,0,0,0,0,0,0,0,0,0,0 >/dev/null
    i=0
    for n in Album Artist Year Line4 Line5 Line6 Line7 "RDV Number"; do
      "$dump" name "$cats" RECORDS $i "$n"
      i=$((i + 1))
    done
    "$dump" type "$cats" RECORDS 0 3 >/dev/null
    n=1
    while IFS='|' read -r a b c d; do
      "$dump" put "$cats" RECORDS "$n" "$a|$b|$c|||||$d|||||||||||||" >/dev/null
      n=$((n + 1))
    done <<'ROWS'
Kind of Blue|Davis, M.|1959|R-100
Blue Train|Coltrane, J.|1957|R-100
Mingus Ah Um|Mingus, C.|1959|R-200
Time Out|Brubeck, D.|1959|R-300
ROWS
    # A larger catalog of 2,000 generated books, for the progress box, Cancel
    # and sorting: title, author and subject keyed, price totaled.
    rm -f "$cats"/LIBRARY.* "$cats"/LIBRAR*.WDX
    "$dump" new "$cats" LIBRARY 30,24,12,4,6,8,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 >/dev/null
    i=0
    for n in Title Author Subject Year Shelf Price; do
      "$dump" name "$cats" LIBRARY $i "$n"
      i=$((i + 1))
    done
    for l in 0 1 2; do "$dump" type "$cats" LIBRARY $l 3 >/dev/null; done
    "$dump" type "$cats" LIBRARY 5 4 >/dev/null
    awk -v n=2000 -f "$ROOT/scripts/demo/library.awk" | "$dump" append "$cats" LIBRARY
    dbf="$BIN/qivdbf"
    [ -x "$dbf" ] || dbf="$ROOT/build/bin/qivdbf"
    if [ -x "$dbf" ]; then
      "$dbf" create "$cats/ALBUMS.DBF" "TITLE:C:30,ARTIST:C:20,YEAR:N:4:0" - >/dev/null <<'CSV'
Moanin',Blakey A.,1958
Somethin' Else,Adderley C.,1958
Saxophone Colossus,Rollins S.,1956
CSV
    fi
    printf '[Database]\r\nCurrentDB=%s\r\n' "$cats/BOOKS" > "$DEMO/QIV.INI"
    echo "$DEMO_VERSION" > "$DEMO/.demo-version"
  else
    printf '[Database]\r\n' > "$DEMO/QIV.INI"
  fi
  echo "demo: made a demo catalog in $DEMO"
fi

export QIV_PROGRAM_DIR="$DEMO"
exec "$exe" "$@"
