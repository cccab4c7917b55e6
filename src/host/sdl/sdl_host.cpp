// The window host: a RealTimePacer whose pump handles SDL's events, feeds the sound card,
// passes the game controllers to the game port and presents frames. Watching a replay, the
// replay drives the machine: the keyboard and the controllers reach it no more, and a key ends
// the replay.
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "host/common/event_trace.h"
#include "host/common/keyboard.h"
#include "host/common/realtime_pacer.h"
#include "host/common/run_report.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/game_controllers.h"
#include "host/sdl/window.h"

namespace host {

namespace {

// SDL's scan codes are the USB usage numbers the key translation takes.
static_assert(SDL_SCANCODE_A == usb::kA && SDL_SCANCODE_RETURN == usb::kEnter && SDL_SCANCODE_F1 == usb::kF1 &&
              SDL_SCANCODE_UP == usb::kUp && SDL_SCANCODE_KP_1 == usb::kKp1 &&
              SDL_SCANCODE_NONUSBACKSLASH == usb::kNonUsBackslash && SDL_NUM_SCANCODES == usb::kCount);

// F11 and Alt+Enter toggle full screen, F12 saves a screenshot; the programs never see them.
enum class HostKey { None, Fullscreen, Screenshot };

HostKey hostKey(const SDL_Keysym& key) {
    if (key.scancode == SDL_SCANCODE_F11) return HostKey::Fullscreen;
    if ((key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER) && (key.mod & KMOD_ALT) != 0) {
        return HostKey::Fullscreen;
    }
    if (key.scancode == SDL_SCANCODE_F12) return HostKey::Screenshot;
    return HostKey::None;
}

class SdlHost final : public Host {
public:
    explicit SdlHost(const Options& options)
        : options_(options),
          replaying_(!options.replay.empty()),
          messages_(stderrSink()),
          keys_([this](std::uint8_t scan, std::uint8_t character) {
              if (console_ != nullptr) console_->keyPress(scan, character);
          }) {
        // The window opens at once, so that a machine without a display fails before anything runs.
        if (SDL_Init(0) != 0) throw SetupError(std::string("cannot start SDL: ") + SDL_GetError());
        try {
            window_.emplace(options);
        } catch (const std::runtime_error& error) {
            throw SetupError(std::string(error.what()) + " (--headless runs without a window)");
        }
        controllers_.emplace();
        if (!options.traceFile.empty()) trace_.emplace(options.traceFile);
    }

    ~SdlHost() override {
        audio_.reset();
        controllers_.reset();
        window_.reset();
        // Each part quit the subsystem it started; the rest of SDL goes when nothing else (a
        // virtual test device) still uses it.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    void adjustConfig(pc::MachineConfig& config) override {
        if (options_.joystick || controllers_->connected() > 0) config.gamePort = true;
    }

    Parts start(Console& console) override {
        console_ = &console;
        audio_ = std::make_unique<AudioOutput>();
        pacer_ = std::make_unique<RealTimePacer>(
            console.now(), [this](std::chrono::microseconds maxWait) { pump(maxWait); }, kStepUs);
        SDL_StartTextInput();
        if (replaying_) window_->setTitle("Prism Racer - replay (a key ends it)");
        Parts parts;
        parts.speakerSinks.push_back(&audio_->sink());
        parts.timeSources.push_back(pacer_.get());
        parts.pacedToWallClock = true;
        // The program's tick is what the player sees move: it waits for its own moment rather
        // than for the step's end, so that ticks keep the program's pace to the microsecond.
        parts.onProgramTick = [this] {
            pacer_->waitUntil(console_->now());
            if (trace_) trace_->tick(std::chrono::steady_clock::now(), console_->now());
        };
        if (trace_) {
            parts.speakerSinks.push_back(&speakerTrace_);
            parts.onProgramStart = [this] { trace_->program(std::chrono::steady_clock::now(), console_->now()); };
        }
        return parts;
    }

    int finish(const pc::RunResult& result, RunStats stats) override {
        stats.framesPresented = window_->framesPresented();
        stats.presentIntervalsMs = window_->presentIntervalsMs();
        if (audio_) {
            audio_->close();
            stats.audioUnderruns = audio_->underruns();
            stats.audioLatencyMs = audio_->latencyMs();
        }
        const int status = finishRun(*console_, result, options_, stats, messages_);
        // A stop or an error leaves its notice on the screen: keep it there until the player has
        // read it. A normal end, or the window closed, ends at once.
        if (result.exitStatus == kExitStopped && !result.poweredOff) holdLastScreen(*console_);
        return status;
    }

private:
    // Between two steps of the pacer: everything the host does while the program runs.
    void pump(std::chrono::microseconds maxWait) {
        audio_->feed(console_->now(), pacer_->wallTimeOf(console_->now()));
        const auto now = std::chrono::steady_clock::now();
        bool input = false;
        if (quiet_) {
            // Nothing changes: the wait is SDL's, so a key ends it at once.
            lastEvents_ = now;
            input = handleEvents(maxWait);
        } else {
            if (now - lastEvents_ >= kEventInterval) {
                lastEvents_ = now;
                input = handleEvents(std::chrono::microseconds(0));
            }
            // SDL waits in whole milliseconds; this sleep keeps steps and ticks to the microsecond.
            if (!input && maxWait.count() > 0) std::this_thread::sleep_for(maxWait);
        }
        if (input) {
            lastActivity_ = now;
            pacer_->stopWaiting();
        }
        if (!replaying_) controllers_->update(*console_);
        const long long shown = window_->framesPresented();
        if (window_->update(*console_) || console_->speakerSounding()) {
            lastActivity_ = now;
        }
        if (window_->framesPresented() != shown) {
            if (trace_) trace_->frame(std::chrono::steady_clock::now(), console_->now());
            audio_->open();
        }
        // Long steps while nothing sounds, nothing on the screen changes and no key comes: a
        // program waiting for a key then costs almost nothing. Any activity brings back the
        // short steps that keep the sound's delay and the game's ticks fine.
        const bool quiet = now - lastActivity_ > kQuietAfter;
        if (quiet != quiet_) {
            quiet_ = quiet;
            pacer_->setStepUs(quiet ? kQuietStepUs : kStepUs);
        }
    }

