#!/usr/bin/env python3
"""Real-time figures of the window host under Xvfb: CPU use while waiting at the sign-in's name
prompt, in the options menu and at the game's "Hit Key" prompt, and while playing; key-to-frame latency; and the
run's --stats (tick periods in wall time, frames presented, audio underruns).

    bench/realtime_window.py [--play DIR] [--out DIR] [--scale N] [--sound pulse|disk] [--runs N]
                             [--samples N] [--renderer NAME] [--monitor rgb|composite|auto]

DIR is a built play folder (default build/play); the programs run in a scratch copy of its data
files. Sound goes to a private pulseaudio with a null sink (--sound pulse, the default: a real
sound server, as on a desktop) or to SDL's disk driver writing to /dev/null (--sound disk). Keys
are sent and the screen is read through libX11 and libXtst, so the key-to-frame latency is timed
from the moment the key reaches the X server to the first changed pixel of the window, polled
about every millisecond.

CPU use is the process's CPU time over a stretch of wall time, as a percentage of one core. With
--runs N the whole run is repeated and the medians are printed after the single runs; the load
average of the machine is printed with them (the figures of a busy machine say more about it).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

import window_rig as rig

PROFILE_DIR = None  # --profile: where each stretch's `perf record` goes


def cpu_percent(pid, seconds, during=None, name="stretch"):
    perf = None
    if PROFILE_DIR:
        perf = subprocess.Popen(["perf", "record", "-q", "-F", "499", "-g", "-p", str(pid), "-o",
                                 os.path.join(PROFILE_DIR, name + ".perf.data"), "--", "sleep", str(seconds)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    percent = rig.run_cpu_percent(pid, seconds, during)
    if perf:
        perf.wait()
    return percent


def latency_ms(window, region, key, limit_s=2.0):
    """From the key reaching the X server to the first changed pixel of `region`."""
    before = window.grab(region)
    start = time.perf_counter()
    window.key(key)
    while time.perf_counter() - start < limit_s:
        if window.grab(region) != before:
            return 1000.0 * (time.perf_counter() - start)
    return None


def summary(samples):
    return {"samples": len(samples), "median": statistics.median(samples), "mean": statistics.fmean(samples),
            "min": min(samples), "max": max(samples)}


def one_run(args, env, folder):
    stats_path = os.path.join(folder, "stats.json")
    results = {"loadBefore": rig.machine_load()}
    game = subprocess.Popen([os.path.join(folder, "PRZR"), "--scale", str(args.scale), "--stats", stats_path,
                             "--clock", "1990-01-02 13:47:25", "--monitor", args.monitor], cwd=folder, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        window = rig.GameWindow(env)

        # The title screen, then the sign-in: its name prompt waits for the first key.
        time.sleep(6)
        results["cpuSignInPercent"] = cpu_percent(game.pid, args.seconds, name="sign_in")
        window.type("anna")
        window.key("Return")
        # The answer of F1 ("Yes" or "No") on row 9 of the menu.
        sound_answer = window.cells(9, 30, 3)
        if not window.wait_shown(sound_answer, 1.0, 20):
            raise RuntimeError("the options menu never showed")
        results["cpuMenuPercent"] = cpu_percent(game.pid, args.seconds, name="menu")

        # F1 switches the sound on and off: the answer changes at once. An even count leaves
        # the setting as it was.
        samples = []
        for i in range(args.samples + args.samples % 2):
            ms = latency_ms(window, sound_answer, "F1")
            if ms is not None:
                samples.append(ms)
            time.sleep(0.3 + 0.013 * (i % 7))  # spread over the frame cadence
        results["keyToFrameMs"] = summary(samples)

        # Start the game: the intro runs, then the rank message and "Hit Key" on row 25.
        window.key("F5")
        if not window.wait_shown(window.cells(25, 16, 7), 2.0, 120):
            raise RuntimeError("the game's first prompt never came")
        results["cpuHitKeyPercent"] = cpu_percent(game.pid, args.seconds, name="hit_key")

        # Play: answer every prompt and steer now and then.
        keys = ["Return", "Up", "Right", "Return", "Down", "Left"]
        pressed = [0]

        def player(elapsed):
            due = int(elapsed / 0.6)
            while pressed[0] <= due:
                window.key(keys[pressed[0] % len(keys)])
                pressed[0] += 1

        results["cpuPlayPercent"] = cpu_percent(game.pid, 2 * args.seconds, player, name="play")

        window.key("F3")  # quit: the process ends and writes its statistics
        game.wait(timeout=15)
    finally:
        if game.poll() is None:
            game.terminate()
            game.wait()
    with open(stats_path) as f:
        results["stats"] = json.load(f)
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        shutil.copy(stats_path, args.out)
    results["loadAfter"] = rig.machine_load()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--play", default="build/play")
    parser.add_argument("--out", default=None, help="keep stats.json here")
    parser.add_argument("--scale", type=int, default=3)
    parser.add_argument("--samples", type=int, default=20, help="latency samples")
    parser.add_argument("--seconds", type=float, default=10, help="length of each CPU stretch")
    parser.add_argument("--runs", type=int, default=1, help="repeat the whole run; medians at the end")
    parser.add_argument("--sound", choices=["pulse", "disk"], default="pulse")
    parser.add_argument("--renderer", default="software", help="SDL_RENDER_DRIVER (software, opengl)")
    parser.add_argument("--profile", default=None, help="also `perf record` each CPU stretch into this folder")
    parser.add_argument("--monitor", default="auto", help="PRZR's --monitor (the copied folder holds RGB: auto is rgb)")
    args = parser.parse_args()
    global PROFILE_DIR
    if args.profile:
        rig.ensure_commands("perf")
        PROFILE_DIR = os.path.abspath(args.profile)
        os.makedirs(PROFILE_DIR, exist_ok=True)

    runs = []
    with rig.Xvfb() as xvfb:
        env = dict(os.environ, DISPLAY=xvfb.display, SDL_RENDER_DRIVER=args.renderer)
        if args.renderer == "software":
            # Otherwise SDL shows the software renderer's surface through OpenGL (Mesa's llvmpipe
            # under Xvfb), which costs more than the rendering itself.
            env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
        for _ in range(args.runs):
            # Each run in a fresh folder: the same first sign-in every time.
            with rig.PlayFolder(args.play) as folder:
                if args.sound == "pulse":
                    with rig.SoundServer() as sound:
                        env.update(sound.env, SDL_AUDIODRIVER="pulseaudio")
                        runs.append(one_run(args, env, folder.path))
                else:
                    env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
                    runs.append(one_run(args, env, folder.path))
            json.dump(runs[-1], sys.stdout, indent=2)
            print(flush=True)
    if len(runs) > 1:
        medians = {key: statistics.median(run[key] for run in runs)
                   for key in ("cpuSignInPercent", "cpuMenuPercent", "cpuHitKeyPercent", "cpuPlayPercent")}
        medians["keyToFrameMedianMs"] = statistics.median(run["keyToFrameMs"]["median"] for run in runs)
        medians["audioUnderrunsPerMinute"] = statistics.median(
            60 * run["stats"]["audioUnderruns"] / run["stats"]["wallSeconds"] for run in runs)
        print(json.dumps({"medians": medians, "runs": len(runs)}, indent=2))


if __name__ == "__main__":
    main()
