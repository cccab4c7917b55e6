"""What the window benchmarks share: a private X server (Xvfb), a private sound server (pulseaudio
with a null sink, recorded through its monitor), a scratch play folder, the game's window with
its pixels and keys, and the CPU time of a process.

Everything runs on its own display number, socket and folder, so several runs (and other people's
desktops) on one machine never meet. Missing tools are installed through apt-get (as root, or
through sudo).
"""
import array
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

DATA_FILES = ["MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD", "GAME1.GME", "MIS1.SAV", "MIS2.SAV", "BIK.SAV",
              "LTTR.SAV", "COMP.SAV", "RGB"]

# The command each benchmark needs, and the Debian package that brings it.
PACKAGES = {"Xvfb": "xvfb", "xdotool": "xdotool", "pulseaudio": "pulseaudio", "parec": "pulseaudio-utils",
            "pactl": "pulseaudio-utils", "perf": "linux-perf"}


def ensure_commands(*commands):
    """Installs the Debian packages of the commands that are missing."""
    missing = sorted({PACKAGES[c] for c in commands if shutil.which(c) is None})
    if not missing:
        return
    root = [] if os.geteuid() == 0 else ["sudo"]
    env = ["env", "DEBIAN_FRONTEND=noninteractive"]
    print("installing " + " ".join(missing), flush=True)
    subprocess.run(root + env + ["apt-get", "update"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(root + env + ["apt-get", "install", "-y"] + missing, check=True, stdout=subprocess.DEVNULL)


def cpu_seconds(pid):
    """User + system time of a process so far, to the nanosecond: the process's CPU-time clock
    (/proc/PID/stat counts in clock ticks, too coarse for a process that is mostly asleep)."""
    try:
        return time.clock_gettime((~pid << 3) | 2)  # CPUCLOCK_SCHED of process `pid`
    except OSError:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def machine_load():
    """The load averages over 1, 5 and 15 minutes, and the processor count."""
    return {"loadAverage": [round(x, 2) for x in os.getloadavg()], "cpus": os.cpu_count()}


def wait_for_quiet(limit_s=600, below=1.0):
    """Waits (up to limit_s) until the 1-minute load average per processor falls below `below`;
    returns the load it ends with. Figures taken on a busy machine say more about the machine."""
    start = time.monotonic()
    while os.getloadavg()[0] / os.cpu_count() >= below and time.monotonic() - start < limit_s:
        time.sleep(5)
    return machine_load()


class PlayFolder:
    """A scratch copy of a built play folder's data files with links to the two programs, so that
    the player's own files are never touched."""

    def __init__(self, play):
        self.play = os.path.abspath(play)
        self.path = None

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="prism-bench-")
        for name in DATA_FILES:
            shutil.copy(os.path.join(self.play, name), self.path)
        for program in ("PRZR", "bik1"):
            os.symlink(os.path.join(self.play, program), os.path.join(self.path, program))
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise RuntimeError("no free display number")


class Xvfb:
    """A private X server; `display` is its name."""

    def __init__(self, size="1024x768x24"):
        self.size = size
        self.display = None
        self.process = None

    def __enter__(self):
        ensure_commands("Xvfb", "xdotool")
        self.display = free_display()
        self.process = subprocess.Popen(["Xvfb", self.display, "-screen", "0", self.size, "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = f"/tmp/.X11-unix/X{self.display[1:]}"
        for _ in range(200):
            if os.path.exists(socket):
                return self
            time.sleep(0.05)
        raise RuntimeError("Xvfb did not start")

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


class SoundServer:
    """Debian's pulseaudio on a null sink in a folder of its own, as a desktop's sound server
    without a sound card. `env` points a client at it; record() captures the sink's monitor."""

    SINK = "bench"

    def __init__(self, rate=44100, channels=2):
        self.rate, self.channels = rate, channels
        self.folder = None
        self.process = None
        self.env = {}

    def __enter__(self):
        ensure_commands("pulseaudio", "parec", "pactl")
        self.folder = tempfile.mkdtemp(prefix="prism-pulse-")
        socket = os.path.join(self.folder, "native")
        own = {"PULSE_RUNTIME_PATH": self.folder, "PULSE_STATE_PATH": self.folder, "HOME": self.folder,
               "PULSE_SERVER": "unix:" + socket}
        self.env = {"PULSE_SERVER": "unix:" + socket, "PULSE_RUNTIME_PATH": self.folder,
                    "PULSE_STATE_PATH": self.folder}
        # -n: no default configuration (no sound card modules, no autospawn). As root pulseaudio
        # warns that it is not meant to run as root, and runs.
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             f"--log-target=file:{self.folder}/log", "-L",
             f"module-null-sink sink_name={self.SINK} rate={self.rate} channels={self.channels}",
             "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1"],
            env=dict(os.environ, **own), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if subprocess.run(["pactl", "info"], env=dict(os.environ, **self.env), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return self
            time.sleep(0.05)
        raise RuntimeError("pulseaudio did not start; its log: " + os.path.join(self.folder, "log"))

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def record(self, latency_ms=2):
        return Recording(self, latency_ms)


class Recording:
    """The sink's monitor as mono 16-bit samples, read as they come, each read stamped with the
    monotonic clock: the sample clock of the recording in wall time is the earliest that each
    sample could have arrived (see wall_offset)."""

    def __init__(self, server, latency_ms):
        self.rate = server.rate
        self.process = subprocess.Popen(
            ["parec", "-d", server.SINK + ".monitor", "--raw", "--format=s16le", f"--rate={self.rate}",
             "--channels=1", f"--latency-msec={latency_ms}"],
            env=dict(os.environ, **server.env), stdout=subprocess.PIPE, bufsize=0)
        self.samples = array.array("h")
        self.arrivals = []  # (monotonic seconds, samples received so far)
        self._rest = b""

    def poll(self, seconds):
        """Reads for `seconds` of wall time."""
        end = time.monotonic() + seconds
        fd = self.process.stdout.fileno()
        os.set_blocking(fd, False)
        while time.monotonic() < end:
            try:
                chunk = os.read(fd, 65536)
            except BlockingIOError:
                time.sleep(0.0005)
                continue
            if not chunk:
                break
            now = time.monotonic()
            data = self._rest + chunk
            whole = len(data) - len(data) % 2
            self._rest = data[whole:]
            self.samples.frombytes(data[:whole])
            self.arrivals.append((now, len(self.samples)))

    def wall_offset(self):
        """Monotonic time of sample 0: every sample arrives after its own time, so the earliest
        arrival relative to the sample count bounds it, within the source's delivery delay."""
        return min(at - count / self.rate for at, count in self.arrivals)

    def stop(self):
        self.process.terminate()
        self.process.wait()


class XClient:
    """Just enough of Xlib and XTest: grab a window's pixels, press a key."""
    Z_PIXMAP = 2

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                    ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

    def __init__(self, display):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        image = ctypes.POINTER(self.XImage)
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XGetImage.restype = image
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetSubImage.restype = image
        self.x11.XGetSubImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, image, ctypes.c_int,
                                          ctypes.c_int]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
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
        """Presses and releases a key (an X keysym name); returns once the server has it."""
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XSync(self.dpy, 0)


class GameWindow:
    """The window of a running PRZR: its id, size, pixels by text cell, and keys."""

    def __init__(self, env, title="Prism Racer", limit_s=20):
        out = subprocess.run(["xdotool", "search", "--sync", "--name", title], env=env, capture_output=True,
                             text=True, timeout=limit_s).stdout.split()
        if not out:
            raise RuntimeError("the window never opened")
        self.id = int(out[0])
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.id)], env=env, check=True, timeout=10)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(self.id)], env=env,
                                  capture_output=True, text=True, check=True).stdout
        dims = dict(line.split("=") for line in geometry.split())
        self.size = (int(dims["WIDTH"]), int(dims["HEIGHT"]))
        self.x = XClient(env["DISPLAY"])

    def key(self, name):
        self.x.key(name)

    def type(self, text):
        for letter in text:
            self.x.key(letter)

    def grab(self, region):
        return self.x.grab(self.id, region)

    def cells(self, row, column, columns, rows_tall=1, text_columns=40):
        """The window pixels of text cells: `columns` cells from (row, column), counted from 1."""
        width, height = self.size
        cell_w, cell_h = width / text_columns, height / 25
        x, y = int((column - 1) * cell_w), int((row - 1) * cell_h)
        return (x, y, int(columns * cell_w), int(rows_tall * cell_h))

    def wait_shown(self, region, still_s, limit_s, pause=time.sleep):
        """Waits until `region` holds text (two colours at least: the intro's plain rows have one)
        and stays the same for `still_s`; `pause(seconds)` passes the time between two looks."""
        start = time.monotonic()
        last, since = None, time.monotonic()
        while time.monotonic() - start < limit_s:
            now = self.grab(region)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= still_s and colours(now) >= 2:
                return True
            pause(0.05)
        return False


