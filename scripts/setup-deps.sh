#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks
# need. Installs only what is missing, runs apt-get update at most once, and
# is safe to run again. This file is the only place a package is named.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  # windows, dialogs, printing, D-Bus, widget tests
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  # sound playback: the catalog manager's player (Qt Multimedia on
  # GStreamer; the good plugins decode WAV and MP3)
  qt6-multimedia-dev gstreamer1.0-plugins-good
  # deflate, CRC-32
  zlib1g-dev
  # the engines' inflate: ISA-L's decoder streams at two to three times
  # zlib's speed in fixed buffers, so an entry of any size stays in a few
  # buffers per thread (libdeflate's works on whole buffers only); zlib
  # still decodes what it refuses
  libisal-dev
  # udisks2 over D-Bus (labels and formats of removable disks); the fake
  # udisks2 service and the fake outside music player of the tests are
  # written with python3-dbus and python3-gi
  libdbus-1-dev python3-dbus python3-gi
  # registry store
  libsqlite3-dev sqlite3
  # shaping of foreign X11 windows
  libx11-dev libxext-dev
  # tests and benchmarks (time: a benchmarked command's peak memory)
  libgtest-dev libgmock-dev libbenchmark-dev time
  # fuzzing (libFuzzer ships with clang)
  clang
  # the format of the tree (scripts/check-format.sh)
  clang-format
  # cross-checks and screenshots
  zip unzip p7zip-full python3 python3-dbf shapelib poppler-utils
  # a further writer of archives for the archive corpus cross-check (bsdtar)
  libarchive-tools
  xvfb xauth dbus procps
  # journeys (testsupport/journey): the real programs driven through the
  # accessibility bus (at-spi2-core) with pyatspi, X key and mouse events
  # with xdotool, screenshots of a failure with imagemagick's import
  python3-pyatspi at-spi2-core xdotool imagemagick
  # the extension's clipboard commands are read back (and the clipboard
  # taken over, which ends the host serving it) with xsel
  xsel
  # the catalog manager's window font (DejaVu Sans, for stable text metrics)
  fonts-dejavu-core
  # the file managers' menu entries are checked with desktop-file-validate
  desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "setup-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
