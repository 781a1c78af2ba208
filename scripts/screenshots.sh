#!/usr/bin/env bash
# Takes screenshots of the suite's tools under a virtual X server and writes
# them as PNG files into docs/screens/. Needs a built tree (./run.sh or
# ./test.sh first). Each tool has a self-contained block below.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

if [ -z "${SUITE_SCREENSHOTS_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 800x600x24" env SUITE_SCREENSHOTS_XVFB=1 "$0" "$@"
fi
mkdir -p docs/screens

# ---- glimra-host: the host window shaped by the triangle region ----
(
  exe="$ROOT/build/bin/glimra-host"
  if [ ! -x "$exe" ]; then
    echo "screenshots: glimra-host is not built; skipped" >&2
    exit 0
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/embedded"
  /usr/bin/python3 "$ROOT/scripts/make-glimra-examples.py" "$work/embedded" --width 400 --height 320
  cat >"$work/shot.txt" <<SCRIPT
PluginRun ("Window","GetShortInfo")
when\$ = 'Shot on %y-%mo-%d'
PluginSet ("Window","when\$")
PluginRun ("Window","DateFormat")
get-file
draw 100 30 190 44 $work/box.png
icon\$ = '<Embedded>/Butterfly.ico'
PluginSet ("Window","icon\$")
PluginRun ("Window","MinimizeToTrayIcon")
PluginRun ("Window","TrayIconIsMinimized")
region\$ = '<Embedded>/Triangle.rgn'
PluginSet ("Window","region\$")
PluginRun ("Window","SetRegion")
screen $work/screen.png
quit
SCRIPT
  TMPDIR="$work/embedded" "$exe" --tray system "$work/shot.txt"
  cp "$work/screen.png" "$ROOT/docs/screens/glimra-host.png"
  echo "screenshots: docs/screens/glimra-host.png"
)

# ---- qiv: the catalog manager's forms (catalog/forms, catalog/app; listed in docs/forms-qiv.md) ----
(
  exe="$ROOT/build/bin/qivshots"
  if [ ! -x "$exe" ]; then
    echo "screenshots: qivshots is not built; skipped" >&2
    exit 0
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The demo catalog, made the way ./run.sh makes it.
  QIV_PROGRAM_DIR="$work/qiv" "$ROOT/scripts/demo-qiv.sh" /bin/true >/dev/null
  QIV_PROGRAM_DIR="$work/qiv" "$exe" "$ROOT/docs/screens"
  # The first page of the demo's printed report, from its PDF.
  if [ -f "$ROOT/docs/screens/qiv-report.pdf" ]; then
    pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$ROOT/docs/screens/qiv-report.pdf" "$ROOT/docs/screens/qiv-report-page1"
    rm -f "$ROOT/docs/screens/qiv-report.pdf"
    echo "screenshots: docs/screens/qiv-report-page1.png"
  fi
)

# ---- vantroc: main window, options, About and the folder dialog ----
(
  exe="$ROOT/build/bin/vantrocshots"
  if [ ! -x "$exe" ]; then
    echo "screenshots: vantrocshots is not built; skipped" >&2
    exit 0
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export SUITE_REGISTRY="$work/registry.db" HOME="$work/folders" XDG_CONFIG_HOME="$work/config"
  "$ROOT/build/bin/vantroc-demo-store" "$work/folders" >/dev/null
  "$exe" "$ROOT/docs/screens"
)

# ---- arvok: the archive manager on the demo archive (main window, progress,
# about, checkout, install, wait, favourites, favourite search, Favorites menu) ----
(
  exe="$ROOT/build/bin/arvokshots"
  if [ ! -x "$exe" ]; then
    echo "screenshots: arvokshots is not built; skipped" >&2
    exit 0
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
  # The demo archive, made the way ./run.sh makes it, and a private store.
  ARVOK_DEMO_DIR="$work/demo" "$ROOT/scripts/demo-arvok.sh" /bin/true
  HOME="$work/home" XDG_RUNTIME_DIR="$work/run" SUITE_REGISTRY="$work/registry.db" TMPDIR="$work" \
    "$exe" "$ROOT/docs/screens" "$work/demo/Demo.zip"
)

# ---- vantro-shellhost: the folder list's context menu, browse dialog, replace question and progress ----
(
  exe="$ROOT/build/bin/vantroshots"
  host="$ROOT/build/bin/vantro-shellhost"
  if [ ! -x "$exe" ] || [ ! -x "$host" ]; then
    echo "screenshots: vantroshots is not built; skipped" >&2
    exit 0
  fi
  work=$(mktemp -d /tmp/vantro-demo.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  # The demo store, made the way ./run.sh makes it.
  VANTRO_DEMO_DIR="$work" "$ROOT/scripts/demo-vantro-shellhost.sh" "$host" --help >/dev/null
  SUITE_REGISTRY="$work/registry.db" XDG_CONFIG_HOME="$work/config" \
    "$exe" "$ROOT/docs/screens" "$work/files/report.txt" "$work/files/notes & ideas.txt"
)
