// The headless host: no window and no audio device. Emulated time runs as fast as the machine
// can go (virtual time) unless --real-time paces it to the wall clock; a script drives the
// keyboard and the game port and checks the screen; --audio-out captures the speaker.
#include <chrono>
#include <optional>
#include <thread>
#include <variant>

#include "host/common/host.h"
#include "host/common/realtime_pacer.h"
#include "host/common/run_report.h"
#include "host/headless/audio_capture.h"
#include "host/headless/script_engine.h"

namespace host {

namespace {

class HeadlessHost final : public Host {
public:
    HeadlessHost(const Options& options, MessageSink messages) : options_(options), messages_(std::move(messages)) {
        if (!options.script.empty()) {
            auto loaded = loadScript(options.script);
            if (auto* error = std::get_if<std::string>(&loaded)) throw SetupError(*error);
            script_ = std::get<Script>(std::move(loaded));
        }
        if (!options.audioOut.empty()) audio_ = std::make_unique<AudioCapture>(options.audioOut);
    }

    ~HeadlessHost() override { detach(); }

    void attach(pc::Machine& machine) override {
        machine_ = &machine;
        clock_.emplace();
        if (script_) {
            engine_ = std::make_unique<ScriptEngine>(machine, std::move(*script_), messages_, options_.monitor);
            script_.reset();
            machine.addTimeSource(engine_.get());
        }
        if (audio_) audio_->attach(machine);
        if (options_.realTime) {
            // Nothing to handle between steps: the pump only sleeps until the next one is due.
            pacer_ = std::make_unique<RealTimePacer>(machine, [](std::chrono::microseconds maxWait) {
                if (maxWait.count() > 0) std::this_thread::sleep_for(maxWait);
            });
            machine.addTimeSource(pacer_.get());
            machine.setTickListener([this] { wallTicks_.mark(); });
        }
    }

    int finish(pc::Machine& machine, const pc::RunResult& result) override {
        pc::RunResult finished = result;
        if (audio_ && !audio_->finish()) {
            if (messages_) messages_("cannot write the audio file " + options_.audioOut);
            if (finished.exitStatus == kExitNormal) finished.exitStatus = kExitBadOptions;
        }
        RunStats stats;
        if (clock_) {
            stats.wallSeconds = clock_->wallSeconds();
            stats.cpuSeconds = clock_->cpuSeconds();
        }
        if (options_.realTime) stats.wallTickStats = wallTicks_.stats();
        detach();
        return finishRun(machine, finished, options_, stats, messages_);
    }

private:
    // The machine may outlive the host's parts: take them off it.
    void detach() {
        if (machine_ == nullptr) return;
        if (engine_) machine_->removeTimeSource(engine_.get());
        if (pacer_) {
            machine_->removeTimeSource(pacer_.get());
            machine_->setTickListener({});
        }
        if (audio_) audio_->finish();
        machine_ = nullptr;
    }

    Options options_;
    MessageSink messages_;
    std::optional<Script> script_;
    std::unique_ptr<AudioCapture> audio_;
    std::unique_ptr<ScriptEngine> engine_;
    std::unique_ptr<RealTimePacer> pacer_;
    std::optional<RunClock> clock_;
    WallTickMeter wallTicks_;
    pc::Machine* machine_ = nullptr;
};

}  // namespace

std::unique_ptr<Host> makeHeadlessHost(const Options& options, MessageSink messages) {
    return std::make_unique<HeadlessHost>(options, std::move(messages));
}

}  // namespace host
