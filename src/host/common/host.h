// What the runner needs from a host: the options, the host interface, and the wiring of a host
// to the machine for one run.
//
// The host options change how the machine is presented or driven, never what the programs do.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/common/statistics.h"
#include "services/attachment.h"
#include "services/machine.h"
#include "services/runner.h"

namespace host {

// The monitor on the adapter (--monitor): the RGB monitor shows the adapter's pixels as they
// are, the composite monitor what a composite colour monitor made of them; auto is the composite
// one exactly when the play folder has no marker file RGB.
enum class MonitorChoice { Auto, Rgb, Composite };

struct Options {
    bool headless = false;
    bool realTime = true;                         // paced to the wall clock; headless defaults to virtual time
    std::string script;                           // --script FILE
    std::optional<pc::CalendarTime> clock;        // --clock "YYYY-MM-DD HH:MM:SS"
    bool joystick = false;                        // --joystick
    bool noColourAdapter = false;                 // --no-colour-adapter
    std::string audioOut;                         // --audio-out FILE.wav
    std::string statsFile;                        // --stats FILE.json
    std::string finalScreen;                      // --final-screen FILE (.png for a picture)
    int scale = 0;                                // --scale N (0: fit the desktop)
    bool fullscreen = false;                      // --fullscreen
    MonitorChoice monitor = MonitorChoice::Auto;  // --monitor rgb|composite|auto
    std::string traceFile;                        // --trace FILE
    std::string record;                           // --record FILE: write a replay of the run
    std::string replay;                           // --replay FILE: run a replay again
    std::string replayOut;                        // --replay-out DIR: the replay's players' files, at the end
    bool help = false;                            // --help: print the options and exit
};

// Parses the host options (argv[0] is skipped). On failure, the message to print before
// exiting with status 2. The options themselves are listed in option_table.h.
std::variant<Options, std::string> parseOptions(int argc, const char* const* argv);

// The usage line and every option: what --help prints.
std::string optionsUsage();

// "YYYY-MM-DD HH:MM:SS", a date and time DOS can hold (1980 to 2099); nullopt for anything else.
std::optional<pc::CalendarTime> parseClock(std::string_view text);
std::string clockText(const pc::CalendarTime& time);

// The machine configuration the options ask for (start time, adapters, game port). A replay
// brings its own (Session).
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

// ---- The host interface ------------------------------------------------------------------------
//
// A host presents the machine and drives it, but never holds it. Four flows pass between them:
//   frames out     Console::frame and Console::screenText: the adapter's picture as it stands
//   speaker out    the host's pc::SpeakerSinks hear every change of the speaker, time-stamped
//   input in       Console::keyPress, stickAxis and button: keys, sticks and buttons
//   time paced     the host's pc::TimeSources run at emulated times: the real-time pacer (which
//                  calls the host's pump between its steps), a script's steps, audio chunks
// The runner (HostedRun) wires a host's parts to the machine for one run and takes them off
// again, and measures what every run reports (program ticks, wall and CPU time).

// The machine as a host sees it.
class Console {
public:
    explicit Console(pc::Machine& machine) : machine_(machine) {}

    // Frames out: the adapter's picture (video memory and its registers), the 25 text rows it
    // shows (the screen reader's: in graphics modes, the cells that match a glyph of the font),
    // and whether the speaker sounds.
    pc::Frame frame() const;
    std::array<std::string, 25> screenText() const;
    bool speakerSounding() const;

    // Input in, between two steps of the program: one key press (scan code, code page 437
    // character or 0), an axis of the game port (0-3, value 0-255, negative: not answering), a
    // joystick button.
    void keyPress(std::uint8_t scanCode, std::uint8_t character);
    void stickAxis(int axis, int value);
    void button(pc::JoyButton button, bool held);

    // Emulated time.
    pc::Micros now() const;
    std::int64_t clockTicks() const;

    // The play folder, for a monitor that follows the marker file RGB: whether a file is there,
    // and a count that moves whenever the programs create, delete or rename a file.
    bool fileExists(std::string_view name) const;
    std::uint64_t fileNameChanges() const;
    // Hears every change of the play folder the programs finish (pc::Files::onChange), until
    // the handle is dropped: a host that keeps the folder elsewhere too stores it then.
    pc::Attachment onFilesChanged(std::function<void()> listener);

private:
    pc::Machine& machine_;
};

// The figures --stats writes: the runner's, and the host's own (frames, audio).
struct RunStats {
    double emulatedSeconds = 0;
    std::int64_t clockTicks = 0;
    std::int64_t gameTicks = 0;
    // In wall time when the run was paced to the wall clock, else in emulated time.
    RunningStats tickPeriodsMs;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long long framesPresented = 0;
    RunningStats presentIntervalsMs;
    long long audioUnderruns = 0;
    double audioLatencyMs = 0;
};

// The 25 text rows as shown, UTF-8, each ending in a line feed.
std::string screenTextUtf8(const std::array<std::string, 25>& rows);

// The --stats object.
std::string statsJson(const RunStats& stats);

class Host {
public:
    virtual ~Host() = default;

    // Before the machine is built: what the host itself knows (a connected gamepad means a
    // game adapter is present).
    virtual void adjustConfig(pc::MachineConfig&) {}

    // What the runner hangs on the machine for the run.
    struct Parts {
        std::vector<pc::SpeakerSink*> speakerSinks;
        std::vector<pc::TimeSource*> timeSources;
        bool pacedToWallClock = false;  // tick periods are then measured in wall time
        // Told of every program tick and every program's start (empty: not wanted).
        std::function<void()> onProgramTick;
        std::function<void()> onProgramStart;
    };
    // The run begins; `console` stays valid until finish returns.
    virtual Parts start(Console& console) = 0;

    // The run is over and the parts are off the machine: the final screen, the statistics (the
    // runner's figures in `stats`; the host adds its own) and the process's exit status.
    virtual int finish(const pc::RunResult& result, RunStats stats) = 0;
};

// The runner's wiring of a host to a machine for one run: the host's parts stay attached until
// finish (or until the wiring is dropped).
class HostedRun {
public:
    HostedRun(Host& host, pc::Machine& machine);
    HostedRun(const HostedRun&) = delete;
    HostedRun& operator=(const HostedRun&) = delete;

    // Takes the host's parts off the machine and lets the host finish: the exit status.
    int finish(const pc::RunResult& result);

private:
    Host& host_;
    pc::Machine& machine_;
    Console console_;
    RunClock clock_;
    Host::Parts parts_;
    std::vector<pc::Attachment> attached_;
    std::optional<ProgramTickMeter> ticks_;
};

struct HostedResult {
    pc::RunResult result;
    int status = kExitNormal;
};

// Runs the programs from `first` (and every program it hands over to) on `machine`, with `host`
// wired to it.
HostedResult runHosted(Host& host, pc::Machine& machine, const pc::ProgramTable& programs, const std::string& first);

// No window and no audio device. Reads the script (if any) and creates the --audio-out file at
// once: throws SetupError when it cannot. Failed script checks are reported to `messages`.
std::unique_ptr<Host> makeHeadlessHost(const Options& options, MessageSink messages = stderrSink());

}  // namespace host
