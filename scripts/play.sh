#!/bin/sh
# Builds the game and starts the loader in a window. Host options are passed on, e.g.
#   scripts/play.sh --scale 3
#   scripts/play.sh --fullscreen --joystick
#   scripts/play.sh --monitor composite
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# The release preset: the same build folder and settings as scripts/test.sh, so the two never
# rebuild each other's work; its build preset builds the programs and their data files only.
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j"${JOBS:-$(nproc)}"
# The programs read and write their files in the current folder: the play folder.
cd "$root/build/play"
exec ./PRZR "$@"
