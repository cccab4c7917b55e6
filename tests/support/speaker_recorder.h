// A speaker sink for tests: records every output change with its emulated time.
#pragma once

#include <ostream>
#include <vector>

#include "services/speaker.h"

namespace testing_support {

struct SpeakerChange {
    pc::Micros at = 0;
    bool sounding = false;
    std::uint32_t divisor = 0;  // 0 when the change is a silence
    bool operator==(const SpeakerChange&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SpeakerChange& c) {
    return os << "{" << c.at << ", " << (c.sounding ? "on " : "off ") << c.divisor << "}";
}

inline SpeakerChange on(pc::Micros at, std::uint32_t divisor) { return {at, true, divisor}; }
inline SpeakerChange off(pc::Micros at) { return {at, false, 0}; }

class SpeakerRecorder final : public pc::SpeakerSink {
public:
    void speakerChanged(pc::Micros at, pc::SpeakerOutput output) override {
        changes.push_back({at, output.sounding, output.sounding ? output.divisor : 0u});
    }
    std::vector<SpeakerChange> changes;
};

}  // namespace testing_support
