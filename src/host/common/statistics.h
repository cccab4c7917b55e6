// The run's figures for --stats: running statistics of a series (tick periods, present
// intervals), and the program's ticks measured as the program marks them.
#pragma once

#include <chrono>
#include <cstdint>

#include "services/attachment.h"
#include "services/machine.h"

namespace host {

// Count, mean, standard deviation, least and greatest of a series, without keeping the series.
class RunningStats {
public:
    void add(double value);
    std::int64_t count() const { return count_; }
    // 0 while empty.
    double mean() const;
    double stdev() const;
    double min() const { return min_; }
    double max() const { return max_; }

private:
    std::int64_t count_ = 0;
    double sum_ = 0, sumSquares_ = 0, min_ = 0, max_ = 0;
};

// The program's ticks (each pass of the game's tick loop, marked through
// Machine::markProgramTick) and the periods between them, in emulated time, or in wall time when
// the machine is paced to the wall clock. A gap of a second or more (a pause, a level set-up)
// is no tick period.
class ProgramTickMeter {
public:
    enum class Clock { Emulated, Wall };
    ProgramTickMeter(pc::Machine& machine, Clock clock);

    std::int64_t ticks() const { return ticks_; }
    const RunningStats& periodsMs() const { return periodsMs_; }

    // One mark at `at` on the meter's clock (the machine's marks come here).
    void mark(std::chrono::nanoseconds at);

private:
    static constexpr std::chrono::nanoseconds kLongestPeriod = std::chrono::seconds(1);
    std::int64_t ticks_ = 0;
    std::chrono::nanoseconds last_{};
    RunningStats periodsMs_;
    pc::Attachment attached_;
};

// Wall-clock and CPU time since the run started.
class RunClock {
public:
    RunClock();
    double wallSeconds() const;
    double cpuSeconds() const;

private:
    std::chrono::steady_clock::time_point wallStart_;
    double cpuStart_;
};

}  // namespace host
