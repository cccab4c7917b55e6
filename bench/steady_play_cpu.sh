#!/bin/sh
# The CPU of the steady part of a play: bench/play_window.py plays for 1.5 minutes while
# `perf stat` counts the program's task-clock and context switches over 60 s, from 25 s after
# the start (past the title, the sign-in and the game's first prompt).
#
#   bench/steady_play_cpu.sh [PLAY_FOLDER]     (default build/play; needs perf: linux-perf)
play=${1:-build/play}
here=$(cd "$(dirname "$0")" && pwd)
command -v perf >/dev/null 2>&1 || { echo "perf is needed (Debian's linux-perf)" >&2; exit 1; }
python3 "$here/play_window.py" --minutes 1.5 --play "$play" >/dev/null 2>&1 &
player=$!
sleep 25
pid=$(pgrep -n -x PRZR) || { echo "no PRZR running" >&2; kill "$player"; exit 1; }
perf stat -e task-clock,context-switches -p "$pid" -- sleep 60 2>&1 | grep -E 'task-clock|context-switches'
wait "$player"
