#!/bin/sh
# Installs the Debian packages the build needs, only those still missing.
#   scripts/install-deps.sh              what building and playing need
#   scripts/install-deps.sh --for-tests  and what the tests and the sanitizer build need
#   scripts/install-deps.sh --for-balance  and gnuplot, which draws the difficulty curve
#   scripts/install-deps.sh --for-web      and emscripten, which builds the browser edition, with
#                                          Chromium and npm for its tests in a real browser
set -eu

packages="build-essential cmake pkg-config libsdl2-dev libpulse-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev
libbenchmark-dev console-data console-setup-linux"
case "${1:-}" in
  --for-tests) packages="$packages xvfb xdotool x11-utils imagemagick clang libclang-rt-14-dev clang-format clang-tidy python3 gdb dpkg-dev file desktop-file-utils
    lintian appstream man-db" ;;
  --for-balance) packages="$packages gnuplot-nox" ;;
  --for-web)
    packages="$packages emscripten node-acorn chromium python3"
    # npm installs the tests' browser driver; a Node.js that brings its own npm will do.
    command -v npm >/dev/null 2>&1 || packages="$packages nodejs npm"
    ;;
  "") ;;
  *) echo "usage: $0 [--for-tests | --for-balance | --for-web]" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "These packages are missing and neither root nor sudo is available:$missing" >&2
  exit 1
fi
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update
# shellcheck disable=SC2086  # the package list is meant to split into words
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
