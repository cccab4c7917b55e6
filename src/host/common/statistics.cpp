/*
 * Gathers run figures. RunningStats folds a series into count, sum and sum of squares, from which
 * mean and deviation are worked out on request. ProgramTickMeter turns tick marks into periods in
 * milliseconds and adds them to such a series, while RunClock subtracts start readings from
 * current ones.
 */
#include "host/common/statistics.h"

#include <cmath>
#include <ctime>

namespace host {

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

void RunningStats::add(double value) {
    if (count_ == 0 || value < min_) min_ = value;
    if (count_ == 0 || value > max_) max_ = value;
    ++count_;
    sum_ += value;
    sumSquares_ += value * value;
}

double RunningStats::mean() const { return count_ == 0 ? 0 : sum_ / static_cast<double>(count_); }

// Population deviation, the mean of the squares less the square of the mean: 1 and 3 give 10 / 2 -
// 2 * 2 = 1. Rounding can push the variance of near-equal values just below zero, hence the test
// before the root.
double RunningStats::stdev() const {
    if (count_ == 0) return 0;
    const double m = mean();
    const double variance = sumSquares_ / static_cast<double>(count_) - m * m;
    return variance > 0 ? std::sqrt(variance) : 0;
}

ProgramTickMeter::ProgramTickMeter(pc::Machine& machine, Clock clock) {
    if (clock == Clock::Emulated) {
        attached_ = machine.onProgramTick([this, &machine] { mark(std::chrono::microseconds(machine.now())); });
    } else {
        attached_ = machine.onProgramTick([this] { mark(std::chrono::steady_clock::now().time_since_epoch()); });
    }
}

void ProgramTickMeter::mark(std::chrono::nanoseconds at) {
    const std::chrono::nanoseconds period = at - last_;
    // The first mark has no predecessor, so it is counted but gives no period.
    if (ticks_ > 0 && period < kLongestPeriod) periodsMs_.add(std::chrono::duration<double, std::milli>(period).count());
    ++ticks_;
    last_ = at;
}

RunClock::RunClock() : wallStart_(std::chrono::steady_clock::now()), cpuStart_(processCpuSeconds()) {}

double RunClock::wallSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
}

double RunClock::cpuSeconds() const { return processCpuSeconds() - cpuStart_; }

}  // namespace host
