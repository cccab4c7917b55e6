#include "host/sdl/stream_writer.h"

#include <algorithm>
#include <utility>

namespace host {

namespace {
// The first sound after a pause can stand for a moment up to one long pacer step ahead.
constexpr StreamWriter::Ms kMostSilenceBefore{64};
// A sound that comes less than this before the server would have played all that was written
// is placed anew: its write might come after the run-dry.
constexpr StreamWriter::Ms kGoOnMargin{1};
}  // namespace

StreamWriter::StreamWriter(int rateHz, Send send)
    : samplesPerMs_(rateHz / 1000.0),
      send_(std::move(send)),
      cushion_(rateHz),
      zeros_(static_cast<std::size_t>(kMostSilenceBefore.count() * samplesPerMs_), 0) {}

bool StreamWriter::silent(const std::int16_t* samples, std::size_t count) {
    return std::all_of(samples, samples + count, [](std::int16_t s) { return s == 0; });
}

void StreamWriter::write(const std::int16_t* samples, std::size_t count, Clock::time_point due, Clock::time_point now,
                         LookAhead& ahead) {
    if (count == 0) return;
    if (paused_) {
        if (silent(samples, count)) {
            passedOver_ += count;
            return;
        }
        if (goesOn(now)) {
            joined_.assign(zeros_.begin(), zeros_.begin() + static_cast<std::ptrdiff_t>(passedOver_));
            joined_.insert(joined_.end(), samples, samples + count);
            samples = joined_.data();
            count = joined_.size();
            paused_ = false;
        } else {
            start(samples, count, due, now);
        }
        passedOver_ = 0;
    }
    cushion_.fit(samples, count, fitted_);
    const auto same = static_cast<std::size_t>(
        std::mismatch(fitted_.begin(), fitted_.end(), ahead_.begin(), ahead_.end()).first - fitted_.begin());
    const std::size_t held = ahead_.size();
    outgoing_.clear();
    std::size_t back = 0;
    if (ahead.upToDate() && count <= held && std::equal(samples, samples + count, ahead_.begin())) {
        // The look-ahead came true: what is left of it stands, and it grows at its far end by as
        // much.
        ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(count));
        ahead.next(count, ahead_);
        if (same == fitted_.size() && fitted_.size() == count) {
            outgoing_.assign(ahead_.end() - static_cast<std::ptrdiff_t>(count), ahead_.end());
        } else {
            // The cushion moved the sound by a sample: the rest goes again, that sample off.
            back = held - same;
            outgoing_.assign(fitted_.begin() + static_cast<std::ptrdiff_t>(same), fitted_.end());
            outgoing_.insert(outgoing_.end(), ahead_.begin(), ahead_.end());
        }
    } else {
        // Written over from the first sample that differs, with a new look-ahead behind.
        back = held - same;
        outgoing_.assign(fitted_.begin() + static_cast<std::ptrdiff_t>(same), fitted_.end());
        ahead.restart();
        ahead_.clear();
        ahead.next(static_cast<std::size_t>(kLookAhead.count() * samplesPerMs_), ahead_);
        outgoing_.insert(outgoing_.end(), ahead_.begin(), ahead_.end());
    }
    if (!outgoing_.empty()) send_(outgoing_.data(), outgoing_.size(), back);
    lastWriteSounded_ = !silent(samples, count);
    lastDue_ = due;
    cushion_.narrowIfCalm(now);
}

bool StreamWriter::goesOn(Clock::time_point now) const {
    if (generation_ == 0 || passedOver_ > zeros_.size()) return false;
    const Ms heardAllAt = Ms(lastDue_.time_since_epoch()) + duration(ahead_.size()) + cushion_.cushion();
    return Ms(now.time_since_epoch()) + kGoOnMargin < heardAllAt;
}

void StreamWriter::start(const std::int16_t*& samples, std::size_t& count, Clock::time_point due, Clock::time_point now) {
    std::size_t first = 0;
    while (samples[first] == 0) ++first;
    samples += first;
    count -= first;
    const auto firstDue = due - std::chrono::duration_cast<Clock::duration>(Ms((count - 1) / samplesPerMs_));
    const Ms wait = firstDue + std::chrono::duration_cast<Clock::duration>(cushion_.cushion()) - now;
    const auto silence = std::min(zeros_.size(), static_cast<std::size_t>(std::max(0.0, wait.count() * samplesPerMs_)));
    if (silence > 0) send_(zeros_.data(), silence, 0);
    paused_ = false;
    ahead_.clear();
    ++generation_;
    cushion_.started(now);
}

void StreamWriter::pause() {
    paused_ = true;
    passedOver_ = 0;
}

void StreamWriter::underflow(Clock::time_point now) {
    if (paused_) return;
    // What the server holds from now on is later by the time it was dry: answers asked for
    // before are no longer true.
    ++generation_;
    if (!lastWriteSounded_) return;
    ++underruns_;
    cushion_.underrun(now);
}

bool StreamWriter::heardLate(Ms late, long long askedAt) {
    if (paused_ || askedAt != generation_) return false;
    cushion_.heardLate(late);
    return true;
}

}  // namespace host
