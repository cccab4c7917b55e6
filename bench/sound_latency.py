#!/usr/bin/env python3
"""Sound through a real sound server, end to end: how long after its emulated moment each tone
is heard, and the first tone after a long silence.

    bench/sound_latency.py [--play DIR] [--tones N] [--gap S] [--long-gap S] [--keep DIR]

A private pulseaudio with a null sink (Debian's, installed by apt-get when missing) stands for
the desktop's sound server; parec records the sink's monitor as the server mixes it, each piece
stamped with the monotonic clock as it arrives. PRZR runs in a window under Xvfb with --trace,
which writes every change of the speaker with the wall-clock moment its emulated time stands
for. At the sign-in, Tab is pressed N times, GAP seconds apart, and once more after LONG-GAP
seconds of silence: each press sounds the field's refusal tone (1000 Hz for one clock tick). A
tone's latency is the arrival of its first loud sample at the monitor minus the moment of the
speaker's switch-on; a tone end's, the arrival of its last loud sample minus the moment of the
switch-off (the end is a change in the middle of the written sound, which the writes must put
over the look-ahead the server already holds).

The latency includes the server's own delay up to its mixing (the monitor gets samples as the
sink mixes them) and parec's delivery (a millisecond or two at most), so it is an upper bound.
bench/play_window.py measures the sound while the game plays.
"""
import argparse
import json
import os
import subprocess
import sys
import time

import trace_rig
import window_rig as rig


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--play", default="build/play")
    parser.add_argument("--tones", type=int, default=12, help="refusal tones at the sign-in")
    parser.add_argument("--gap", type=float, default=1.5, help="seconds between them")
    parser.add_argument("--long-gap", type=float, default=30, help="silence before the last one")
    parser.add_argument("--keep", default=None, help="keep the trace and the recording (WAV) in this folder")
    args = parser.parse_args()

    results = {"loadBefore": rig.machine_load()}
    with rig.PlayFolder(args.play) as folder, rig.Xvfb() as xvfb, rig.SoundServer() as sound:
        recording = sound.record()
        recording.poll(0.5)
        game = rig.Game(folder, xvfb, sound)
        try:
            window = rig.GameWindow(game.env)
            recording.poll(7)  # the title screen, then the sign-in
            for _ in range(args.tones):
                window.key("Tab")
                recording.poll(args.gap)
            recording.poll(args.long_gap)
            long_gap_at = time.monotonic()
            window.key("Tab")
            recording.poll(1)
        finally:
            game.stop()
            recording.stop()

        events = trace_rig.read_trace(game.trace)
        timeline = trace_rig.Timeline(recording)
        spans = trace_rig.sounding_spans(events)
        latencies = trace_rig.tone_latencies(timeline, spans, 0)
        results["toneLatencyMs"] = trace_rig.summary(latencies[:-1])
        results["toneEndMs"] = trace_rig.summary(trace_rig.tone_end_latencies(timeline, spans, 0))
        results["afterLongSilenceMs"] = trace_rig.summary(trace_rig.tone_latencies(timeline, spans, long_gap_at))
        results["longSilenceSeconds"] = args.long_gap
        results["loadAfter"] = rig.machine_load()
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            subprocess.run(["cp", game.trace, args.keep], check=True)
            trace_rig.write_wav(os.path.join(args.keep, "monitor.wav"), recording)
    json.dump(results, sys.stdout, indent=2)
    print()


if __name__ == "__main__":
    main()
