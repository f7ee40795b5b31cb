#!/usr/bin/env bash
# Installs, with apt-get, whichever of the packages onebook needs are not
# there yet. Uses sudo when not run as root. Safe to run again and again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  binutils dpkg-dev file
  zlib1g-dev libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libuchardet-dev
  # The GTK 4 window: GTK 4 (4.8 or later) and WebKitGTK 6.0.
  libgtk-4-dev libwebkitgtk-6.0-dev
  # WebKit's media player: the window tests play a book's WAV sound
  # (wavparse, and a sink to play into, fakesink when there is no device).
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  xvfb xauth
  libxtst-dev x11-apps openbox xcompmgr
  clang-14 libclang-rt-14-dev
  python3
  # The reader page a book serves to browsers, tested in headless Chromium.
  chromium chromium-driver python3-selenium
  # Sphinx, whose own output the build tests read; newer Sphinx keeps the
  # HTML Help builder in a package of its own.
  python3-sphinx python3-sphinxcontrib.htmlhelp
  # The real documentation the sweep reads, and Doxygen, which writes an
  # HTML Help project for it.
  live-manual-epub ubuntu-packaging-guide-epub debmake-doc doxygen
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
