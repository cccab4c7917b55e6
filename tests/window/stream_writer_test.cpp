// What the program writes to the sound server: where each sound starts, and which run-dry is an
// underrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/common/audio_renderer.h"
#include "host/sdl/stream_writer.h"
#include "services/speaker.h"

namespace {

using host::StreamWriter;
using Clock = StreamWriter::Clock;

constexpr int kRate = 48000;
constexpr std::size_t kStep = 96;  // a 2 ms pacer step

// What the speaker goes on to play in these tests: the last write's last sample, held.
struct HeldLookAhead final : StreamWriter::LookAhead {
    std::int16_t last = 0;
    std::int16_t held = 0;
    void restart() override { held = last; }
    void next(std::size_t count, std::vector<std::int16_t>& out) override { out.insert(out.end(), count, held); }
    bool upToDate() const override { return held == last; }
};

// Plays `actions` through a writer, one a pacer step apart: S a step of sound, H a step whose
// first half is silent, Z a silent step, Q 50 ms of silent steps, L a step of sound due 2 ms
// after the write, U the server tells of a run-dry, P the program pauses its writes. Each send is
// "z" and its length when silent, "s" and its length otherwise, then "<" and how many samples
// before its start it is written over, if any.
struct Played {
    std::vector<std::string> sends;
    long long underruns;
    double cushionMs;
};

Played play(const std::string& actions) {
    Played played;
    StreamWriter writer(kRate, [&](const std::int16_t* samples, std::size_t count, std::size_t back) {
        played.sends.push_back((StreamWriter::silent(samples, count) ? "z" : "s") + std::to_string(count) +
                               (back > 0 ? "<" + std::to_string(back) : ""));
    });
    HeldLookAhead ahead;
    Clock::time_point now{};
    for (const char action : actions) {
        std::vector<std::int16_t> step(kStep, 3000);
        int steps = 1;
        switch (action) {
            case 'U': writer.underflow(now); continue;
            case 'P': writer.pause(); continue;
            case 'Q': steps = 25; [[fallthrough]];
            case 'Z': std::fill(step.begin(), step.end(), 0); break;
            case 'H': std::fill(step.begin(), step.begin() + kStep / 2, 0); break;
        }
        for (int i = 0; i < steps; ++i) {
            const auto due = now + std::chrono::milliseconds(action == 'L' ? 2 : 0);
            ahead.last = step.back();
            writer.write(step.data(), step.size(), due, now, ahead);
            now += std::chrono::milliseconds(2);
        }
    }
    played.underruns = writer.underruns();
    played.cushionMs = writer.cushion().cushion().count();
    return played;
}

TEST(StreamWriter, PlacesEachSoundTheCushionAfterItsMomentAndCountsOnlyRunDriesHeard) {
    // The cushion starts at 6 ms; a step's first sample stands for 95 samples (1.98 ms) before
    // its last, so its silence is 4.02 ms (193 samples), 6.02 ms (289) at a cushion of 8 ms. The
    // look-ahead is 32 ms (1536 samples).
    struct Case {
        std::string name;
        std::string actions;
        std::vector<std::string> sends;
        long long underruns;
        double cushionMs;
    };
    const std::vector<Case> cases = {
        {"the first sound goes behind the cushion's silence, with the look-ahead", "SS", {"z193", "s1632", "s96"}, 0, 6},
        {"silence before it in its step is left out", "H", {"z241", "s1584"}, 0, 6},
        {"silent steps before the first sound send nothing", "ZZS", {"z193", "s1632"}, 0, 6},
        {"a sound due after the write waits the longer", "L", {"z289", "s1632"}, 0, 6},
        {"a change is written over the look-ahead", "SZS", {"z193", "s1632", "z1632<1536", "s1632<1536"}, 0, 6},
        {"an underrun widens the cushion; the sound goes on without a new silence", "SUS", {"z193", "s1632", "s96"}, 1, 8},
        {"each underrun the server tells of widens it", "SUSUS", {"z193", "s1632", "s96", "s96"}, 2, 10},
        {"the run-dry after a pause is intended, and the next sound placed anew",
         "SPQUS",
         {"z193", "s1632", "z193", "s1632"},
         0,
         6},
        {"and one before the first sound", "UZS", {"z193", "s1632"}, 0, 6},
        {"one after a silent step loses nothing heard", "SZUS", {"z193", "s1632", "z1632<1536", "s1632<1536"}, 0, 6},
        {"a sound back before the server played all goes on in the stream, after the silence passed over",
         "SPZZS",
         {"z193", "s1632", "s1824<1536"},
         0,
         6},
        {"even at once", "SPS", {"z193", "s1632", "s96"}, 0, 6},
    };
    for (const Case& c : cases) {
        const Played played = play(c.actions);
        EXPECT_EQ(played.sends, c.sends) << c.name;
        EXPECT_EQ(played.underruns, c.underruns) << c.name;
        EXPECT_EQ(played.cushionMs, c.cushionMs) << c.name;
    }
}

TEST(StreamWriter, TakesTheServersFigureOnlyForTheSoundPlayingNow) {
    struct Case {
        std::string name;
        std::string actions;
        int askedBack;  // how many starts and underruns back the figure was asked for
        bool taken;
    };
    const std::vector<Case> cases = {
        {"asked since the sound started", "SS", 0, true},
        {"asked before it started", "SS", 1, false},
        {"asked before an underrun", "SUS", 1, false},
        {"asked after it", "SUS", 0, true},
        {"asked before a new start after a pause", "SPQS", 1, false},
        {"asked before a pause the sound went on through", "SPS", 0, true},
        {"come during a pause", "SP", 0, false},
    };
    for (const Case& c : cases) {
        StreamWriter writer(kRate, [](const std::int16_t*, std::size_t, std::size_t) {});
        HeldLookAhead ahead;
        Clock::time_point now{};
        const std::vector<std::int16_t> sound(kStep, 3000), silence(kStep, 0);
        for (const char action : c.actions) {
            if (action == 'U') writer.underflow(now);
            if (action == 'P') writer.pause();
            for (int i = 0; i < (action == 'Q' ? 25 : 1); ++i) {
                if (action == 'S' || action == 'Q') {
                    const auto& step = action == 'S' ? sound : silence;
                    ahead.last = step.back();
                    writer.write(step.data(), step.size(), now, now, ahead);
                }
                now += std::chrono::milliseconds(2);
            }
        }
        EXPECT_EQ(writer.heardLate(StreamWriter::Ms(2), writer.generation() - c.askedBack), c.taken) << c.name;
        EXPECT_EQ(writer.cushion().correction() != 0, c.taken) << c.name;
    }
}

// The server as the stream meets it: its queue holds every position written, a write that goes
// back is written over what the queue holds (what the sink already took stays as it was), and
// the sink takes a block of 3 ms from the read index whenever the last one has played, on the
// wall clock. A block it cannot fill is an underrun: it waits for 4 ms of sound, then takes on
// from where it ran dry.
struct ModelServer {
    static constexpr std::size_t kBlock = 144;
    static constexpr std::size_t kPrebuffer = 192;
    std::vector<std::int16_t> queue;
    std::size_t writeIndex = 0;
    std::size_t readIndex = 0;
    std::vector<std::int16_t> played;
    long long underruns = 0;
    bool dry = true;

