// The sound server stream's cushion: how it widens and narrows, and how the writes follow the
// server's clock (a small model of the server's queue stands in for the server).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/sdl/stream_cushion.h"

namespace {

using host::StreamCushion;
using Ms = StreamCushion::Ms;
using Clock = StreamCushion::Clock;

constexpr int kRate = 48000;
constexpr std::size_t kStep = 96;  // a 2 ms pacer step

Clock::time_point at(double seconds) {
    return Clock::time_point{} + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

TEST(StreamCushion, WidensAtUnderrunsAndNarrowsAfterCalmSeconds) {
    // u: an underrun, s: a sound started after a pause, n: a write (narrows when calm), b: the
    // sink's block in ms; each at a moment in seconds.
    struct Event {
        char kind;
        double seconds;
        double blockMs = 0;
    };
    struct Case {
        std::string name;
        std::vector<Event> events;
        double cushionMs;
    };
    const std::vector<Case> cases = {
        {"a usual block of 3 ms, a step and a margin", {}, 6},
        {"an underrun widens by 2 ms", {{'u', 0}}, 8},
        {"widening stops 16 ms above the least", std::vector<Event>(12, Event{'u', 0}), 22},
        {"ten calm seconds narrow by 1 ms", {{'u', 0}, {'n', 10}}, 7},
        {"less than ten keep it", {{'u', 0}, {'n', 9.9}}, 8},
        {"one step per ten calm seconds", {{'u', 0}, {'u', 0}, {'n', 10}, {'n', 15}, {'n', 20}}, 8},
        {"an underrun starts the calm seconds again", {{'u', 0}, {'u', 5}, {'n', 10}}, 10},
        {"a sound after a pause starts them again", {{'u', 0}, {'s', 5}, {'n', 10}, {'n', 15}}, 7},
        {"narrowing stops at the least", {{'u', 0}, {'n', 10}, {'n', 20}, {'n', 30}, {'n', 40}}, 6},
        {"a smaller block lowers the least", {{'b', 0, 1}}, 4},
        {"the cushion keeps its widening over a new block", {{'u', 0}, {'b', 1, 1}, {'n', 10}}, 5},
        {"a large block raises the least", {{'b', 0, 21.3}}, 24.3},
    };
    for (const Case& c : cases) {
        StreamCushion cushion(kRate);
        for (const Event& e : c.events) {
            switch (e.kind) {
                case 'u': cushion.underrun(at(e.seconds)); break;
                case 's': cushion.started(at(e.seconds)); break;
                case 'n': cushion.narrowIfCalm(at(e.seconds)); break;
                case 'b': cushion.setSinkBlock(Ms(e.blockMs)); break;
            }
        }
        EXPECT_NEAR(cushion.cushion().count(), c.cushionMs, 1e-9) << c.name;
    }
}

TEST(StreamCushion, WritesFollowTheServersFigureASampleInThirtyTwoAtMost) {
    struct Case {
        std::string name;
        double lateMs;                    // the server's figure, against a cushion of 6 ms
        bool startAfter;                  // a sound starts again before the writes
        std::vector<std::size_t> writes;  // the first writes' lengths (96 samples each in)
        long long left;                   // the correction left after them
    };
    const std::vector<Case> cases = {
        {"at the cushion nothing changes", 6, false, {96, 96}, 0},
        {"2 ms early: half of it, 48 samples, is added three a write", 4, false, {99, 99, 99}, 39},
        {"2 ms late: 48 samples are left out three a write", 8, false, {93, 93, 93}, -39},
        {"a fraction of a sample is no correction", 6.01, false, {96}, 0},
        {"a new start forgets what was left to correct", 4, true, {96}, 0},
        {"8.5 ms later than the cushion: all of it at once", 14.5, false, {0, 0, 0, 0, 72, 96}, 0},
        {"a little over the limit still goes gently", 13.9, false, {93}, -187},
    };
    for (const Case& c : cases) {
        StreamCushion cushion(kRate);
        cushion.heardLate(Ms(c.lateMs));
        if (c.startAfter) cushion.started(at(0));
        std::vector<std::int16_t> in(kStep, 1000), out;
        std::vector<std::size_t> lengths;
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            cushion.fit(in.data(), in.size(), out);
            lengths.push_back(out.size());
        }
        EXPECT_EQ(lengths, c.writes) << c.name;
        EXPECT_EQ(cushion.correction(), c.left) << c.name;
    }
}

TEST(StreamCushion, AFittedWriteRepeatsOrLeavesOutSingleSamplesInOrder) {
    // A ramp shows which input sample each output sample is: never a value that was not there,
    // never out of order, and a stretched write keeps every sample.
    for (const double lateMs : {6.0 - 3 * 2 / 48.0, 6.0 + 3 * 2 / 48.0, 4.0, 8.0}) {
        StreamCushion cushion(kRate);
        cushion.heardLate(Ms(lateMs));
        std::vector<std::int16_t> in(kStep), out;
        for (std::size_t i = 0; i < kStep; ++i) in[i] = static_cast<std::int16_t>(100 + i);
        cushion.fit(in.data(), in.size(), out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), in.front()) << lateMs;
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end())) << lateMs;
        for (std::size_t i = 1; i < out.size(); ++i) EXPECT_LE(out[i] - out[i - 1], 2) << lateMs << " at " << i;
        if (out.size() > in.size()) {
            EXPECT_EQ(out.back(), in.back()) << lateMs;
        }
    }
}

