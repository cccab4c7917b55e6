#!/usr/bin/env python3
"""Real-time figures of the window host under Xvfb: CPU use while waiting in the options menu,
while waiting at the game's "Hit Key" prompt and while playing; key-to-frame latency; and the
run's --stats (tick periods in wall time, frames presented).

    bench/realtime_window.py [--play DIR] [--out DIR] [--scale N] [--samples N] [--renderer NAME]
                             [--monitor rgb|composite|auto]

DIR is a built play folder (default build/play). The programs run in a copy of its data files
(links to the two programs), so the player's own files in DIR are never touched. Needs Xvfb and
xdotool; keys are sent and the screen is read through libX11 and libXtst (ctypes), so the
latency is timed from the moment the key reaches the X server to the first changed pixel of
the window, polled about every millisecond.

CPU use is the process's user + system time over a stretch of wall time (/proc/PID/stat), as
a percentage of one core.
"""
import argparse
import ctypes
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

DATA_FILES = ["MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD", "GAME1.GME", "MIS1.SAV", "MIS2.SAV", "BIK.SAV",
              "LTTR.SAV", "COMP.SAV", "RGB"]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class X:
    """Just enough of Xlib and XTest: grab a window's pixels, press a key."""
    Z_PIXMAP = 2

    def __init__(self, display):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetSubImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetSubImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.POINTER(XImage),
                                          ctypes.c_int, ctypes.c_int]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.images = {}

    def grab(self, window, region):
        """The pixels of `region` (x, y, width, height) of the window, as bytes."""
        x, y, width, height = region
        image = self.images.get((width, height))
        if image is None:
            image = self.x11.XGetImage(self.dpy, window, x, y, width, height, 0xFFFFFFFF, self.Z_PIXMAP)
            if not image:
                raise RuntimeError("cannot read the window's pixels")
            self.images[(width, height)] = image
        else:
            self.x11.XGetSubImage(self.dpy, window, x, y, width, height, 0xFFFFFFFF, self.Z_PIXMAP, image, 0, 0)
        img = image.contents
        return ctypes.string_at(img.data, img.bytes_per_line * img.height)

    def key(self, name):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XSync(self.dpy, 0)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


PROFILE_DIR = None  # --profile: where each stretch's `perf record` goes


