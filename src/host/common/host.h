// What the runner needs from a host: the options, and a host that attaches to the machine and
// reports at the end of the run.
//
// The host options change how the machine is presented or driven, never what the programs do.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "services/machine.h"
#include "services/runner.h"

namespace host {

// The monitor on the adapter (--monitor): the RGB monitor shows the adapter's pixels as they
// are, the composite monitor what a composite colour monitor made of them; auto is the composite
// one exactly when the play folder has no marker file RGB.
enum class MonitorChoice { Auto, Rgb, Composite };

struct Options {
    bool headless = false;
    bool realTime = true;          // paced to the wall clock; headless defaults to virtual time
    std::string script;            // --script FILE
    std::optional<pc::CalendarTime> clock;  // --clock "YYYY-MM-DD HH:MM:SS"
    bool joystick = false;         // --joystick
    bool noColourAdapter = false;  // --no-colour-adapter
    std::string audioOut;          // --audio-out FILE.wav
    std::string statsFile;         // --stats FILE.json
    std::string finalScreen;       // --final-screen FILE (.png for a picture)
    int scale = 0;                 // --scale N (0: fit the desktop)
    bool fullscreen = false;       // --fullscreen
    MonitorChoice monitor = MonitorChoice::Auto;  // --monitor rgb|composite|auto
    bool help = false;             // --help: print the options and exit
};

// Parses the host options (argv[0] is skipped). On failure, the message to print before
// exiting with status 2. The options themselves are listed in option_table.h.
std::variant<Options, std::string> parseOptions(int argc, const char* const* argv);

// The usage line and every option: what --help prints.
std::string optionsUsage();

// The machine configuration the options ask for (start time, adapters, game port).
pc::MachineConfig machineConfig(const Options& options);

// Exit statuses of a run.
constexpr int kExitNormal = 0;
constexpr int kExitStopped = 1;      // a stop or an unhandled error
constexpr int kExitBadOptions = 2;   // bad host options, an unreadable script, an unwritable output
constexpr int kExitCheckFailed = 3;  // a script check (wait-text, expect-text) or step failed

// A host cannot be set up as the options ask (an unreadable script, an output file that cannot
// be created). The runner prints the message and exits with kExitBadOptions.
struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where a host writes its own messages (failed script checks, unwritable files).
using MessageSink = std::function<void(const std::string&)>;
// Writes each message as a line on standard error.
MessageSink stderrSink();

// Figures gathered by a host during a run, written by --stats.
struct RunStats {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long long framesPresented = 0;
    double presentIntervalMeanMs = 0, presentIntervalStdevMs = 0, presentIntervalMaxMs = 0;
    long long audioUnderruns = 0;
    double audioLatencyMs = 0;
    // Tick periods in wall time (real-time mode); empty: use the machine's emulated figures.
    std::optional<pc::Machine::TickStats> wallTickStats;
};

class Host {
public:
    virtual ~Host() = default;
    // Before the machine is built: what the host itself knows (a connected gamepad means a
    // game adapter is present).
    virtual void adjustConfig(pc::MachineConfig&) {}
    // Connects to the machine: time sources, speaker sinks.
    virtual void attach(pc::Machine& machine) = 0;
    // The run is over: final screen, statistics, and the process's exit status.
    virtual int finish(pc::Machine& machine, const pc::RunResult& result) = 0;
};

// No window and no audio device. Reads the script (if any) and creates the --audio-out file at
// once: throws SetupError when it cannot. Failed script checks are reported to `messages`.
std::unique_ptr<Host> makeHeadlessHost(const Options& options, MessageSink messages = stderrSink());

}  // namespace host
