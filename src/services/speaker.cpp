// Placeholder: the speaker device is being written; this keeps the tree building.
#include "services/speaker.h"

#include <algorithm>

namespace pc {

void SpeakerDevice::writeControl(Micros, std::uint8_t value) { control_ = value; }
void SpeakerDevice::writeMode(Micros, std::uint8_t) {}
void SpeakerDevice::writeData(Micros, std::uint8_t) {}
void SpeakerDevice::loadDivisor(Micros, std::uint32_t divisor) { divisor_ = divisor; }
void SpeakerDevice::silence(Micros) { control_ &= static_cast<std::uint8_t>(~kGateBits); }
SpeakerOutput SpeakerDevice::output() const { return {(control_ & kGateBits) == kGateBits, divisor_}; }
double SpeakerDevice::frequencyHz() const { return 1193180.0 / divisor_; }
void SpeakerDevice::addSink(SpeakerSink* sink) { sinks_.push_back(sink); }
void SpeakerDevice::removeSink(SpeakerSink* sink) { sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end()); }
void SpeakerDevice::notify(Micros) {}

}  // namespace pc
