// What a host reports about a run: the screen as files (screenshots, text dumps, the final
// screen) and the --stats figures. Shared by the headless and the window host.
#pragma once

#include <array>
#include <string>

#include "host/common/host.h"
#include "host/common/monitor.h"

namespace host {

// These return false when the file cannot be written.
bool writeScreenText(const std::string& path, const Console& console);
// A screenshot of what `monitor` shows when `path` ends in .png (any case), else the text rows.
bool writeScreenFile(const std::string& path, const Console& console, Monitor& monitor);

// The end of every host's run: writes --final-screen and --stats and returns the exit status
// (the run's own; a requested file that cannot be written turns a normal end into
// kExitBadOptions, with a message).
int finishRun(const Console& console, const pc::RunResult& result, const Options& options, const RunStats& stats,
              const MessageSink& messages);

}  // namespace host
