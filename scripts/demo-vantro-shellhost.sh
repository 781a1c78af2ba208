#!/usr/bin/env bash
# Registers the built shell extension in a scratch registry store that holds
# a demo folder list, and opens its context menu over two demo files.
# Nothing of the user's own store or desktop is touched: the store, the
# demo folders and the desktop folder lie in the demo folder.
# Usage: scripts/demo-vantro-shellhost.sh HOST_EXE [host args...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
exe=$1; shift
BIN=$(dirname "$exe")
DEMO=${VANTRO_DEMO_DIR:-$ROOT/build/demo/vantro}
mkdir -p "$DEMO/files" "$DEMO/Desktop" "$DEMO/config"

export SUITE_REGISTRY="$DEMO/registry.db"
export XDG_CONFIG_HOME="$DEMO/config"
printf 'XDG_DESKTOP_DIR="%s"\n' "$DEMO/Desktop" > "$XDG_CONFIG_HOME/user-dirs.dirs"

if [ ! -f "$DEMO/registry.db" ]; then
  "$BIN/vantrodemo" "$DEMO/folders"
  echo "demo: made a demo folder list in $DEMO/folders"
fi
"$exe" --register "$BIN/libvantro.so"

# The two demo files come back when a command moved them away.
[ -e "$DEMO/files/report.txt" ] || echo "A demo report." > "$DEMO/files/report.txt"
[ -e "$DEMO/files/notes & ideas.txt" ] || echo "Demo notes." > "$DEMO/files/notes & ideas.txt"

if [ $# -gt 0 ]; then
  exec "$exe" "$@"
fi
exec "$exe" "$DEMO/files/report.txt" "$DEMO/files/notes & ideas.txt"