def colours(pixels):
    return len({pixels[i:i + 4] for i in range(0, len(pixels), 4)})


def run_cpu_percent(pid, seconds, during=None):
    """CPU use of `pid` over `seconds` of wall time, calling `during(elapsed)` meanwhile."""
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    while time.monotonic() - start < seconds:
        if during:
            during(time.monotonic() - start)
        time.sleep(0.05)
    return 100.0 * (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)


class Game:
    """PRZR at --scale 3 in a scratch play folder, on a private X server, with --trace and
    --stats; its sound goes to a private sound server, or to SDL's disk driver without one."""

    def __init__(self, folder, xvfb, sound=None, extra=()):
        self.trace = os.path.join(folder.path, "trace.txt")
        self.stats = os.path.join(folder.path, "stats.json")
        self.env = dict(os.environ, DISPLAY=xvfb.display, SDL_RENDER_DRIVER="software")
        # Otherwise SDL may show its window surface through OpenGL (Mesa's llvmpipe under Xvfb).
        self.env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
        if sound is not None:
            self.env.update(sound.env, SDL_AUDIODRIVER="pulseaudio")
        else:
            self.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
        self.process = subprocess.Popen(
            [os.path.join(folder.path, "PRZR"), "--scale", "3", "--trace", self.trace, "--stats", self.stats,
             "--clock", "1990-01-02 13:47:25"] + list(extra),
            cwd=folder.path, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.process.pid

    def stop(self):
        """Ends the run as closing the window does (the window takes SIGTERM so): the trace and
        the statistics are written."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def read_stats(self):
        import json
        with open(self.stats) as f:
            return json.load(f)
