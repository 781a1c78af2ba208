#!/usr/bin/env bash
# user-folders.sh snapshot FILE | compare FILE
# Lists the real user's Trash, registry store and XDG folders (what the
# build legitimately writes left out), and later names what changed since.
# Tests run in scratch folders of their own, so a run must change nothing.
set -uo pipefail
uid=$(id -u)
data=${XDG_DATA_HOME:-$HOME/.local/share}
config=${XDG_CONFIG_HOME:-$HOME/.config}
cache=${XDG_CACHE_HOME:-$HOME/.cache}
state=${XDG_STATE_HOME:-$HOME/.local/state}
registry=${SUITE_REGISTRY:-$config/suite/registry.db}
desktop=$HOME/Desktop
command -v xdg-user-dir >/dev/null && desktop=$(xdg-user-dir DESKTOP 2>/dev/null || echo "$desktop")

places=("$data" "$config" "$cache" "$state" "$desktop" "$(dirname "$registry")")
[ -n "${XDG_RUNTIME_DIR:-}" ] && places+=("$XDG_RUNTIME_DIR")
# Trash folders of the other file systems a test could have written to.
for top in / /tmp "$(df --output=target "${TMPDIR:-/tmp}" 2>/dev/null | tail -1)"; do
  places+=("${top%/}/.Trash-$uid" "${top%/}/.Trash/$uid")
done
# Written by the build, not by the tests.
ignore=("$cache/ccache" "${CCACHE_DIR:-$HOME/.ccache}")
# The folders holding those: the build makes them too where they are missing
# (a new account has no ~/.cache yet). Only the folders themselves are left
# out; anything else written into them still counts.
holders=$(mktemp)
trap 'rm -f "$holders"' EXIT
for i in "${ignore[@]}"; do
  d=$(dirname "$i")
  while [ "$d" != / ] && [ "$d" != . ]; do printf 'd\t%s\n' "$d"; d=$(dirname "$d"); done
done >"$holders"

list() {
  local args=()
  for i in "${ignore[@]}"; do args+=(-path "$i" -prune -o); done
  local p
  printf '%s\n' "${places[@]}" | sort -u | while IFS= read -r p; do
    [ -e "$p" ] || continue
    # Folders by name only (their times change with their entries).
    find "$p" -xdev "${args[@]}" \( -type d -printf 'd\t%p\n' -o -printf 'f\t%p\t%s\t%T@\t%m\n' \)
  done | { grep -vxF -f "$holders" || true; } | sort -u
}

case ${1:-} in
  snapshot) list >"$2" ;;
  compare)
    now=$(mktemp)
    list >"$now"
    changes=$(diff "$2" "$now" | grep '^[<>]')
    rm -f "$now"
    [ -z "$changes" ] && exit 0
    echo "the run changed the user's own folders:" >&2
    printf '%s\n' "$changes" | awk -F'\t' '
      /^</ { gone[$2] = 1; next }
      /^>/ { made[$2] = 1 }
      END {
        for (p in made) print (p in gone ? "  changed: " : "  added:   ") p
        for (p in gone) if (!(p in made)) print "  removed: " p
      }' | sort -k2 | head -50 >&2
    # Where trashed files came from.
    printf '%s\n' "$changes" | awk -F'\t' '/^>/ && $2 ~ /\.trashinfo$/ { print $2 }' | head -10 |
      while read -r info; do echo "  $(basename "$info"): $(grep -m1 '^Path=' "$info" 2>/dev/null)" >&2; done
    exit 1 ;;
  *) echo "usage: $0 snapshot FILE | compare FILE" >&2; exit 2 ;;
esac
