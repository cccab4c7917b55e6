#!/bin/sh
# Builds the game and starts the loader in a window. Host options are passed on, e.g.
#   scripts/play.sh --scale 3
#   scripts/play.sh --fullscreen --joystick
#   scripts/play.sh --monitor composite
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# The same build folder and type as scripts/test.sh, so the two never rebuild each other's work.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j"${JOBS:-$(nproc)}" --target PRZR bik1 prism_data
# The programs read and write their files in the current folder: the play folder.
cd "$root/build/play"
exec ./PRZR "$@"
