// The web host: the machine in a web page, on the page's own thread.
//
// The programs run their own loops and never return to the browser by themselves. The pacer's
// waits are where they yield: each wait puts the program's stack aside (Asyncify), lets the
// browser run for the time the wait lasts (drawing, sound, keys, storage), and carries on where
// it stopped. The pump between two steps of the pacer takes the keys and controllers the page
// collected, feeds the page's sound, presents frames on its canvas and answers the page's
// requests. Every file change the programs finish is stored in the browser before they go on.
//
// Watching a replay, the replay drives the machine (the session hangs its time source beside the
// pacer): the keys and controllers reach it no more, a key of the PC's keyboard ends the
// watching, and nothing is stored, the replay playing in a scratch folder of its own.
#include "host/web/web_host.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "host/common/audio_renderer.h"
#include "host/common/frame_watch.h"
#include "host/common/keyboard.h"
#include "host/common/monitor.h"
#include "host/common/realtime_pacer.h"
#include "host/web/page.h"
#include "services/codepage.h"

namespace host {

namespace {

using WallClock = std::chrono::steady_clock;

class WebHost final : public Host {
public:
    explicit WebHost(const Options& options)
        : options_(options),
          replaying_(!options.replay.empty()),
          monitor_(options.monitor),
          keys_([this](std::uint8_t scan, std::uint8_t character) {
              if (console_ != nullptr) console_->keyPress(scan, character);
          }) {}

    void adjustConfig(pc::MachineConfig& config) override {
        // A browser shows a gamepad only once it has been touched on the page: one seen by now
        // (a player who came back after playing with it) makes the game adapter present.
        if (options_.joystick || !page::readControllers().empty()) config.gamePort = true;
    }

    Parts start(Console& console) override {
        console_ = &console;
        renderer_.emplace(page::audioRateHz());
        renderedUntil_ = console.now();
        pacer_ = std::make_unique<RealTimePacer>(
            console.now(), [this](std::chrono::microseconds maxWait) { pump(maxWait); }, kStepUs);
        if (!replaying_) filesStored_ = console.onFilesChanged([] { page::storePlayersFiles(); });
        Parts parts;
        parts.speakerSinks.push_back(&*renderer_);
        parts.timeSources.push_back(pacer_.get());
        parts.pacedToWallClock = true;
        return parts;
    }

    int finish(const pc::RunResult& result, RunStats stats) override {
        filesStored_.reset();
        present(/*force=*/true);
        stats.framesPresented = framesPresented_;
        stats.presentIntervalsMs = presentIntervalsMs_;
        stats.audioUnderruns = page::audioUnderruns();
        stats.audioLatencyMs = page::audioLatencyMs();
        page::finished(result.exitStatus, statsJson(stats));
        return result.exitStatus;
    }

private:
    // Between two steps of the pacer: everything the host does while the program runs.
    void pump(std::chrono::microseconds maxWait) {
        feedSound();
        const page::Requests requests = page::requests();
        // The page takes the machine back (to import the players' files): like switching off.
        if (requests.powerOff) throw pc::PowerOff{kExitNormal};
        if (requests.screenText) page::giveScreenText(screenTextUtf8(console_->screenText()));
        const auto now = WallClock::now();
        bool input = takeInput();
        if (present(false) || console_->speakerSounding()) lastActivity_ = now;
        if (!input && maxWait.count() > 0) {
            // The browser runs meanwhile; a key ends the wait at once. Whole milliseconds, rounded
            // up, so that the pacer finds its step due.
            if (page::waitForInput(static_cast<int>((maxWait.count() + 999) / 1000))) input = takeInput();
        }
        if (input) {
            lastActivity_ = now;
            pacer_->stopWaiting();
        }
        // Long steps while nothing sounds, nothing on the screen changes and no key comes, as the
        // window does: a program waiting for a key then costs the page almost nothing.
        const bool quiet = now - lastActivity_ > kQuietAfter;
        if (quiet != quiet_) {
            quiet_ = quiet;
            pacer_->setStepUs(quiet ? kQuietStepUs : kStepUs);
        }
    }

    static constexpr pc::Micros kStepUs = 2000;
    static constexpr pc::Micros kQuietStepUs = 10000;
    // Longer than the slowest game tick, so the game never goes quiet between two ticks.
    static constexpr std::chrono::milliseconds kQuietAfter{150};
    static constexpr WallClock::duration kRefreshInterval = std::chrono::microseconds(16667);

