// RealTimePacer: keeps emulated time in step with the wall clock.
//
// A TimeSource that fires every few milliseconds of emulated time. When emulated time has run
// ahead of the wall clock it sleeps until the wall clock catches up, calling the host's pump
// (input events, frame presentation, audio) while it waits, so an idle program costs no CPU.
// When emulated time falls far behind (the process was stopped, the machine was busy), the
// pacer re-anchors instead of racing to catch up.
//
// The host may lengthen the step while nothing needs fine timing (no sound, no picture changing),
// so a program that only waits for a key wakes the host a hundred times a second instead of five
// hundred; and it may end a wait at once when input arrives, so the program sees a key without
// waiting out the step (emulated time is then ahead by less than one step, and the next step
// waits that much longer).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "services/machine.h"

namespace host {

class RealTimePacer final : public pc::TimeSource {
public:
    using WallClock = std::function<std::chrono::steady_clock::time_point()>;
    // `pump` handles host events and may throw pc::PowerOff; it receives how long the pacer may
    // wait for events before the next step is due (zero: just poll). It may return earlier.
    using Pump = std::function<void(std::chrono::microseconds maxWait)>;

    // Falling behind the wall clock by more than this is a stall: the pacer re-anchors.
    static constexpr pc::Micros kStallUs = 100000;

    // The first step is due at emulated time `startUs` (the machine's now when the run starts).
    RealTimePacer(pc::Micros startUs, Pump pump, pc::Micros stepUs = 2000,
                  WallClock wallClock = &std::chrono::steady_clock::now);
    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override;

    // The wall-clock moment at which emulated time `emulatedUs` is due (or was).
    std::chrono::steady_clock::time_point wallTimeOf(pc::Micros emulatedUs) const {
        return anchorWall_ + std::chrono::microseconds(emulatedUs - anchorEmulatedUs_);
    }

    // How often the pacer gave up catching up after a stall.
    std::int64_t stalls() const { return stalls_; }

    // The step from the next one on; a shorter step also brings the step already scheduled
    // nearer, so that a sound starting in a long step is fed again soon.
    void setStepUs(pc::Micros stepUs) {
        stepUs_ = stepUs > 0 ? stepUs : 1;
        if (current_ + stepUs_ < next_) next_ = current_ + stepUs_;
    }
    pc::Micros stepUs() const { return stepUs_; }
    // Called from the pump: the step under way stops waiting and lets the program run.
    void stopWaiting() { stopWaiting_ = true; }
    // Waits (pumping) until the wall clock reaches emulated time `emulatedUs`, unless input
    // arrives: for a moment the program makes visible, such as its tick, which then keeps the
    // program's own pace to the microsecond instead of to the step.
    void waitUntil(pc::Micros emulatedUs);

private:
    void waitFor(std::chrono::steady_clock::time_point due);

    pc::Micros stepUs_;
    pc::Micros current_;  // the step under way, or the last one
    pc::Micros next_;
    Pump pump_;
    WallClock wallClock_;
    bool anchored_ = false;
    bool stopWaiting_ = false;
    // Emulated time anchorEmulatedUs_ corresponds to wall time anchorWall_.
    pc::Micros anchorEmulatedUs_ = 0;
    std::chrono::steady_clock::time_point anchorWall_;
    std::int64_t stalls_ = 0;
};

}  // namespace host
