// What the program writes to the sound server: where each sound starts, and which run-dry is an
// underrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/sdl/stream_writer.h"

namespace {

using host::StreamWriter;
using Clock = StreamWriter::Clock;

constexpr int kRate = 48000;
constexpr std::size_t kStep = 96;  // a 2 ms pacer step

// Plays `actions` through a writer, one a pacer step apart: S a step of sound, H a step whose
// first half is silent, Z a silent step, L a step of sound due 2 ms after the write, U the
// server tells of a run-dry, P the program pauses its writes. Each send is "z" and its length
// when silent, "s" and its length otherwise.
struct Played {
    std::vector<std::string> sends;
    long long underruns;
    double cushionMs;
};

Played play(const std::string& actions) {
    Played played;
    StreamWriter writer(kRate, [&](const std::int16_t* samples, std::size_t count) {
        const bool silent = std::all_of(samples, samples + count, [](std::int16_t s) { return s == 0; });
        played.sends.push_back((silent ? "z" : "s") + std::to_string(count));
    });
    Clock::time_point now{};
    for (const char action : actions) {
        std::vector<std::int16_t> step(kStep, 3000);
        switch (action) {
            case 'U': writer.underflow(now); continue;
            case 'P': writer.pause(); continue;
            case 'Z': std::fill(step.begin(), step.end(), 0); break;
            case 'H': std::fill(step.begin(), step.begin() + kStep / 2, 0); break;
        }
        const auto due = now + std::chrono::milliseconds(action == 'L' ? 2 : 0);
        writer.write(step.data(), step.size(), due, now);
        now += std::chrono::milliseconds(2);
    }
    played.underruns = writer.underruns();
    played.cushionMs = writer.cushion().cushion().count();
    return played;
}

TEST(StreamWriter, PlacesEachSoundTheCushionAfterItsMomentAndCountsOnlyRunDriesHeard) {
    // The cushion starts at 6 ms; a step's first sample stands for 95 samples (1.98 ms) before
    // its last, so its silence is 4.02 ms (193 samples), 6.02 ms (289) at a cushion of 8 ms.
    struct Case {
        std::string name;
        std::string actions;
        std::vector<std::string> sends;
        long long underruns;
        double cushionMs;
    };
    const std::vector<Case> cases = {
        {"the first sound goes behind the cushion's silence", "SS", {"z193", "s96", "s96"}, 0, 6},
        {"silence before it in its step is left out", "H", {"z241", "s48"}, 0, 6},
        {"silent steps before the first sound send nothing", "ZZS", {"z193", "s96"}, 0, 6},
        {"a sound due after the write waits the longer", "L", {"z289", "s96"}, 0, 6},
        {"an underrun widens the cushion; the sound goes on without a new silence", "SUS", {"z193", "s96", "s96"}, 1, 8},
        {"each underrun the server tells of widens it", "SUSUS", {"z193", "s96", "s96", "s96"}, 2, 10},
        {"the run-dry after a pause is intended", "SPUS", {"z193", "s96", "z193", "s96"}, 0, 6},
        {"and one before the first sound", "UZS", {"z193", "s96"}, 0, 6},
        {"one after a silent step loses nothing heard", "SZUS", {"z193", "s96", "z96", "s96"}, 0, 6},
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
        {"asked before a new start after a pause", "SPS", 1, false},
        {"come during a pause", "SP", 0, false},
    };
    for (const Case& c : cases) {
        StreamWriter writer(kRate, [](const std::int16_t*, std::size_t) {});
        Clock::time_point now{};
        std::vector<std::int16_t> step(kStep, 3000);
        for (const char action : c.actions) {
            if (action == 'U') writer.underflow(now);
            if (action == 'P') writer.pause();
            if (action == 'S') writer.write(step.data(), step.size(), now, now);
            now += std::chrono::milliseconds(2);
        }
        EXPECT_EQ(writer.heardLate(StreamWriter::Ms(2), writer.generation() - c.askedBack), c.taken) << c.name;
        EXPECT_EQ(writer.cushion().correction() != 0, c.taken) << c.name;
    }
}

}  // namespace
