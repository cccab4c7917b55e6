#include "host/sdl/stream_cushion.h"

#include <algorithm>
#include <cmath>

namespace host {

StreamCushion::StreamCushion(int rateHz)
    : samplesPerMs_(rateHz / 1000.0), least_(kUsualSinkBlock + kStepAndMargin), cushion_(least_) {}

void StreamCushion::setSinkBlock(Ms block) {
    const Ms widened = cushion_ - least_;
    least_ = std::max(block, Ms{0}) + kStepAndMargin;
    cushion_ = least_ + widened;
}

void StreamCushion::started(Clock::time_point now) {
    correction_ = 0;
    cutAtOnce_ = false;
    calmSince_ = now;
}

void StreamCushion::underrun(Clock::time_point now) {
    cushion_ = std::min(most(), cushion_ + kWiden);
    started(now);
}

void StreamCushion::narrowIfCalm(Clock::time_point now) {
    if (cushion_ <= least_ || now - calmSince_ < kNarrowAfter) return;
    cushion_ = std::max(least_, cushion_ - kNarrow);
    calmSince_ = now;
}

void StreamCushion::heardLate(Ms late) {
    cutAtOnce_ = late - cushion_ > kCutAtOnce;
    const double share = cutAtOnce_ ? 1.0 : kGain;
    correction_ = std::llround((cushion_ - late).count() * share * samplesPerMs_);
}

void StreamCushion::fit(const std::int16_t* samples, std::size_t count, std::vector<std::int16_t>& out) {
    const auto limit = static_cast<long long>(cutAtOnce_ ? count : count / kSamplesPerCorrection);
    const long long change = std::clamp(correction_, -limit, limit);
    correction_ -= change;
    const auto length = static_cast<std::size_t>(static_cast<long long>(count) + change);
    out.resize(length);
    // Each sample written is the input's sample at the same share of the way through: where the
    // write is longer one sample comes twice, where it is shorter one is passed over.
    for (std::size_t i = 0; i < length; ++i) out[i] = samples[i * count / length];
}

}  // namespace host