    // Returns whether input for the program arrived (keys, controllers).
    bool takeInput() {
        const std::vector<page::KeyPress> keys = page::takeKeys();
        if (replaying_) {
            // Any key of the PC's keyboard ends the replay, as switching the PC off.
            if (!keys.empty()) throw pc::PowerOff{kExitNormal};
            return false;
        }
        for (const page::KeyPress& key : keys) {
            keys_.keyDown(key.usbUsage, key.ctrl, key.alt);
            if (key.character != 0) keys_.character(key.character);
            keys_.flush();
        }
        const PortState port = portStateOf(page::readControllers());
        const bool moved = !lastPort_ || !(*lastPort_ == port);
        lastPort_ = port;
        gamePort_.send(*console_, port);
        return !keys.empty() || moved;
    }

    void feedSound() {
        const pc::Micros now = console_->now();
        if (now <= renderedUntil_) return;
        renderedUntil_ = now;
        samples_.clear();
        renderer_->render(now, samples_);
        page::play(samples_.data(), static_cast<int>(samples_.size()));
    }

    // Presents the screen when it changed, at most at the display's rate. Returns whether the
    // picture changed.
    bool present(bool force) {
        const auto now = WallClock::now();
        if (!force && framesPresented_ > 0 && now - lastPresent_ < kRefreshInterval) return false;
        const pc::Frame frame = console_->frame();
        const bool composite = monitor_.composite(*console_);
        const FrameWatch::Verdict verdict = watch_.look(frame, composite, force);
        if (!verdict.present) return false;
        const RgbImage& image = monitor_.picture(frame, composite);
        // Only the band of rows that changed goes to the canvas: the browser then copies and
        // draws that band alone. A picture of another size is sent whole.
        const std::size_t width = static_cast<std::size_t>(image.width);
        const bool whole = shown_.size() != image.pixels.size();
        if (whole) {
            shown_ = image.pixels;
            rgba_.resize(shown_.size() * 4);
        }
        int top = image.height, bottom = 0;
        for (int y = 0; y < image.height; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * width;
            if (!whole) {
                if (std::memcmp(&image.pixels[at], &shown_[at], width * sizeof(std::uint32_t)) == 0) continue;
                std::memcpy(&shown_[at], &image.pixels[at], width * sizeof(std::uint32_t));
            }
            for (std::size_t i = at; i < at + width; ++i) {
                const std::uint32_t p = shown_[i];
                rgba_[4 * i] = static_cast<std::uint8_t>(p >> 16);
                rgba_[4 * i + 1] = static_cast<std::uint8_t>(p >> 8);
                rgba_[4 * i + 2] = static_cast<std::uint8_t>(p);
                rgba_[4 * i + 3] = 0xFF;
            }
            top = std::min(top, y);
            bottom = y + 1;
        }
        if (bottom > top) page::present(rgba_.data(), image.width, image.height, top, bottom - top);
        if (framesPresented_ > 0)
            presentIntervalsMs_.add(std::chrono::duration<double, std::milli>(now - lastPresent_).count());
        ++framesPresented_;
        lastPresent_ = now;
        return verdict.pictureChanged;
    }

    Options options_;
    bool replaying_;
    Monitor monitor_;
    FrameWatch watch_;
    KeyTranslator keys_;
    GamePortFeed gamePort_;
    std::optional<PortState> lastPort_;
    std::optional<SpeakerRenderer> renderer_;
    pc::Micros renderedUntil_ = 0;
    std::vector<std::int16_t> samples_;
    std::vector<std::uint32_t> shown_;  // the picture on the canvas, as the monitor made it
    std::vector<std::uint8_t> rgba_;    // ... and as the canvas takes it
    std::unique_ptr<RealTimePacer> pacer_;
    pc::Attachment filesStored_;
    bool quiet_ = false;
    WallClock::time_point lastActivity_ = WallClock::now();
    WallClock::time_point lastPresent_;
    long long framesPresented_ = 0;
    RunningStats presentIntervalsMs_;
    Console* console_ = nullptr;
};

}  // namespace

std::unique_ptr<Host> makeWebHost(const Options& options) { return std::make_unique<WebHost>(options); }

}  // namespace host
