#include "host/sdl/stream_writer.h"

#include <algorithm>
#include <utility>

namespace host {

namespace {
// The first sound after a pause can stand for a moment up to one long pacer step ahead.
constexpr StreamWriter::Ms kMostSilenceBefore{64};
}  // namespace

StreamWriter::StreamWriter(int rateHz, Send send)
    : samplesPerMs_(rateHz / 1000.0),
      send_(std::move(send)),
      cushion_(rateHz),
      zeros_(static_cast<std::size_t>(kMostSilenceBefore.count() * samplesPerMs_), 0) {}

void StreamWriter::write(const std::int16_t* samples, std::size_t count, Clock::time_point due, Clock::time_point now) {
    paused_ = false;
    if (restart_ && !start(samples, count, due, now)) return;
    cushion_.fit(samples, count, fitted_);
    if (!fitted_.empty()) send_(fitted_.data(), fitted_.size());
    lastWriteSounded_ = std::any_of(samples, samples + count, [](std::int16_t s) { return s != 0; });
    lastDue_ = due;
    cushion_.narrowIfCalm(now);
}

bool StreamWriter::start(const std::int16_t*& samples, std::size_t& count, Clock::time_point due, Clock::time_point now) {
    std::size_t first = 0;
    while (first < count && samples[first] == 0) ++first;
    if (first == count) return false;
    samples += first;
    count -= first;
    const auto firstDue = due - std::chrono::duration_cast<Clock::duration>(Ms((count - 1) / samplesPerMs_));
    const Ms wait = firstDue + std::chrono::duration_cast<Clock::duration>(cushion_.cushion()) - now;
    const auto silence = std::min(zeros_.size(), static_cast<std::size_t>(std::max(0.0, wait.count() * samplesPerMs_)));
    if (silence > 0) send_(zeros_.data(), silence);
    restart_ = false;
    ++generation_;
    cushion_.started(now);
    return true;
}

void StreamWriter::pause() {
    paused_ = true;
    restart_ = true;
}

void StreamWriter::underflow(Clock::time_point now) {
    if (paused_ || restart_) return;
    // What the server holds from now on is later by the time it was dry: answers asked for
    // before are no longer true.
    ++generation_;
    if (!lastWriteSounded_) return;
    ++underruns_;
    cushion_.underrun(now);
}

bool StreamWriter::heardLate(Ms late, long long askedAt) {
    if (paused_ || restart_ || askedAt != generation_) return false;
    cushion_.heardLate(late);
    return true;
}

}  // namespace host
