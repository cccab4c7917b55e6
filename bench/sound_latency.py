#!/usr/bin/env python3
"""Sound through a real sound server, end to end: how long after its emulated moment each tone
is heard, the first tone after a long silence, and gaps (underruns) while the game plays.

    bench/sound_latency.py [--play DIR] [--tones N] [--gap S] [--long-gap S] [--minutes M]

A private pulseaudio with a null sink (Debian's, installed by apt-get when missing) stands for
the desktop's sound server; parec records the sink's monitor as the server mixes it, each piece
stamped with the monotonic clock as it arrives. PRZR runs in a window under Xvfb with --trace,
which writes every change of the speaker with the wall-clock moment its emulated time stands
for. Then:

1. at the sign-in, Tab is pressed N times, GAP seconds apart, and once more after LONG-GAP
   seconds: each press sounds the field's refusal tone (1000 Hz for one clock tick) after a
   silence. Its latency is the arrival of its first loud sample at the monitor minus the moment
   of the speaker's switch-on;
2. the game is played for MINUTES minutes by a player who answers every prompt and restarts at
   every game over; every stretch the trace says is sounding is searched for a gap: a run of
   exact silence of a millisecond or more in the recording (the renderer never holds a sounding
   speaker at exactly zero), which is what an underrun in the server sounds like. The run's
   --stats audioUnderruns is printed beside it.

The latency includes the server's own delay up to its mixing (the monitor gets samples as the
sink mixes them) and parec's delivery (a millisecond or two at most), so it is an upper bound.
"""
import argparse
import bisect
import json
import os
import statistics
import subprocess
import sys
import time

import window_rig as rig

LOUD = 3000           # a sample at least this far from zero: the tone is heard
SILENT_RUN_S = 0.001  # exact silence this long inside a sounding stretch is a gap
EDGE_S = 0.010        # stretches are searched this far inside their ends


def read_trace(path):
    events = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            events.append((parts[0], int(parts[1]) / 1e9, int(parts[2]), parts[3:]))
    return events


def sounding_spans(events):
    """(start, end) wall moments of the stretches the speaker sounds."""
    spans, start = [], None
    for kind, wall, _, rest in events:
        if kind != "speaker":
            continue
        on = rest[0] == "1"
        if on and start is None:
            start = wall
        elif not on and start is not None:
            spans.append((start, wall))
            start = None
    return spans


class Timeline:
    """The recording's samples with the monotonic moment each arrived."""

    def __init__(self, recording):
        self.samples = recording.samples
        self.rate = recording.rate
        self.arrivals = recording.arrivals
        self.counts = [count for _, count in recording.arrivals]
        self.times = [at for at, _ in recording.arrivals]

    def arrival(self, index):
        i = bisect.bisect_right(self.counts, index)
        return self.arrivals[min(i, len(self.arrivals) - 1)][0]

    def index_at(self, wall):
        """The first sample that arrived at or after `wall`."""
        i = bisect.bisect_left(self.times, wall)
        return self.counts[i - 1] if i > 0 else 0

    def first_loud(self, start, end):
        for i in range(start, min(end, len(self.samples))):
            if abs(self.samples[i]) >= LOUD:
                return i
        return None

    def gaps(self, start, end):
        """Runs of exact silence of SILENT_RUN_S or more between two sample indexes."""
        found, run = 0, 0
        least = int(SILENT_RUN_S * self.rate)
        for i in range(start, min(end, len(self.samples))):
            if self.samples[i] == 0:
                run += 1
                if run == least:
                    found += 1
            else:
                run = 0
        return found


def tone_latencies(timeline, spans, since):
    """Latency of every tone that starts after `since` following at least 50 ms of silence."""
    latencies, previous_end = [], None
    for start, end in spans:
        quiet_before = previous_end is None or start - previous_end >= 0.05
        previous_end = end
        if start < since or not quiet_before:
            continue
        first = timeline.index_at(start - 0.005)
        loud = timeline.first_loud(first, timeline.index_at(start + 0.2))
        if loud is not None:
            latencies.append(1000 * (timeline.arrival(loud) - start))
    return latencies


