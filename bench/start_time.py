#!/usr/bin/env python3
"""From starting the process to its first frame in the window, under Xvfb.

    bench/start_time.py [--play DIR] [--runs N] [--sound pulse|disk]

Each run starts PRZR with --trace in a scratch copy of the play folder, stops it (SIGTERM, which
the window takes as closing it) a second and a half later, and reads the wall-clock moment of the
first frame shown from the trace; the start is the moment just before the process is spawned
(fork and exec included). The sound goes to a private pulseaudio with a null sink, as on a
desktop (--sound pulse, the default), or to SDL's disk driver (--sound disk). Prints each run
and the median.
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import time

import window_rig as rig


def first_frame_ms(folder, env):
    trace = os.path.join(folder, "trace.txt")
    start = time.monotonic()
    game = subprocess.Popen([os.path.join(folder, "PRZR"), "--scale", "3", "--trace", trace,
                             "--clock", "1990-01-02 13:47:25"], cwd=folder, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    game.send_signal(signal.SIGTERM)
    game.wait(timeout=10)
    with open(trace) as f:
        for line in f:
            kind, wall = line.split()[:2]
            if kind == "frame":
                return 1000 * (int(wall) / 1e9 - start)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--play", default="build/play")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--sound", choices=["pulse", "disk"], default="pulse")
    args = parser.parse_args()

    results = {"loadBefore": rig.machine_load(), "firstFrameMs": []}
    with rig.PlayFolder(args.play) as folder, rig.Xvfb() as xvfb, rig.SoundServer() as sound:
        env = dict(os.environ, DISPLAY=xvfb.display, SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
        if args.sound == "pulse":
            env.update(sound.env, SDL_AUDIODRIVER="pulseaudio")
        else:
            env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
        first_frame_ms(folder.path, env)  # the first start loads the libraries from disk
        for _ in range(args.runs):
            ms = first_frame_ms(folder.path, env)
            if ms is not None:
                results["firstFrameMs"].append(round(ms, 1))
    runs = results["firstFrameMs"]
    if runs:
        results["medianMs"] = statistics.median(runs)
    results["loadAfter"] = rig.machine_load()
    json.dump(results, sys.stdout, indent=2)
    print()


if __name__ == "__main__":
    main()
