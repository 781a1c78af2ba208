#!/usr/bin/env bash
# Starts glimra-host on a demo: our own example icon and triangle region
# (made here by make-glimra-examples.py) stand in a private temporary folder,
# where the plug-in's "<Embedded>" points, and a script runs the plug-in's
# two usage examples after a few of its other commands.
#   scripts/demo-glimra-host.sh HOST [glimra-host arguments...]
# With arguments, the host runs with them on the same example files.
set -euo pipefail
exe=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/glimra-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
mkdir "$work/embedded"
/usr/bin/python3 "$here/make-glimra-examples.py" "$work/embedded" --width 400 --height 320

if [ $# -gt 0 ]; then
  TMPDIR="$work/embedded" "$exe" "$@"
  exit $?
fi

cat >"$work/demo.txt" <<'SCRIPT'
; What the plug-in is
PluginRun ("Window","GetShortInfo")
PluginRun ("Window","Copyright")
when$ = 'Started %y-%mo-%d %h:%m:%s'
PluginSet ("Window","when$")
PluginRun ("Window","DateFormat")
get-file
draw 100 30 190 44 box.png

; Window Shaper Example
region$ = '<Embedded>/Triangle.rgn'
PluginSet ("Window","region$")
PluginRun ("Window","SetRegion")

; Tray Icon Example (on a desktop with a tray the window hides until the
; icon is clicked; with no tray it stays)
icon$ = '<Embedded>/Butterfly.ico'
PluginSet ("Window","icon$")
PluginRun ("Window","MinimizeToTrayIcon")
PluginRun ("Window","TrayIconIsMinimized")
SCRIPT
cd "$work"
TMPDIR="$work/embedded" "$exe" "$work/demo.txt"
