// EventTrace: the moments the benchmarks time (bench/), one line each, written as they happen:
//
//   speaker WALL EMULATED SOUNDING DIVISOR   the speaker's output changes (WALL: when its
//                                            emulated moment is due on the wall clock)
//   tick WALL EMULATED                       a program marks its tick
//   frame WALL EMULATED                      a frame is shown
//   key WALL EMULATED                        a key for the program arrives
//   program WALL EMULATED                    a program starts (the loader, then the game after
//                                            each hand-off, and so on)
//
// WALL is the monotonic clock in nanoseconds (CLOCK_MONOTONIC, which Python's time.monotonic
// reads too), EMULATED the machine's time in microseconds.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "services/speaker.h"
#include "services/timing.h"

namespace host {

class EventTrace {
public:
    using Clock = std::chrono::steady_clock;

    // Creates (or empties) the file; throws SetupError when it cannot.
    explicit EventTrace(const std::string& path);
    ~EventTrace();
    EventTrace(const EventTrace&) = delete;
    EventTrace& operator=(const EventTrace&) = delete;

    void speaker(Clock::time_point due, pc::Micros at, const pc::SpeakerOutput& output);
    void tick(Clock::time_point wall, pc::Micros at);
    void frame(Clock::time_point wall, pc::Micros at);
    void key(Clock::time_point wall, pc::Micros at);
    void program(Clock::time_point wall, pc::Micros at);

private:
    void line(const char* event, Clock::time_point wall, pc::Micros at, const std::string& rest = {});

    std::FILE* file_;
    std::string buffer_;
};

}  // namespace host
