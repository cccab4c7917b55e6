"""Reading what a window run left behind: its --trace (speaker changes, program ticks, frames
shown, keys, program starts, each with its monotonic-clock moment) and the recording of the sound
server's monitor, placed against each other on the same clock.
"""
import bisect
import statistics
import wave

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
    """Latency of every tone that starts after `since` following at least 50 ms of silence, and
    whose onset is plain in the recording: nothing loud in the 10 ms before the tone's moment (a
    tail of the sound before it, still on its way, would be taken for the tone)."""
    latencies, previous_end = [], None
    for start, end in spans:
        quiet_before = previous_end is None or start - previous_end >= 0.05
        previous_end = end
        if start < since or not quiet_before:
            continue
        if timeline.first_loud(timeline.index_at(start - 0.010), timeline.index_at(start)) is not None:
            continue
        loud = timeline.first_loud(timeline.index_at(start), timeline.index_at(start + 0.2))
        if loud is not None:
            latencies.append(1000 * (timeline.arrival(loud) - start))
    return latencies


def tone_end_latencies(timeline, spans, since):
    """Latency of every tone end after `since` that at least 50 ms of silence follows: the arrival
    of the tone's last loud sample minus the moment of the speaker's switch-off. A sound whose
    change came too late to be written over what the server already held would end later."""
    latencies = []
    for (start, end), following in zip(spans, spans[1:] + [(float("inf"), None)]):
        if start < since or following[0] - end < 0.05:
            continue
        first, last = timeline.index_at(end), timeline.index_at(end + 0.045)
        loud = [i for i in range(first, min(last, len(timeline.samples))) if abs(timeline.samples[i]) >= LOUD]
        if loud:
            latencies.append(1000 * (timeline.arrival(loud[-1]) - end))
    return latencies


def summary(values):
    if not values:
        return {"samples": 0}
    return {"samples": len(values), "median": round(statistics.median(values), 2),
            "min": round(min(values), 2), "max": round(max(values), 2)}


def write_wav(path, recording):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(recording.rate)
        w.writeframes(recording.samples.tobytes())


def events_of(events, kind, since=float("-inf")):
    """(wall, emulated) of every event of one kind at or after `since`."""
    return [(wall, emulated) for k, wall, emulated, _ in events if k == kind and wall >= since]
