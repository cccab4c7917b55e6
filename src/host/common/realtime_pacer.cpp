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
    const auto due = anchorWall_ + microseconds(now - anchorEmulatedUs_);
    auto wall = wallClock_();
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
    stopWaiting_ = false;
    while (wall < due && !stopWaiting_) {
        pump_(std::chrono::ceil<microseconds>(due - wall));
        wall = wallClock_();
    }
}

}  // namespace host