// The server as the stream meets it: its sink takes a block at a time, when its own clock says
// the last one has played, and that clock runs `drift` faster than the wall clock. The program
// writes a pacer step of 96 samples every 2 ms, each step's samples standing for the 2 ms that
// end at the write, and asks how late the newest sample will be played every 250 ms.
struct ServerRun {
    long long underruns = 0;
    double worstDistanceMs = 0;  // from the cushion, over the last minute
};

ServerRun runAgainstServer(double drift, double blockMs, double minutes) {
    StreamCushion cushion(kRate);
    cushion.setSinkBlock(Ms(blockMs));
    const double rate = kRate * (1 + drift) / 1e6;  // samples the server takes a microsecond
    const double blockUs = blockMs * 1000;
    const auto blockSamples = static_cast<long long>(std::llround(blockUs * rate));
    // The first sound goes behind the cushion's silence, and the sink starts on it at once.
    long long held = std::llround(cushion.cushion().count() * 1000 * kRate / 1e6) - static_cast<long long>(kStep);
    double sinkUs = 0;  // the moment the sink's rendered block runs out
    ServerRun run;
    std::vector<std::int16_t> in(kStep, 3000), out;
    const auto endUs = static_cast<long long>(minutes * 60e6);
    for (long long nowUs = 0; nowUs < endUs; nowUs += 2000) {
        while (sinkUs <= nowUs) {
            if (held < blockSamples) ++run.underruns;
            held = std::max(0LL, held - blockSamples);
            sinkUs += blockUs;
        }
        cushion.fit(in.data(), in.size(), out);
        held += static_cast<long long>(out.size());
        // The newest sample's moment is now; it plays after what the queue and the sink hold.
        const double lateMs = (static_cast<double>(held) / rate + (sinkUs - static_cast<double>(nowUs))) / 1000;
        if (nowUs % 250000 == 0) cushion.heardLate(Ms(lateMs));
        if (nowUs > endUs - 60000000) {
            run.worstDistanceMs = std::max(run.worstDistanceMs, std::abs(lateMs - cushion.cushion().count()));
        }
    }
    return run;
}

TEST(StreamCushion, ALongSoundNeverRunsDryWhateverThePaceOfTheServersClock) {
    // The null sink of the benchmarks took 0.02-0.06% more than the wall clock makes: written at
    // the wall clock's pace alone, a cushion of a few ms ran dry every 10 to 30 s of sound.
    struct Case {
        double drift;
        double blockMs;
    };
    const std::vector<Case> cases = {{0, 3}, {600e-6, 3}, {-600e-6, 3}, {2000e-6, 1}, {-2000e-6, 1}, {600e-6, 21.3}};
    for (const Case& c : cases) {
        const ServerRun run = runAgainstServer(c.drift, c.blockMs, 5);
        EXPECT_EQ(run.underruns, 0) << c.drift << " " << c.blockMs;
        // Within a block and a step of the cushion (the figure is read at any point of the
        // sink's block), and no slow creep.
        EXPECT_LT(run.worstDistanceMs, c.blockMs + 2.5) << c.drift << " " << c.blockMs;
    }
}

}  // namespace
