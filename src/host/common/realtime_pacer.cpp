#include "host/common/realtime_pacer.h"

#include <utility>

namespace host {

RealTimePacer::RealTimePacer(pc::Micros startUs, Pump pump, pc::Micros stepUs, WallClock wallClock)
    : stepUs_(stepUs > 0 ? stepUs : 1),
      current_(startUs),
      next_(startUs),
      pump_(std::move(pump)),
      wallClock_(std::move(wallClock)) {}

void RealTimePacer::onTime(pc::Micros now) {
    using std::chrono::microseconds;
    // Schedule the next step first: the pump may throw (the window was closed).
    current_ = now;
    next_ = now + stepUs_;
    if (!anchored_) {
        anchored_ = true;
        anchorEmulatedUs_ = now;
        anchorWall_ = wallClock_();
    }
    const auto due = wallTimeOf(now);
    const auto wall = wallClock_();
    if (wall >= due) {
        // On time or late: handle events without waiting. After a stall, carry on from here
        // rather than running flat out until the lost time is made up.
        if (wall - due > microseconds(kStallUs)) {
            anchorEmulatedUs_ = now;
            anchorWall_ = wall;
            ++stalls_;
        }
        pump_(microseconds(0));
        return;
    }
    // Ahead: wait for the wall clock, handling events as they come, unless input arrived.
    waitFor(due);
}

void RealTimePacer::waitUntil(pc::Micros emulatedUs) {
    if (anchored_) waitFor(wallTimeOf(emulatedUs));
}

void RealTimePacer::waitFor(std::chrono::steady_clock::time_point due) {
    stopWaiting_ = false;
    for (auto wall = wallClock_(); wall < due && !stopWaiting_; wall = wallClock_()) {
        pump_(std::chrono::ceil<std::chrono::microseconds>(due - wall));
    }
}

}  // namespace host