    // Asking the window system for events costs a few system calls each time: a hundred times a
    // second is plenty for keys and controllers. While quiet, every step waits for events, so a
    // key ends the wait at once.
    static constexpr std::chrono::milliseconds kEventInterval{8};
    static constexpr pc::Micros kStepUs = 2000;
    static constexpr pc::Micros kQuietStepUs = 10000;
    // Longer than the slowest game tick, so the game never goes quiet between two ticks.
    static constexpr std::chrono::milliseconds kQuietAfter{150};

    // Returns whether input for the program arrived (keys, controllers).
    bool handleEvents(std::chrono::microseconds maxWait) {
        SDL_Event event;
        // SDL waits in whole milliseconds; rounding up lets the pacer find the step due.
        const int waitMs = static_cast<int>((maxWait.count() + 999) / 1000);
        bool got = waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) != 0 : SDL_PollEvent(&event) != 0;
        bool keys = false;
        while (got) {
            keys = handle(event) || keys;
            got = SDL_PollEvent(&event) != 0;
        }
        keys_.flush();
        return keys;
    }

    // Returns whether the event is input for the program.
    bool handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                // Closing the window switches the PC off.
                throw pc::PowerOff{kExitNormal};
            case SDL_KEYDOWN:
                if (handleHostKey(event.key, *console_)) return false;
                if (replaying_) {
                    // Any key of the PC's keyboard ends the replay, as switching the PC off.
                    if (event.key.repeat == 0 && pcScanCode(event.key.keysym.scancode) != 0)
                        throw pc::PowerOff{kExitNormal};
                    return false;
                }
                if (trace_) trace_->key(std::chrono::steady_clock::now(), console_->now());
                keys_.keyDown(event.key.keysym.scancode, (event.key.keysym.mod & KMOD_CTRL) != 0,
                              (event.key.keysym.mod & KMOD_ALT) != 0);
                return true;
            case SDL_TEXTINPUT:
                if (replaying_) return false;
                keys_.text(event.text.text);
                return true;
            case SDL_WINDOWEVENT: window_->invalidate(); return false;
            case SDL_JOYDEVICEADDED:
            case SDL_CONTROLLERDEVICEADDED: controllers_->deviceAdded(event.jdevice.which); return false;
            case SDL_JOYDEVICEREMOVED:
            case SDL_CONTROLLERDEVICEREMOVED: controllers_->deviceRemoved(event.jdevice.which); return false;
            case SDL_JOYAXISMOTION:
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                // The controllers are read after the events; the program should see them now.
                return !replaying_;
            default: return false;
        }
    }

    // Whether the key belongs to the host (and was handled).
    bool handleHostKey(const SDL_KeyboardEvent& key, const Console& console) {
        switch (hostKey(key.keysym)) {
            case HostKey::Fullscreen:
                if (key.repeat == 0) window_->toggleFullscreen();
                return true;
            case HostKey::Screenshot:
                if (key.repeat == 0) {
                    const std::string name = window_->saveScreenshot(console);
                    messages_(name.empty() ? std::string("cannot save a screenshot in this folder")
                                           : "screenshot saved as " + name);
                }
                return true;
            case HostKey::None: return false;
        }
        return false;
    }

    // Shows the last screen until a key is pressed (a fresh press of a key the PC has) or the
    // window is closed.
    void holdLastScreen(const Console& console) {
        window_->setTitle("Prism Racer - press a key to close");
        window_->update(console, /*force=*/true);
        // Keys typed before the program ended do not count.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        for (;;) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 100) == 0) {
                window_->update(console);
                continue;
            }
            switch (event.type) {
                case SDL_QUIT: return;
                case SDL_KEYDOWN:
                    if (handleHostKey(event.key, console)) break;
                    if (event.key.repeat == 0 && pcScanCode(event.key.keysym.scancode) != 0) return;
                    break;
                case SDL_WINDOWEVENT:
                    window_->invalidate();
                    window_->update(console);
                    break;
                default: break;
            }
        }
    }

    // Every speaker change into the trace, with the moment the pacer has for it.
    struct SpeakerTrace final : pc::SpeakerSink {
        SdlHost& host;
        explicit SpeakerTrace(SdlHost& h) : host(h) {}
        void speakerChanged(pc::Micros at, pc::SpeakerOutput output) override {
            host.trace_->speaker(host.pacer_->wallTimeOf(at), at, output);
        }
    };

    Options options_;
    bool replaying_;
    MessageSink messages_;
    std::optional<EventTrace> trace_;
    SpeakerTrace speakerTrace_{*this};
    KeyTranslator keys_;
    std::optional<Window> window_;
    std::optional<GameControllers> controllers_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<RealTimePacer> pacer_;
    bool quiet_ = false;
    std::chrono::steady_clock::time_point lastActivity_ = std::chrono::steady_clock::now();
    Console* console_ = nullptr;
    std::chrono::steady_clock::time_point lastEvents_{};
};

}  // namespace

std::unique_ptr<Host> makeSdlHost(const Options& options) { return std::make_unique<SdlHost>(options); }

}  // namespace host
