// What a host reports about a run: the screen as files (screenshots, text dumps, the final
// screen) and the --stats figures. Shared by the headless and the window host.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

#include "host/common/host.h"
#include "host/common/monitor.h"
#include "services/machine.h"

namespace host {

// Wall-clock and CPU time since the host started the run.
class RunClock {
public:
    RunClock();
    double wallSeconds() const;
    double cpuSeconds() const;

private:
    std::chrono::steady_clock::time_point wallStart_;
    double cpuStart_;
};

// Program tick periods in wall time, for hosts that pace the machine to the wall clock. Feed it
// from Machine::setTickListener. Like the machine's own figures, a gap of a second or more (a
// pause, a level set-up) is not a tick period.
class WallTickMeter {
public:
    void mark();
    void mark(std::chrono::steady_clock::time_point at);
    const pc::Machine::TickStats& stats() const { return stats_; }

private:
    pc::Machine::TickStats stats_;
    std::chrono::steady_clock::time_point last_{};
    bool started_ = false;
};

// The 25 text rows as shown, UTF-8, each ending in a line feed.
std::string screenTextUtf8(const pc::Display& display);
// These return false when the file cannot be written.
bool writeScreenText(const std::string& path, const pc::Display& display);
// A screenshot of what `monitor` shows when `path` ends in .png (any case), else the text rows.
bool writeScreenFile(const std::string& path, const pc::Machine& machine, Monitor& monitor);

// The --stats object.
std::string statsJson(const pc::Machine& machine, const RunStats& stats);

// The end of every host's run: writes --final-screen and --stats and returns the exit status
// (the run's own; a requested file that cannot be written turns a normal end into
// kExitBadOptions, with a message).
int finishRun(const pc::Machine& machine, const pc::RunResult& result, const Options& options,
              const RunStats& stats, const MessageSink& messages);

}  // namespace host
