#include "services/speaker.h"

#include <algorithm>

namespace pc {

namespace {
std::uint32_t countToDivisor(std::uint32_t count) { return count == 0 ? 65536u : count; }
}  // namespace

void SpeakerDevice::writeControl(Micros at, std::uint8_t value) {
    control_ = value;
    notify(at);
}

void SpeakerDevice::writeMode(Micros, std::uint8_t value) {
    const unsigned channel = value >> 6;
    const unsigned access = (value >> 4) & 0x03;
    // Other channels, the 8254 read-back word and latch commands leave channel 2's count alone.
    if (channel != 2 || access == 0) return;
    access_ = static_cast<Access>(access);
    expectHigh_ = false;
}

void SpeakerDevice::writeData(Micros at, std::uint8_t value) {
    switch (access_) {
        case Access::LowOnly: divisor_ = countToDivisor(value); break;
        case Access::HighOnly: divisor_ = countToDivisor(static_cast<std::uint32_t>(value) << 8); break;
        case Access::LowThenHigh:
            if (!expectHigh_) {
                lowByte_ = value;
                expectHigh_ = true;
                return;
            }
            expectHigh_ = false;
            divisor_ = countToDivisor(static_cast<std::uint32_t>(value) << 8 | lowByte_);
            break;
    }
    notify(at);
}

void SpeakerDevice::loadDivisor(Micros at, std::uint32_t divisor) {
    // The count register holds 16 bits; anything wider is the longest count.
    divisor_ = divisor > 65536 ? 65536u : countToDivisor(divisor);
    notify(at);
}

void SpeakerDevice::silence(Micros at) {
    control_ &= static_cast<std::uint8_t>(~kGateBits);
    notify(at);
}

SpeakerOutput SpeakerDevice::output() const { return {(control_ & kGateBits) == kGateBits, divisor_}; }

double SpeakerDevice::frequencyHz() const { return static_cast<double>(kTimerInputHz) / divisor_; }

void SpeakerDevice::notify(Micros at) {
    const SpeakerOutput now = output();
    // A divisor loaded behind a closed gate is not heard; it arrives with the next opening.
    const bool changed = now.sounding != last_.sounding || (now.sounding && now.divisor != last_.divisor);
    if (!changed) return;
    last_ = now;
    // Sinks see time move forward only, even if a writer reports an earlier instant.
    lastAt_ = std::max(lastAt_, at);
    sinks_.forEach([&](SpeakerSink* sink) { sink->speakerChanged(lastAt_, now); });
}

}  // namespace pc