def summary(values):
    if not values:
        return {"samples": 0}
    return {"samples": len(values), "median": round(statistics.median(values), 2),
            "min": round(min(values), 2), "max": round(max(values), 2)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--play", default="build/play")
    parser.add_argument("--tones", type=int, default=12, help="refusal tones at the sign-in")
    parser.add_argument("--gap", type=float, default=1.5, help="seconds between them")
    parser.add_argument("--long-gap", type=float, default=30, help="silence before the last one")
    parser.add_argument("--minutes", type=float, default=5, help="of play, searched for gaps")
    parser.add_argument("--keep", default=None, help="keep the trace and the recording (WAV) in this folder")
    args = parser.parse_args()

    results = {"loadBefore": rig.machine_load()}
    with rig.PlayFolder(args.play) as folder, rig.Xvfb() as xvfb, rig.SoundServer() as sound:
        trace_path = os.path.join(folder.path, "trace.txt")
        stats_path = os.path.join(folder.path, "stats.json")
        env = dict(os.environ, DISPLAY=xvfb.display, SDL_RENDER_DRIVER="software",
                   SDL_FRAMEBUFFER_ACCELERATION="0", SDL_AUDIODRIVER="pulseaudio", **sound.env)
        recording = sound.record()
        recording.poll(0.5)
        game = subprocess.Popen([os.path.join(folder.path, "PRZR"), "--scale", "3", "--trace", trace_path,
                                 "--stats", stats_path, "--clock", "1990-01-02 13:47:25"],
                                cwd=folder.path, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = rig.GameWindow(env)
            recording.poll(7)  # the title screen, then the sign-in
            for _ in range(args.tones):
                window.key("Tab")
                recording.poll(args.gap)
            recording.poll(args.long_gap)
            long_gap_at = time.monotonic()
            window.key("Tab")
            recording.poll(1)
            window.type("anna")
            window.key("Return")
            recording.poll(3)
            window.key("F5")
            play_from = time.monotonic()
            keys = ["Return", "Up", "1", "Right", "Down", "1", "Left"]
            for i in range(int(args.minutes * 60 / 0.7)):
                window.key(keys[i % len(keys)])
                recording.poll(0.7)
            window.key("F3")
            while game.poll() is None:
                recording.poll(0.2)
                if time.monotonic() - play_from > args.minutes * 60 + 30:
                    raise RuntimeError("the game did not end on F3")
        finally:
            if game.poll() is None:
                game.terminate()
                game.wait()
            recording.stop()

        events = read_trace(trace_path)
        with open(stats_path) as f:
            stats = json.load(f)
        timeline = Timeline(recording)
        spans = sounding_spans(events)
        sign_in = [s for s in spans if s[0] < play_from]
        latencies = tone_latencies(timeline, sign_in, 0)
        results["toneLatencyMs"] = summary(latencies[:-1])
        results["afterLongSilenceMs"] = summary(tone_latencies(timeline, sign_in, long_gap_at))
        play_spans = [s for s in spans if s[0] >= play_from and s[1] - s[0] > 2 * EDGE_S]
        gaps = sum(timeline.gaps(timeline.index_at(start + EDGE_S), timeline.index_at(end - EDGE_S))
                   for start, end in play_spans)
        results["play"] = {"minutes": args.minutes, "soundingSeconds": round(sum(e - s for s, e in play_spans), 1),
                           "gapsHeard": gaps, "tonesAfterSilenceMs": summary(tone_latencies(timeline, spans, play_from))}
        results["stats"] = {k: stats.get(k) for k in ("audioUnderruns", "audioLatencyMs", "wallSeconds", "cpuSeconds")}
        results["loadAfter"] = rig.machine_load()
        if args.keep:
            import shutil
            import wave
            os.makedirs(args.keep, exist_ok=True)
            shutil.copy(trace_path, args.keep)
            with wave.open(os.path.join(args.keep, "monitor.wav"), "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(recording.rate)
                w.writeframes(recording.samples.tobytes())
    json.dump(results, sys.stdout, indent=2)
    print()


if __name__ == "__main__":
    main()
