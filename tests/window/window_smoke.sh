#!/bin/sh
# The window host in a real X window (Xvfb): the probe program draws, keys reach it, the frame
# shows, host keys stay with the host, a stop keeps the last screen until a key, a quit request
# ends the run. Skips (77) only when Xvfb is not installed.
#
#   window_smoke.sh PATH/TO/window_probe
probe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed"
    exit 77
fi
for tool in xdotool xwininfo import convert identify; do
    command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is needed (xdotool, x11-utils, imagemagick)"; exit 1; }
done

work=$(mktemp -d)
# shellcheck source=tests/window/xvfb.sh
. "$here/xvfb.sh"
cd "$work" || exit 1
# As a play folder starts: with the monitor marker RGB, so the window shows the adapter's pixels.
printf '\032' >RGB

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

start_xvfb || { echo "FAIL: no X server"; exit 1; }

# Waits up to 30 s for a command to succeed (a loaded machine or a sanitizer build is slow to
# open a window; a working run never waits that long).
wait_for() {
    i=0
    until "$@" >/dev/null 2>&1; do
        i=$((i + 1))
        [ $i -gt 600 ] && return 1
        sleep 0.05
    done
}
# The window's id. xdotool's search has, rarely and on a loaded machine, found nothing while the
# probe had its window and waited at its last screen; xwininfo's listing of the window tree is
# then asked as well (its id given in decimal, as xdotool's).
window_id() {
    id=$(xdotool search --name '^Prism Racer' 2>/dev/null | head -n 1)
    if [ -z "$id" ]; then
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"Prism Racer/ { print $1; exit }')
        [ -z "$id" ] || id=$(printf '%d' "$id")
    fi
    echo "$id"
}
has_window() { [ -n "$(window_id)" ]; }
no_window() { [ -z "$(window_id)" ]; }
running() { kill -0 "$pid" 2>/dev/null; }
stopped() { ! running; }
# The colour of the screen at the middle of the window, as "srgb(R,G,B)".
centre_colour() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    import -window root root.png
    convert root.png -crop "1x1+$((X + WIDTH / 2))+$((Y + HEIGHT / 2))" -format '%[pixel:p{0,0}]' info:
}
# Waits (up to 5 s) for the middle of the window to show a colour.
wait_colour() {
    i=0
    while [ "$(centre_colour)" != "$1" ]; do
        i=$((i + 1))
        [ $i -gt 50 ] && return 1
        sleep 0.1
    done
}
press() {
    # Without a window xdotool would wait for ever to focus it.
    [ -n "$wid" ] || { fail "no window to press $1 in"; return; }
    xdotool windowfocus --sync "$wid"
    xdotool key "$1"
}
# When no window is found: what each search sees, and the probe's threads' stacks (when gdb is
# installed), so that a rare failure says whether the probe or the search was stuck.
show_stacks() {
    echo "--- what the window searches say:"
    xdotool search --name '^Prism Racer'; echo "(xdotool: status $?)"
    xwininfo -root -tree | grep -v 'has no name' | head -n 20
    command -v gdb >/dev/null 2>&1 || return 0
    echo "--- the probe's threads:"
    gdb -p "$pid" -batch -ex "thread apply all bt" 2>&1 | grep -E '^(Thread|#)'
}
finish_probe() {
    wait_for stopped || { fail "the probe did not end"; kill -KILL "$pid"; }
    wait "$pid"
    status=$?
    pid=
}

# ---- A run: frame, keys, host keys, normal end -------------------------------------------------
"$probe" smoke --stats stats.json >out.txt 2>err.txt &
pid=$!
wait_for has_window || { echo "FAIL: no window"; cat err.txt; show_stacks; exit 1; }
wid=$(window_id)
wait_for grep -q READY out.txt || fail "the probe did not start"

eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 960 ] && [ "$HEIGHT" = 720 ] || fail "window ${WIDTH}x$HEIGHT, expected 960x720 (3 x 320x240 on 1024x768)"
wait_colour "srgb(0,0,170)" || fail "the blue screen is not shown: $(centre_colour)"

# F12 saves a screenshot at the frame's own size; F11 toggles full screen. Neither reaches the
# program.
press F12
wait_for test -s prism-0001.png || fail "F12 saved no screenshot"
size=$(identify -format '%w %h' prism-0001.png 2>/dev/null)
[ "$size" = "640 200" ] || fail "screenshot size '$size', expected '640 200'"
pixel=$(convert prism-0001.png -crop 1x1+320+100 -format '%[pixel:p{0,0}]' info: 2>/dev/null)
[ "$pixel" = "srgb(0,0,170)" ] || fail "screenshot shows $pixel"
press F12
wait_for test -s prism-0002.png || fail "a second F12 did not save prism-0002.png"
press F11
press F11

# A key reaches the program, which echoes it and turns the screen red.
press a
wait_for grep -q "KEY 97" out.txt || fail "the key did not reach the program"
wait_colour "srgb(170,0,0)" || fail "the red screen is not shown: $(centre_colour)"
first=$(grep KEY out.txt | head -n 1)
[ "$first" = "KEY 97" ] || fail "the program saw '$first' first (a host key got through?)"
press F1
wait_for grep -q "KEY 0 59" out.txt || fail "F1 did not reach the program as 0 59"

press q
finish_probe
[ "$status" = 0 ] || fail "a normal end gave status $status"
wait_for no_window || fail "the window stayed open after a normal end"
grep -q '"framesPresented"' stats.json || fail "no statistics written"

# ---- A stop: the last screen stays until a key --------------------------------------------------
"$probe" stop >out.txt 2>err.txt &
pid=$!
wait_for has_window || { fail "no window for the stop run"; show_stacks; }
wid=$(window_id)
wait_for grep -q "STOP in line 10" err.txt || fail "no stop notice on standard error"
sleep 0.5
running || fail "the window closed at once after a stop"
press space
finish_probe
[ "$status" = 1 ] || fail "a stop gave status $status"

# ---- A quit request (the window closed, or a termination signal) switches the PC off -----------
"$probe" smoke >out.txt 2>err.txt &
pid=$!
wait_for grep -q READY out.txt || fail "the probe did not start again"
kill -TERM "$pid"  # (a background job ignores SIGINT)
finish_probe
[ "$status" = 0 ] || fail "switching off gave status $status"

if [ "$failures" -gt 0 ]; then
    echo "--- standard error of the last probe:"
    cat err.txt
    exit 1
fi
echo "window smoke test passed"
exit 0
