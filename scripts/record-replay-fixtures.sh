#!/bin/sh
# Records the replay fixtures of tests/fixtures/replays/ from the real window: PRZR in an X server
# of its own (Xvfb), the keys given by xdotool in real time as a player gives them, --record writing
# the replay. Each fixture keeps its replay (run.replay), the players' files the run left (files/)
# and the final screen as the window showed it (end.png). ReplayFixtures.* in prism_tests plays
# each one headless and wants exactly these files and this screen.
#
# Run it again, and commit what it writes, when the data files, the timing table or what the
# programs do has changed (the test then says that a fixture no longer runs exactly):
#   scripts/record-replay-fixtures.sh [BUILD_DIR]        (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
play=$build/play
fixtures=$root/tests/fixtures/replays
"$root/scripts/install-deps.sh" --for-tests
for program in PRZR bik1; do
    [ -x "$play/$program" ] || { echo "record-replay-fixtures: build $play/$program first" >&2; exit 1; }
done

work=$(mktemp -d)
folder=$work/play
# shellcheck source=tests/window/xvfb.sh
. "$root/tests/window/xvfb.sh"

# A play folder as the build lays one out: the data files, the programs and the marker RGB.
mkdir -p "$folder"
for name in GAME1.GME MSLX MSL2 HBIK1 VBIK1 POWERPOD MIS1.SAV MIS2.SAV BIK.SAV LTTR.SAV COMP.SAV; do
    cp "$play/$name" "$folder/"
done
ln -s "$play/PRZR" "$folder/PRZR"
ln -s "$play/bik1" "$folder/bik1"
printf '\032' >"$folder/RGB"

start_xvfb || exit 1

wid=
# Starts the window in the play folder, recording the fixture $1.
start() {
    (cd "$folder" && exec ./PRZR --clock "1986-05-17 09:30:00" --scale 2 --record "$work/$1.replay" \
        --final-screen "$work/$1.png") >"$work/$1.log" 2>&1 &
    pid=$!
    wid=$(xdotool search --sync --name '^Prism Racer' | head -n 1)
}
key() {
    xdotool windowfocus --sync "$wid"
    xdotool key --delay 80 "$@"
}
typed() {
    xdotool windowfocus --sync "$wid"
    xdotool type --delay 80 "$1"
}
# Waits for the run to end by itself (up to $1 seconds).
ended() {
    i=0
    while kill -0 "$pid" 2>/dev/null; do
        i=$((i + 1))
        [ $i -gt $(($1 * 10)) ] && { echo "record-replay-fixtures: the run did not end" >&2; exit 1; }
        sleep 0.1
    done
    wait "$pid" || true
    pid=
}
# Keeps the fixture $1: the replay, the players' files of the play folder, the final screen.
keep() {
    rm -rf "${fixtures:?}/$1"
    mkdir -p "$fixtures/$1/files"
    cp "$work/$1.replay" "$fixtures/$1/run.replay"
    cp "$work/$1.png" "$fixtures/$1/end.png"
    for file in "$folder"/*; do
        case $(basename -- "$file" | tr '[:lower:]' '[:upper:]') in
            USER.DAT | CHAIN.DAT | STICK.DAT | RGB | *.SCR | *.BKG) cp "$file" "$fixtures/$1/files/" ;;
        esac
    done
    echo "record-replay-fixtures: $1: $(grep -c '^key' "$fixtures/$1/run.replay") keys," \
        "$(sed -n 's/^end \([0-9]*\) \(.*\)/\2 at \1 us/p' "$fixtures/$1/run.replay")"
}

# ---- A new player's whole game, through both hand-offs, ended by the loader's F6 ---------------
start whole_game
sleep 6
typed rio
key Return
sleep 2
key F3 F3
sleep 0.5
key F5
sleep 3
key F10               # skips the intro
sleep 4
key Return            # the rank message
sleep 0.8
key Up
sleep 0.5
key Left
sleep 0.4
key F10               # a barrier
for life in 1 2 3 4 5; do
    sleep 7
    key Return
done
sleep 12              # the last crash, the top-ten table and the end menu
key 2                 # back to the loader
sleep 3
typed rio
key Return
sleep 2
key F6
ended 30
keep whole_game

# ---- The same player again, on the composite monitor, the window closed during play -------------
start closed_in_play
sleep 6
typed rio
key Return
sleep 2
key F8                # the composite monitor: the marker RGB goes, the window follows
sleep 1
key F5
sleep 3
key F10
sleep 4
key Return
sleep 1
key Right
sleep 1.2
key Down
sleep 1
kill -TERM "$pid"     # as closing the window does
ended 10
keep closed_in_play
