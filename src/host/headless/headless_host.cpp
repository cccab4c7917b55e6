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

    Parts start(Console& console) override {
        console_ = &console;
        Parts parts;
        if (script_) {
            engine_ = std::make_unique<ScriptEngine>(console, std::move(*script_), messages_, options_.monitor);
            script_.reset();
            parts.timeSources.push_back(engine_.get());
        }
        if (audio_) {
            audio_->start(console.now());
            parts.speakerSinks.push_back(&audio_->sink());
            parts.timeSources.push_back(audio_.get());
        }
        if (options_.realTime) {
            // Nothing to handle between steps: the pump only sleeps until the next one is due.
            pacer_ = std::make_unique<RealTimePacer>(console.now(), [](std::chrono::microseconds maxWait) {
                if (maxWait.count() > 0) std::this_thread::sleep_for(maxWait);
            });
            parts.timeSources.push_back(pacer_.get());
            parts.pacedToWallClock = true;
        }
        return parts;
    }

    int finish(const pc::RunResult& result, RunStats stats) override {
        pc::RunResult finished = result;
        if (audio_ && !audio_->finish(console_->now())) {
            if (messages_) messages_("cannot write the audio file " + options_.audioOut);
            if (finished.exitStatus == kExitNormal) finished.exitStatus = kExitBadOptions;
        }
        return finishRun(*console_, finished, options_, stats, messages_);
    }

private:
    Options options_;
    MessageSink messages_;
    std::optional<Script> script_;
    std::unique_ptr<AudioCapture> audio_;
    std::unique_ptr<ScriptEngine> engine_;
    std::unique_ptr<RealTimePacer> pacer_;
    Console* console_ = nullptr;
};

}  // namespace

std::unique_ptr<Host> makeHeadlessHost(const Options& options, MessageSink messages) {
    return std::make_unique<HeadlessHost>(options, std::move(messages));
}

}  // namespace host
