/*
 * Joins a host to a machine for one run. Console forwards the host's requests to the machine's
 * services, while HostedRun attaches the host's sinks, time sources and callbacks, then detaches
 * them and collects the figures. runHosted fixes the order: wire, run the programs, finish. The
 * text helpers turn the screen rows and the figures into output.
 */
#include "host/common/host.h"

#include <cmath>
#include <cstdio>

#include "host/common/screen_reader.h"
#include "services/codepage.h"

namespace host {

namespace {

// Three decimals, with non-finite values written as 0.000 so that the statistics stay valid JSON.
std::string number(double value) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(value)) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

// ---- Console -------------------------------------------------------------------------------------

pc::Frame Console::frame() const { return machine_.adapter.frame(machine_.now()); }

// The host:: qualifier is required: inside the class, the member of the same name hides the free
// function that takes a frame.
std::array<std::string, 25> Console::screenText() const { return host::screenText(frame()); }

bool Console::speakerSounding() const { return machine_.sound.speaker().output().sounding; }

void Console::keyPress(std::uint8_t scanCode, std::uint8_t character) { machine_.input.hostKeyPress(scanCode, character); }

void Console::stickAxis(int axis, int value) { machine_.input.hostAxis(axis, value); }

void Console::button(pc::JoyButton button, bool held) { machine_.input.hostButton(button, held); }

pc::Micros Console::now() const { return machine_.now(); }

std::int64_t Console::clockTicks() const { return machine_.clockTicks(); }

bool Console::fileExists(std::string_view name) const { return machine_.files.exists(name); }

std::uint64_t Console::fileNameChanges() const { return machine_.files.nameChanges(); }

pc::Attachment Console::onFilesChanged(std::function<void()> listener) {
    return machine_.files.onChange(std::move(listener));
}

// ---- What a run reports ----------------------------------------------------------------------------

std::string screenTextUtf8(const std::array<std::string, 25>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        text += pc::cp437ToUtf8(row);
        text += '\n';
    }
    return text;
}

// The object is put together by hand, so each entry but the last must end in a comma. Counts are
// written as integers, while times and averages go through number().
std::string statsJson(const RunStats& stats) {
    const RunningStats& period = stats.tickPeriodsMs;
    const RunningStats& present = stats.presentIntervalsMs;
    std::string json = "{\n";
    json += "  \"emulatedSeconds\": " + number(stats.emulatedSeconds) + ",\n";
    json += "  \"wallSeconds\": " + number(stats.wallSeconds) + ",\n";
    json += "  \"cpuSeconds\": " + number(stats.cpuSeconds) + ",\n";
    json += "  \"clockTicks\": " + std::to_string(stats.clockTicks) + ",\n";
    json += "  \"gameTicks\": " + std::to_string(stats.gameTicks) + ",\n";
    json += "  \"tickPeriodMs\": {\"mean\": " + number(period.mean()) + ", \"stdev\": " + number(period.stdev()) +
            ", \"min\": " + number(period.min()) + ", \"max\": " + number(period.max()) + "},\n";
    json += "  \"framesPresented\": " + std::to_string(stats.framesPresented) + ",\n";
    json += "  \"presentIntervalMs\": {\"mean\": " + number(present.mean()) + ", \"stdev\": " + number(present.stdev()) +
            ", \"max\": " + number(present.max()) + "},\n";
    json += "  \"audioUnderruns\": " + std::to_string(stats.audioUnderruns) + ",\n";
    json += "  \"audioLatencyMs\": " + number(stats.audioLatencyMs) + "\n";
    json += "}\n";
    return json;
}

// ---- The runner's wiring -------------------------------------------------------------------------

HostedRun::HostedRun(Host& host, pc::Machine& machine)
    : host_(host), machine_(machine), console_(machine), parts_(host.start(console_)) {
    // Members are initialised in declaration order, so console_ and clock_ already exist when
    // host.start runs and parts_ is filled before this body reads it. The handles in attached_
    // keep the parts on the machine.
    for (pc::SpeakerSink* sink : parts_.speakerSinks) attached_.push_back(machine.sound.speaker().attach(*sink));
    for (pc::TimeSource* source : parts_.timeSources) attached_.push_back(machine.attach(*source));
    // An empty function means the host does not want the event, so nothing is attached for it.
    if (parts_.onProgramTick) attached_.push_back(machine.onProgramTick(parts_.onProgramTick));
    if (parts_.onProgramStart) attached_.push_back(machine.onProgramStart(parts_.onProgramStart));
    // The meter is optional because its clock depends on parts_, known only after the host has
    // started: wall time for a paced run, emulated time otherwise.
    ticks_.emplace(machine, parts_.pacedToWallClock ? ProgramTickMeter::Clock::Wall : ProgramTickMeter::Clock::Emulated);
}

int HostedRun::finish(const pc::RunResult& result) {
    // Detaching comes first, so the host's parts are off the machine before the host closes its
    // outputs in finish.
    attached_.clear();
    RunStats stats;
    // Emulated time is in microseconds: 2500000 becomes 2.5 seconds.
    stats.emulatedSeconds = static_cast<double>(machine_.now()) / 1e6;
    stats.clockTicks = machine_.clockTicks();
    // The figures are copied out before the meter is dropped. A second call would find no meter
    // and report zero game ticks.
    if (ticks_) {
        stats.gameTicks = ticks_->ticks();
        stats.tickPeriodsMs = ticks_->periodsMs();
        ticks_.reset();
    }
    stats.wallSeconds = clock_.wallSeconds();
    stats.cpuSeconds = clock_.cpuSeconds();
    // Frame and audio figures still hold their defaults here; the host adds its own to the copy it
    // receives.
    return host_.finish(result, stats);
}

// The wiring is built before runSystem so that the host's parts are in place when the first
// program starts. If runSystem throws, finish is skipped and the destructor of run drops the
// attachments.
HostedResult runHosted(Host& host, pc::Machine& machine, const pc::ProgramTable& programs, const std::string& first) {
    HostedRun run(host, machine);
    HostedResult hosted;
    hosted.result = pc::runSystem(machine, programs, first);
    hosted.status = run.finish(hosted.result);
    return hosted;
}

}  // namespace host
