#!/usr/bin/env bash
# Starts the archive manager on a demo archive, build/demo/arvok/Demo.zip,
# made on first run with tools/zipcli from a small tree of nested,
# mixed-case folders with text files and one encrypted entry. Beside it,
# Install.zip carries a setup program (a shell script) for Tools, Install,
# and the folder Loose holds loose files to add.
# Usage: scripts/demo-arvok.sh ARVOK_EXE [args...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
exe=$1; shift
BIN=$(cd "$(dirname "$exe")" && pwd)
DEMO=${ARVOK_DEMO_DIR:-$ROOT/build/demo/arvok}
ZIP=$DEMO/Demo.zip

if [ ! -f "$ZIP" ]; then
  zipcli="$BIN/zipcli"
  [ -x "$zipcli" ] || zipcli="$ROOT/build/bin/zipcli"
  [ -x "$zipcli" ] || { echo "demo-arvok: $zipcli is missing (build the zipcli target)" >&2; exit 2; }
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  mkdir -p "$tree/Docs/Letters/Old" "$tree/Docs/Reports" "$tree/Pictures/Summer" "$tree/src/Lib"
  printf 'Welcome to Arvok.\nThis archive was made for the demo.\n' > "$tree/README.TXT"
  printf 'Dear reader,\n\nthis letter is stored in a nested folder.\n' > "$tree/Docs/Letters/Hello.txt"
  printf 'An old letter.\n' > "$tree/Docs/Letters/Old/1999.txt"
  for i in 1 2 3; do seq 1 $((i * 4000)) > "$tree/Docs/Reports/Report$i.csv"; done
  head -c 20000 /dev/urandom > "$tree/Pictures/Summer/beach.raw"
  printf 'int main() { return 0; }\n' > "$tree/src/Main.c"
  printf '/* helpers */\n' > "$tree/src/Lib/util.h"
  printf 'Only with the password "demo".\n' > "$tree/Secret.txt"
  mkdir -p "$DEMO"
  (cd "$tree" && "$zipcli" add "$ZIP" --recurse --dirnames README.TXT Docs Pictures src >/dev/null)
  (cd "$tree" && "$zipcli" add "$ZIP" --password demo Secret.txt >/dev/null)
fi
# Loose files to add (Edit, Add ... or File, New Archive ...).
LOOSE=$DEMO/Loose
if [ ! -d "$LOOSE" ]; then
  mkdir -p "$LOOSE/Photos/2024" "$LOOSE/Notes"
  printf 'Shopping: bread, milk, apples.\n' > "$LOOSE/Notes/shopping.txt"
  printf 'Call the plumber on Monday.\n' > "$LOOSE/Notes/todo.txt"
  seq 1 20000 > "$LOOSE/numbers.csv"
  head -c 30000 /dev/urandom > "$LOOSE/Photos/2024/lake.raw"
  head -c 12000 /dev/urandom > "$LOOSE/Photos/portrait.raw"
  printf 'These files are not in any archive yet.\n' > "$LOOSE/ReadMe.txt"
  printf 'hidden settings\n' > "$LOOSE/.settings"
fi
INSTALL=$DEMO/Install.zip
if [ ! -f "$INSTALL" ]; then
  zipcli="$BIN/zipcli"
  [ -x "$zipcli" ] || zipcli="$ROOT/build/bin/zipcli"
  [ -x "$zipcli" ] || { echo "demo-arvok: $zipcli is missing (build the zipcli target)" >&2; exit 2; }
  itree=$(mktemp -d)
  mkdir -p "$itree/Install"
  # The setup shows what it installs and waits for the user when it can.
  cat > "$itree/Install/setup.exe" <<'SETUP'
#!/bin/sh
here=$(cd "$(dirname "$0")" && pwd)
text="Demo setup running from $here. Nothing is installed."
if command -v xmessage >/dev/null 2>&1; then xmessage -center "$text" || true
else echo "$text"; sleep 3; fi
SETUP
  chmod 755 "$itree/Install/setup.exe"
  printf 'Read me before installing the demo.
' > "$itree/Install/readme.txt"
  mkdir -p "$DEMO"
  (cd "$itree" && "$zipcli" add "$INSTALL" --recurse --dirnames Install >/dev/null)
  rm -rf "$itree"
fi
if [ $# -eq 0 ]; then exec "$exe" "$ZIP"; fi
exec "$exe" "$@"