def cpu_percent(pid, seconds, during=None, name="stretch"):
    """CPU use of `pid` over `seconds` of wall time, calling `during(elapsed)` meanwhile."""
    perf = None
    if PROFILE_DIR:
        perf = subprocess.Popen(["perf", "record", "-q", "-F", "499", "-g", "-p", str(pid), "-o",
                                 os.path.join(PROFILE_DIR, name + ".perf.data"), "--", "sleep", str(seconds)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    while time.monotonic() - start < seconds:
        if during:
            during(time.monotonic() - start)
        time.sleep(0.05)
    percent = 100.0 * (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)
    if perf:
        perf.wait()
    return percent


def cell_region(size, row, column, columns, rows_tall=1, text_columns=40):
    """The window pixels of text cells: `columns` cells from (row, column), counted from 1."""
    width, height = size
    cell_w, cell_h = width / text_columns, height / 25
    x, y = int((column - 1) * cell_w), int((row - 1) * cell_h)
    return (x, y, int(columns * cell_w), int(rows_tall * cell_h))


def colours(pixels):
    return len({pixels[i:i + 4] for i in range(0, len(pixels), 4)})


def wait_shown(x, window, region, still_s, limit_s):
    """Waits until `region` holds text (two colours at least: the intro's plain rows have one)
    and stays the same for `still_s`."""
    start = time.monotonic()
    last, since = None, time.monotonic()
    while time.monotonic() - start < limit_s:
        now = x.grab(window, region)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= still_s and colours(now) >= 2:
            return True
        time.sleep(0.05)
    return False


def latency_ms(x, window, region, key, limit_s=2.0):
    """From the key reaching the X server to the first changed pixel of `region`."""
    before = x.grab(window, region)
    start = time.perf_counter()
    x.key(key)
    while time.perf_counter() - start < limit_s:
        if x.grab(window, region) != before:
            return 1000.0 * (time.perf_counter() - start)
    return None


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise RuntimeError("no free display number")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--play", default="build/play")
    parser.add_argument("--out", default=None, help="keep stats.json here")
    parser.add_argument("--scale", type=int, default=2)
    parser.add_argument("--samples", type=int, default=20, help="latency samples")
    parser.add_argument("--seconds", type=float, default=10, help="length of each CPU stretch")
    parser.add_argument("--renderer", default="software", help="SDL_RENDER_DRIVER (software, opengl)")
    parser.add_argument("--profile", default=None, help="also `perf record` each CPU stretch into this folder")
    parser.add_argument("--monitor", default="auto", help="PRZR's --monitor (the copied folder holds RGB: auto is rgb)")
    args = parser.parse_args()
    global PROFILE_DIR
    if args.profile:
        PROFILE_DIR = os.path.abspath(args.profile)
        os.makedirs(PROFILE_DIR, exist_ok=True)

    play = os.path.abspath(args.play)
    folder = tempfile.mkdtemp(prefix="prism-realtime-")
    for name in DATA_FILES:
        shutil.copy(os.path.join(play, name), folder)
    for program in ("PRZR", "bik1"):
        os.symlink(os.path.join(play, program), os.path.join(folder, program))
    stats_path = os.path.join(folder, "stats.json")

    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    game = None
    results = {}
    try:
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
                break
            time.sleep(0.05)
        env = dict(os.environ, DISPLAY=display, SDL_RENDER_DRIVER=args.renderer, SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE="/dev/null")
        if args.renderer == "software":
            # Otherwise SDL shows the software renderer's surface through OpenGL (Mesa's llvmpipe
            # under Xvfb), which costs more than the rendering itself.
            env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
        game = subprocess.Popen([os.path.join(folder, "PRZR"), "--scale", str(args.scale), "--stats", stats_path,
                                 "--clock", "1990-01-02 13:47:25", "--monitor", args.monitor], cwd=folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "Prism Racer"], env=env,
                                capture_output=True, text=True, timeout=20).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True, timeout=10)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                  capture_output=True, text=True, check=True).stdout
        dims = dict(line.split("=") for line in geometry.split())
        size = (int(dims["WIDTH"]), int(dims["HEIGHT"]))
        x = X(display)
        win = int(window)
        if args.out:
            os.makedirs(args.out, exist_ok=True)

        # The title screen, then the sign-in and the options menu.
        time.sleep(6)
        for letter in "anna":
            x.key(letter)
        x.key("Return")
        # The answer of F1 ("Yes" or "No") on row 9 of the menu.
        sound_answer = cell_region(size, 9, 30, 3)
        if not wait_shown(x, win, sound_answer, 1.0, 20):
            raise RuntimeError("the options menu never showed")
        results["cpuMenuPercent"] = cpu_percent(game.pid, args.seconds, name="menu")

        # F1 switches the sound on and off: the answer changes at once. An even count leaves
        # the setting as it was.
        samples = []
        for i in range(args.samples + args.samples % 2):
            ms = latency_ms(x, win, sound_answer, "F1")
            if ms is not None:
                samples.append(ms)
            time.sleep(0.3 + 0.013 * (i % 7))  # spread over the frame cadence
        results["keyToFrameMs"] = {"samples": len(samples), "median": statistics.median(samples),
                                   "mean": statistics.fmean(samples), "min": min(samples), "max": max(samples)}

        # Start the game: the intro runs, then the rank message and "Hit Key" on row 25.
        x.key("F5")
        if not wait_shown(x, win, cell_region(size, 25, 16, 7), 2.0, 120):
            raise RuntimeError("the game's first prompt never came")
        if args.out:
            subprocess.run(["import", "-window", "root", os.path.join(args.out, "hit_key.png")], env=env, timeout=20)
        results["cpuHitKeyPercent"] = cpu_percent(game.pid, args.seconds, name="hit_key")

        # Play: answer every prompt and steer now and then.
        keys = ["Return", "Up", "Right", "Return", "Down", "Left"]
        pressed = [0]

        def player(elapsed):
            due = int(elapsed / 0.6)
            while pressed[0] <= due:
                x.key(keys[pressed[0] % len(keys)])
                pressed[0] += 1

        results["cpuPlayPercent"] = cpu_percent(game.pid, 2 * args.seconds, player, name="play")

        x.key("F3")  # quit: the process ends and writes its statistics
        try:
            game.wait(timeout=15)
        except subprocess.TimeoutExpired:
            subprocess.run(["xdotool", "windowclose", window], env=env, timeout=10)
            game.wait(timeout=15)
        with open(stats_path) as f:
            results["stats"] = json.load(f)
        if args.out:
            os.makedirs(args.out, exist_ok=True)
            shutil.copy(stats_path, args.out)
    finally:
        if game and game.poll() is None:
            game.terminate()
            game.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)
    json.dump(results, sys.stdout, indent=2)
    print()


if __name__ == "__main__":
    main()