    void write(const std::int16_t* samples, std::size_t count, std::size_t back) {
        writeIndex -= back;
        queue.resize(std::max(queue.size(), writeIndex + count));
        for (std::size_t i = 0; i < count; ++i) {
            if (writeIndex + i >= readIndex) queue[writeIndex + i] = samples[i];
        }
        writeIndex += count;
    }
    void takeBlock() {
        if (dry && writeIndex - readIndex < kPrebuffer) return;
        dry = false;
        const std::size_t taken = std::min(kBlock, writeIndex - readIndex);
        played.insert(played.end(), queue.begin() + static_cast<std::ptrdiff_t>(readIndex),
                      queue.begin() + static_cast<std::ptrdiff_t>(readIndex + taken));
        readIndex += taken;
        if (taken < kBlock) {
            ++underruns;
            dry = true;
        }
    }
};

// The renderer's look-ahead, counting its new starts.
struct CountedLookAhead final : StreamWriter::LookAhead {
    explicit CountedLookAhead(const host::SpeakerRenderer& renderer) : inner(renderer) {}
    void restart() override {
        ++restarts;
        inner.restart();
    }
    void next(std::size_t count, std::vector<std::int16_t>& out) override { inner.next(count, out); }
    bool upToDate() const override { return inner.upToDate(); }
    host::RendererLookAhead inner;
    long long restarts = 0;
};

// The program plays a tone that changes every `changeEveryUs` from 100 ms to 1.9 s, writing a
// pacer step every 2 ms of the wall clock, except that the wake-ups at the moments (even ms) of
// `late` come the given ms later (the program thread slept late, or stalled); each write renders
// up to its own moment. The server's clock runs `drift` faster than the wall clock, and then four
// times a second it says how late the last write's last sample will play.
struct LatePlay {
    long long underruns;
    std::size_t differing;   // samples heard otherwise than rendered straight through
    long long restarts;      // new look-aheads
    long long changedSteps;  // writes that brought a change of the speaker
};

LatePlay playWithLateWakeUps(pc::Micros changeEveryUs, double drift, const std::map<int, int>& late) {
    const auto tones = [changeEveryUs](pc::SpeakerDevice& speaker, pc::Micros from, pc::Micros to) {
        constexpr pc::Micros kStart = 100000, kEnd = 1900000;
        for (pc::Micros t = kStart; t < kEnd; t += changeEveryUs) {
            if (t < from || t >= to) continue;
            speaker.loadDivisor(t, (t / changeEveryUs) % 2 == 0 ? 2711 : 3043);
            if (t == kStart) speaker.writeControl(t, speaker.readControl() | 3);
        }
        if (kEnd >= from && kEnd < to) speaker.silence(kEnd);
    };
    constexpr pc::Micros kRunUs = 2100000;
    // Straight through.
    std::vector<std::int16_t> straight;
    {
        pc::SpeakerDevice speaker;
        host::SpeakerRenderer renderer(kRate);
        const pc::Attachment attached = speaker.attach(renderer);
        tones(speaker, 0, kRunUs);
        renderer.render(kRunUs, straight);
    }
    // Through the writer and the server.
    ModelServer server;
    pc::SpeakerDevice speaker;
    host::SpeakerRenderer renderer(kRate);
    const pc::Attachment attached = speaker.attach(renderer);
    CountedLookAhead ahead(renderer);
    StreamWriter writer(kRate, [&](const std::int16_t* samples, std::size_t count, std::size_t back) {
        server.write(samples, count, back);
    });
    const auto at = [](pc::Micros us) { return Clock::time_point{} + std::chrono::microseconds(us); };
    pc::Micros wake = 0, rendered = 0;
    double nextBlock = 0;
    long long changedSteps = 0;
    std::vector<std::int16_t> step;
    while (wake < kRunUs) {
        if (nextBlock <= static_cast<double>(wake)) {
            server.takeBlock();
            nextBlock += 3000 / (1 + drift);
            continue;
        }
        const auto lateness = late.find(static_cast<int>(wake / 1000));
        if (lateness != late.end() && wake % 1000 == 0) {
            wake += lateness->second * 1000 + 1;  // off the grid: late once
            continue;
        }
        const long long changes = renderer.changesReceived();
        tones(speaker, rendered, wake + 1);
        changedSteps += renderer.changesReceived() != changes ? 1 : 0;
        step.clear();
        renderer.render(wake, step);
        rendered = wake + 1;
        writer.write(step.data(), step.size(), at(wake), at(wake), ahead);
        // (Only when it drifts: otherwise the answers' jitter within the sink's block would move
        // the sound by a few samples, and the comparison with the straight rendering would count
        // every sample after.)
        if (drift != 0 && wake % 250000 == 0) {
            // The queue up to the look-ahead plays after the block the sink took last.
            const double queued =
                static_cast<double>(server.writeIndex - server.readIndex) - writer.lookAheadHeld().count() * kRate / 1000;
            const double lateUs = queued / (kRate * (1 + drift) / 1e6) + (nextBlock - static_cast<double>(wake));
            writer.heardLate(StreamWriter::Ms(lateUs / 1000), writer.generation());
        }
        wake = wake - wake % 2000 + 2000;
    }
    // The sound heard from its first sample against the sound rendered from its first.
    const auto heard = std::find_if(server.played.begin(), server.played.end(), [](std::int16_t v) { return v != 0; });
    const auto first = std::find_if(straight.begin(), straight.end(), [](std::int16_t v) { return v != 0; });
    const auto length = std::min(server.played.end() - heard, straight.end() - first);
    EXPECT_GT(length, kRate * 18 / 10);
    std::size_t differing = 0;
    for (std::ptrdiff_t i = 0; i < length; ++i) differing += heard[i] != first[i] ? 1 : 0;
    return {server.underruns, differing, ahead.restarts, changedSteps};
}

TEST(StreamWriter, ALateWakeUpOrAStallIsNotHeard) {
    // Measured in play: the program thread woke 5-6 ms late now and then, and stalled for 27 ms
    // once in a few minutes; either ran the server dry at a cushion of 6 ms.
    const std::map<int, int> late = {{502, 6}, {802, 5}, {1022, 27}, {1502, 6}};
    constexpr std::size_t kAny = ~std::size_t{0};
    struct Case {
        std::string name;
        pc::Micros changeEveryUs;
        double drift;
        std::size_t mostDiffering;
    };
    const std::vector<Case> cases = {
        // A program that sleeps does not change the speaker: the look-ahead is what it would
        // have written.
        {"no change while the program is late: heard exactly as rendered", 40000, 0, 0},
        // The engine's sweep: a change every 3 ms, some while the program is late. Those are
        // heard late (at most by the time the program was late); nothing runs dry.
        {"changes while it is late: heard late, without a gap", 3000, 0, (6 + 5 + 27 + 6) * kRate / 1000},
        // The cushion follows the server's clock by a sample here and there: the look-ahead is
        // sent again from there, not made anew.
        {"a server's clock running fast", 40000, 2000e-6, kAny},
        {"or slow", 40000, -2000e-6, kAny},
    };
    for (const Case& c : cases) {
        const LatePlay run = playWithLateWakeUps(c.changeEveryUs, c.drift, late);
        EXPECT_EQ(run.underruns, 0) << c.name;
        EXPECT_LE(run.differing, c.mostDiffering) << c.name;
        // One at the start, then only for writes that changed the speaker.
        EXPECT_LE(run.restarts, run.changedSteps + 1) << c.name;
    }
}

}  // namespace
