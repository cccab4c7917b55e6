#!/usr/bin/env python3
"""The CPU of a fixed play: a replay watched in the window through a real sound server.

    bench/replay_window.py [--play DIR] [--replay FILE] [--seconds S] [--runs N]

bench/play_window.py presses keys without looking, so each of its plays goes its own way and its
CPU figure wanders with what the game happened to draw. A replay plays the same game every time:
PRZR --replay FILE at --scale 3 under Xvfb, its sound to a private pulseaudio with a null sink.
Each run gives the process's CPU over S seconds from its start (the tests' whole-game replay
lasts 72 s) and the run's --stats audioUnderruns; the median CPU of the runs is printed too. Give
--play two different builds' play folders, one run after the other, to compare them.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

import window_rig as rig

HERE = os.path.dirname(os.path.abspath(__file__))
WHOLE_GAME = os.path.join(HERE, "..", "tests", "fixtures", "replays", "whole_game", "run.replay")


def run_once(play, replay, seconds):
    with rig.PlayFolder(play) as folder, rig.Xvfb() as xvfb, rig.SoundServer() as sound:
        env = dict(os.environ, DISPLAY=xvfb.display, SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
        env.update(sound.env, SDL_AUDIODRIVER="pulseaudio")
        stats = os.path.join(folder.path, "stats.json")
        process = subprocess.Popen(
            [os.path.join(folder.path, "PRZR"), "--scale", "3", "--stats", stats, "--replay", os.path.abspath(replay)],
            cwd=folder.path, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        cpu = rig.cpu_seconds(process.pid)
        process.terminate()  # as closing the window: the statistics are written
        process.wait(timeout=20)
        with open(stats) as f:
            figures = json.load(f)
        return {"cpuPercent": round(100 * cpu / seconds, 2), "audioUnderruns": figures.get("audioUnderruns"),
                "emulatedSeconds": figures.get("emulatedSeconds")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--play", default="build/play")
    parser.add_argument("--replay", default=WHOLE_GAME)
    parser.add_argument("--seconds", type=float, default=72)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    results = {"loadBefore": rig.machine_load()}
    runs = [run_once(args.play, args.replay, args.seconds) for _ in range(args.runs)]
    results["runs"] = runs
    results["medianCpuPercent"] = statistics.median(r["cpuPercent"] for r in runs)
    results["loadAfter"] = rig.machine_load()
    json.dump(results, sys.stdout, indent=2)
    print()


if __name__ == "__main__":
    main()
