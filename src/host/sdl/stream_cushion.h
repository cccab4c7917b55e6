// StreamCushion: how long after its wall-clock moment the sound server plays each sample, and what
// keeps it there.
//
// The program writes samples at the pace of the wall clock; the server plays them at the pace of
// its sink, and the two clocks never quite agree (the null sink of the benchmarks takes 0.02-0.06%
// more than the wall clock makes; a sound card's crystal is off by its own tens of millionths).
// Left alone, a long sound (the game's engine drone plays through the whole game) drains or
// fills the server's queue by that much: 0.4 ms a second drained a cushion of a few milliseconds
// in 10 to 30 seconds, and the server then ran dry in the middle of the sound, again and again.
// So the server's own figure for the newest sample written (how late after its moment it will
// be played) is read a few times a second, and the writes that follow are stretched or squeezed
// by a sample here and there (never more than one in 32) until it is back at the cushion. A
// repeated or left-out sample moves an edge of the speaker's square wave by 21 us: inaudible.
// Only a sound far later than the cushion (the program stalled and caught up at once) has the
// excess left out at once: a jump, rather than a sound that lags for seconds.
//
// The cushion itself: the server takes the stream a block at a time, ahead of playing it, and a
// sample is written up to a pacer step after its moment, so the least cushion is the sink's
// block, a step and a margin: a change of the speaker then reaches the server before its sink
// takes the look-ahead that the change makes untrue (StreamWriter). An underrun (the program
// stalled for longer than the look-ahead) widens it by 2 ms, up to 16 ms above the least; ten
// calm seconds of sound narrow it by 1 ms again, and the writes then take the millisecond out as
// they would take out drift.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class StreamCushion {
public:
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;

    // A pacer step (2 ms while sound plays) and a millisecond of margin for late wake-ups.
    static constexpr Ms kStepAndMargin{3};
    static constexpr Ms kWiden{2};
    static constexpr Ms kNarrow{1};
    static constexpr Ms kWidest{16};  // above the least
    static constexpr auto kNarrowAfter = std::chrono::seconds(10);
    // The share of a measured distance from the cushion that the next writes correct: half, so
    // that one odd measurement moves the sound by little, while a drift is followed within a few
    // measurements.
    static constexpr double kGain = 0.5;
    // At most one sample in this many is repeated or left out...
    static constexpr std::size_t kSamplesPerCorrection = 32;
    // ...unless the sound is this much later than the cushion.
    static constexpr Ms kCutAtOnce{8};
    // What the stream asks of the server leaves it a block of 3 ms, unless it says otherwise.
    static constexpr Ms kUsualSinkBlock{3};

    explicit StreamCushion(int rateHz);

    Ms cushion() const { return cushion_; }
    Ms least() const { return least_; }
    Ms most() const { return least_ + kWidest; }
    // Samples still to be repeated (positive) or left out (negative) by the next writes.
    long long correction() const { return correction_; }

    // The server's sink takes the stream in blocks this long: the least cushion follows, and the
    // cushion keeps what it was widened by.
    void setSinkBlock(Ms block);
    // Sound starts after a pause or an underrun, put the cushion after its moment: nothing is
    // left to correct, and the calm seconds count from here.
    void started(Clock::time_point now);
    // The server ran dry while the program was writing sound.
    void underrun(Clock::time_point now);
    // Narrows the cushion after enough calm seconds (called at every write).
    void narrowIfCalm(Clock::time_point now);
    // The server's figure: the newest sample written will be played this long after its moment.
    void heardLate(Ms late);

    // `count` samples as they are to be written: stretched or squeezed by what is left of the
    // correction, within the limit, by repeating or leaving out single samples.
    void fit(const std::int16_t* samples, std::size_t count, std::vector<std::int16_t>& out);

private:
    double samplesPerMs_;
    Ms least_;
    Ms cushion_;
    Clock::time_point calmSince_{};
    long long correction_ = 0;
    bool cutAtOnce_ = false;
};

}  // namespace host
