#!/usr/bin/env python3
"""A long play in the window through a real sound server: CPU, the game's tick pacing in wall
time, frames shown, and gaps in the sound.

    bench/play_window.py [--play DIR] [--minutes M] [--sound pulse|disk] [--keep DIR]

PRZR runs at --scale 3 under Xvfb with --trace, its sound going to a private pulseaudio with a
null sink whose monitor parec records (--sound pulse, the default) or to SDL's disk driver. A
player signs in, starts the game and then presses a key every 0.7 s for M minutes: Enter (every
"Hit Key"), the arrows, and 1 (a new game at every game over). Then, over the play:

- cpuPercent: the process's CPU time over the wall time, as a percentage of one core;
- ticks: for every two program ticks less than 150 ms of emulated time apart (plain passes of the
  game's loop; prompts, crashes and level set-ups are longer), the wall-clock period minus the
  emulated one: what the host adds to the game's own pace. The wall periods themselves vary as
  much as the game's work does (a tick that draws an explosion is longer, as on the PC);
- frames: every such tick moves the bike, so a tick period in which no frame was shown is a
  dropped frame;
- handOffToFirstFrame: from the game's start (the loader's hand-off) to its first frame shown, in
  wall time, in emulated time (the game's own start-up on the PC) and the difference (the host's);
- sound (pulse): every stretch the trace says is sounding is searched for a gap, a run of exact
  silence of a millisecond or more in the recording (the renderer never holds a sounding speaker
  at exactly zero), which is what an underrun sounds like; the run's --stats audioUnderruns is
  printed beside it, the latency of every tone that follows a silence and that of every tone end
  that a silence follows (toneEndsMs: the last loud sample's arrival after the switch-off).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

import trace_rig
import window_rig as rig

PLAIN_TICK_S = 0.150


def tick_figures(ticks, frames):
    errors, periods, drops = [], [], 0
    frame_walls = [wall for wall, _ in frames]
    i = 0
    for (wall_a, emulated_a), (wall_b, emulated_b) in zip(ticks, ticks[1:]):
        emulated = (emulated_b - emulated_a) / 1e6
        if emulated >= PLAIN_TICK_S:
            continue
        errors.append(1000 * ((wall_b - wall_a) - emulated))
        periods.append(1000 * (wall_b - wall_a))
        while i < len(frame_walls) and frame_walls[i] <= wall_a:
            i += 1
        if i == len(frame_walls) or frame_walls[i] > wall_b:
            drops += 1
    if not errors:
        return {"plainTicks": 0}
    return {"plainTicks": len(errors),
            "hostErrorMs": {"stdev": round(statistics.pstdev(errors), 3), "mean": round(statistics.fmean(errors), 3),
                            "worst": round(max(errors, key=abs), 3)},
            "wallPeriodMs": {"mean": round(statistics.fmean(periods), 2), "stdev": round(statistics.pstdev(periods), 2)},
            "droppedFrames": drops}


def hand_off(events):
    """From the loader's hand-off (the game's start) to the game's first frame: in wall time, in
    emulated time (the game's own start-up on the PC: its files, its first drawing) and what the
    host adds."""
    starts = trace_rig.events_of(events, "program")
    if len(starts) < 2:
        return None
    wall, emulated = starts[1]
    frames = [f for f in trace_rig.events_of(events, "frame") if f[0] >= wall]
    if not frames:
        return None
    wall_ms, emulated_ms = 1000 * (frames[0][0] - wall), (frames[0][1] - emulated) / 1000
    return {"wallMs": round(wall_ms, 2), "emulatedMs": round(emulated_ms, 2), "hostMs": round(wall_ms - emulated_ms, 2)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--play", default="build/play")
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--sound", choices=["pulse", "disk"], default="pulse")
    parser.add_argument("--keep", default=None, help="keep the trace, the statistics and the recording here")
    args = parser.parse_args()

    results = {"loadBefore": rig.machine_load(), "minutes": args.minutes}
    with rig.PlayFolder(args.play) as folder, rig.Xvfb() as xvfb, rig.SoundServer() as sound:
        server = sound if args.sound == "pulse" else None
        recording = sound.record() if server else None

        def pause(seconds):
            if recording:
                recording.poll(seconds)
            else:
                time.sleep(seconds)

        game = rig.Game(folder, xvfb, server)
        try:
            window = rig.GameWindow(game.env)
            pause(6)
            window.type("anna")
            window.key("Return")
            pause(3)
            window.key("F5")
            if not window.wait_shown(window.cells(25, 16, 7), 2.0, 120, pause):
                raise RuntimeError("the game's first prompt never came")
            keys = ["Return", "Up", "1", "Right", "Down", "1", "Left"]
            play_from, cpu_from = time.monotonic(), rig.cpu_seconds(game.pid)
            for i in range(int(args.minutes * 60 / 0.7)):
                window.key(keys[i % len(keys)])
                pause(0.7)
            play_to, cpu_to = time.monotonic(), rig.cpu_seconds(game.pid)
        finally:
            game.stop()
            if recording:
                recording.stop()

        results["cpuPercent"] = round(100 * (cpu_to - cpu_from) / (play_to - play_from), 2)
        events = trace_rig.read_trace(game.trace)
        inside = [e for e in events if play_from <= e[1] <= play_to]
        results["ticks"] = tick_figures(trace_rig.events_of(inside, "tick"), trace_rig.events_of(inside, "frame"))
        results["framesShown"] = len(trace_rig.events_of(inside, "frame"))
        results["handOffToFirstFrame"] = hand_off(events)
        stats = game.read_stats()
        results["stats"] = {k: stats.get(k) for k in ("audioUnderruns", "audioLatencyMs", "tickPeriodMs")}
        if recording:
            timeline = trace_rig.Timeline(recording)
            spans = [s for s in trace_rig.sounding_spans(inside) if s[1] - s[0] > 2 * trace_rig.EDGE_S]
            results["sound"] = {
                "soundingSeconds": round(sum(end - start for start, end in spans), 1),
                "gapsHeard": sum(timeline.gaps(timeline.index_at(start + trace_rig.EDGE_S),
                                               timeline.index_at(end - trace_rig.EDGE_S)) for start, end in spans),
                "tonesAfterSilenceMs": trace_rig.summary(trace_rig.tone_latencies(timeline, spans, play_from)),
                "toneEndsMs": trace_rig.summary(
                    trace_rig.tone_end_latencies(timeline, trace_rig.sounding_spans(inside), play_from))}
        results["loadAfter"] = rig.machine_load()
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            subprocess.run(["cp", game.trace, game.stats, args.keep], check=True)
            if recording:
                trace_rig.write_wav(os.path.join(args.keep, "monitor.wav"), recording)
    json.dump(results, sys.stdout, indent=2)
    print()


if __name__ == "__main__":
    main()
