#!/bin/sh
# Makes the README's pictures (docs/images) with the programs themselves: scripted headless runs
# in a fresh play folder with a fixed clock, each `screenshot` taken where the script stands, then
# scaled to 640 x 400 with whole pixels. The same build and scripts give the same pictures, so run
# this again whenever the screens change, and commit what differs.
#
#   scripts/screenshots.sh [BUILD_DIR]          builds BUILD_DIR (default: build) and writes the
#                                               pictures into docs/images
#   scripts/screenshots.sh --check BUILD_DIR    makes them from that build as it stands and fails
#                                               when docs/images differs (a test runs this)
#
# A picture is one run below: its name, the host options it adds, and the script that reaches it
# and takes `screenshot $OUT/NAME.png` (several pictures may come from one run). Add a run for a
# new view, name the picture in the README, and, if software centres should show it, in
# packaging/prism-racer.metainfo.xml.in.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
check=
if [ "${1:-}" = --check ]; then
    check=yes
    shift
    [ $# -eq 1 ] || { echo "usage: $0 --check BUILD_DIR" >&2; exit 2; }
fi
build=${1:-$root/build}
images=$root/docs/images
clock="1986-05-17 09:30:00"

if [ -z "$check" ]; then
    if [ $# -eq 0 ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build" -j"${JOBS:-$(nproc)}" --target PRZR bik1 prism_data >/dev/null
fi
build=$(cd "$build" && pwd)  # the runs link the programs from inside their own folders
# ImageMagick, from /usr/bin where it is installed: only the real one takes these options.
convert=/usr/bin/convert
compare=/usr/bin/compare
[ -x "$convert" ] && [ -x "$compare" ] ||
    { echo "ImageMagick is missing (scripts/install-deps.sh --for-tests installs it)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/prism-screenshots.XXXXXX")
trap 'rm -rf "$work"' EXIT
made=$work/images
mkdir -p "$made"

# run NAME "HOST OPTIONS" < SCRIPT: one headless run in a play folder of its own, as a new player
# finds it (the data files, the two programs and the marker RGB). $OUT in the script is where
# its screenshots go.
run() {
    name=$1
    options=$2
    play=$work/$name
    mkdir -p "$play/out"
    for file in "$build/play"/*; do
        case $(basename -- "$file") in
            PRZR | bik1) ln -s "$file" "$play/" ;;
            USER.DAT | CHAIN.DAT | STICK.DAT | RGB | *.SCR | *.BKG) ;;
            *) cp "$file" "$play/" ;;
        esac
    done
    printf '\032' >"$play/RGB"
    sed "s|\$OUT|$play/out|g" >"$play/run.script"
    # shellcheck disable=SC2086  # the host options are meant to split into words
    (cd "$play" && ./PRZR --headless --clock "$clock" --script run.script $options) >"$play/log" 2>&1 || {
        cat "$play/log" >&2
        echo "the run $name failed" >&2
        exit 1
    }
    for picture in "$play/out"/*.png; do
        # Whole pixels (320 x 200 doubled, 640 x 200 in height only); no time stamps, so an
        # unchanged screen gives the same file.
        "$convert" "$picture" -filter point -resize '640x400!' -strip \
            -define png:exclude-chunks=date,time "$made/$(basename -- "$picture")"
    done
}

# The title, the menu, the arena in play and the game over, in one game.
run game "" <<'SCRIPT'
wait-text "Concept by:" 10s
wait 1s
screenshot $OUT/title.png
wait-text "Input Player's name" 20s
type anna
key Enter
wait-text "Start the game" 5s
wait 500ms
screenshot $OUT/menu.png
key F5
wait-text "Hit Key" 120s
key Enter
# Ride a turn or two and lay a barrier, so the ribbon of light and the barrier show.
wait 1200ms
key Up
wait 1000ms
key Left
wait 700ms
key F10
wait 500ms
key Down
wait 600ms
screenshot $OUT/arena.png
# F2 ends the game: the top-ten table and the end menu.
key F2
wait-text "Restart game" 30s
wait 500ms
screenshot $OUT/game-over.png
SCRIPT

# ---- Written, or checked against docs/images ----------------------------------------------------
if [ -z "$check" ]; then
    mkdir -p "$images"
    for picture in "$made"/*.png; do
        cp "$picture" "$images/"
        echo "docs/images/$(basename -- "$picture")"
    done
    exit 0
fi
stale=0
for picture in "$made"/*.png; do
    name=$(basename -- "$picture")
    # the number of pixels that differ; compare exits non-zero when any do
    if ! differ=$("$compare" -metric AE "$picture" "$images/$name" null: 2>&1); then
        echo "docs/images/$name differs from the screen (${differ:-missing})"
        stale=1
    fi
done
for picture in "$images"/*.png; do
    [ -e "$made/$(basename -- "$picture")" ] || { echo "$picture is made by no run"; stale=1; }
done
if [ "$stale" -ne 0 ]; then
    echo "The README's pictures are stale: scripts/screenshots.sh writes them anew; commit them."
    exit 1
fi
echo "The README's pictures match the screens."
