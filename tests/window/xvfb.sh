# shellcheck shell=sh
# Sourced by the scripts that drive the real window: an X server of their own (Xvfb) for it, and
# the clean-up at exit. The caller sets `work` (a scratch folder, removed at exit) and keeps the
# process id of the program it starts in `pid` (ended at exit).
# shellcheck disable=SC2154 # work is the caller's
xvfb=
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb and points DISPLAY and SDL at it once it answers; returns 1, with what went wrong
# and Xvfb's log on standard error, when it does not. Xvfb picks a free display number itself and
# writes it to fd 3: choosing one here by looking for lock files races with any other X server
# starting at the same moment (parallel test runs).
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display.txt" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    i=0
    until [ -s "$work/display.txt" ] && display=$(head -n 1 "$work/display.txt") && [ -n "$display" ]; do
        i=$((i + 1))
        if [ $i -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
            echo "Xvfb did not give a display" >&2
            cat "$work/xvfb.log" >&2
            return 1
        fi
        sleep 0.05
    done
    export DISPLAY=":$display"
    i=0
    until xdotool getdisplaygeometry >/dev/null 2>&1; do
        i=$((i + 1))
        if [ $i -gt 100 ]; then
            echo "Xvfb did not start" >&2
            cat "$work/xvfb.log" >&2
            return 1
        fi
        sleep 0.05
    done
    export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy
}
