// RealTimePacer: keeps emulated time in step with the wall clock.
//
// A TimeSource that fires every few milliseconds of emulated time. When emulated time has run
// ahead of the wall clock it sleeps until the wall clock catches up, calling the host's pump
// (input events, frame presentation, audio) while it waits, so an idle program costs no CPU.
#pragma once

#include <chrono>
#include <functional>

#include "services/machine.h"

namespace host {

class RealTimePacer final : public pc::TimeSource {
public:
    // `pump` handles host events and may throw pc::PowerOff; it receives how long the pacer may
    // wait for events before the next step is due (zero: just poll).
    using Pump = std::function<void(std::chrono::microseconds maxWait)>;
    RealTimePacer(pc::Machine& machine, Pump pump, pc::Micros stepUs = 2000);
    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override;

private:
    pc::Machine& machine_;
    Pump pump_;
    pc::Micros stepUs_;
    pc::Micros next_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace host
