#!/usr/bin/env bash
# Starts the configuration program on a scratch registry store holding a
# demo folder list (groups, root folders, one folder that no longer
# exists). The store and its folders live in a scratch folder that is
# made on first run and kept: $VANTROC_DEMO_DIR, else
# ${XDG_RUNTIME_DIR:-/tmp}/vantroc-demo-$USER. Your own registry store is
# never touched.
set -euo pipefail
exe=$1
shift
bindir=$(dirname "$exe")
demo=${VANTROC_DEMO_DIR:-${XDG_RUNTIME_DIR:-/tmp}/vantroc-demo-$(id -u)}
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
export SUITE_REGISTRY="$demo/registry.db"
if [ ! -e "$SUITE_REGISTRY" ]; then
  "$bindir/vantroc-demo-store" "$demo/folders"
  echo "vantroc: demo folder list written to $SUITE_REGISTRY"
fi
exec "$exe" "$@"
